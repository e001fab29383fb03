// The main window FrmTmbrl on Windows (winwindow/Tmbrl.h).
#include "winwindow/Tmbrl.h"

#include "winwindow/OK_Close.h"
#include "winwindow/dialogs.h"

namespace tamberlo::winwindow {

TFrmTmbrl::TFrmTmbrl(Win32Dialogs& dialogs, lastaccess::ILastAccessStore& lastAccessStore)
    : LastAccess(lastAccessStore, dialogs), dialogs_(dialogs) {}
TFrmTmbrl::~TFrmTmbrl() = default;

bool TFrmTmbrl::Create(HINSTANCE) { return false; }
bool TFrmTmbrl::PreTranslate(MSG& message) { return Form && IsDialogMessageW(Form, &message); }
void TFrmTmbrl::Button1Click() {}
void TFrmTmbrl::Button6Click() {}
void TFrmTmbrl::Button3Click() {}
void TFrmTmbrl::Button4Click() {}
void TFrmTmbrl::Button2Click() {}
void TFrmTmbrl::SpeedButton1Click() {}
void TFrmTmbrl::SpeedButton2Click() {}
void TFrmTmbrl::SpeedButton3Click() {}
void TFrmTmbrl::SpeedButton4Click() {}
void TFrmTmbrl::HistogramItemClick() {}
void TFrmTmbrl::SinceLastItemClick() {}
void TFrmTmbrl::AuditItemClick() {}
void TFrmTmbrl::FormResize() {}
void TFrmTmbrl::SetLangNum(int langNum) { LangNum = langNum; }
void TFrmTmbrl::StopRunThen(std::function<void()> then) {
  if (then) then();
}
void TFrmTmbrl::ApplySettings(const app::Settings&) {}
app::Settings TFrmTmbrl::CollectSettings() const { return {}; }
void TFrmTmbrl::SetOuterGeometry(int, int, int, int) {}
RECT TFrmTmbrl::OuterRect() const { return RECT{}; }
int TFrmTmbrl::RadioItemIndex() const { return -1; }
void TFrmTmbrl::SetRadioItemIndex(int) {}
std::wstring TFrmTmbrl::StatusPanelText(int) const { return {}; }
void TFrmTmbrl::ThemeChanged() {}

}  // namespace tamberlo::winwindow
