// The initial-value dialog (winwindow/Org_SWSet.h).
#include "winwindow/Org_SWSet.h"

namespace tamberlo::winwindow {

TFrmOrgSet::TFrmOrgSet(TFrmTmbrl& main, Win32Dialogs& dialogs) : main_(main), dialogs_(dialogs) {}
void TFrmOrgSet::SetLangNum(int langNum) { langNum_ = langNum; }
void TFrmOrgSet::ShowModal() {}

}  // namespace tamberlo::winwindow
