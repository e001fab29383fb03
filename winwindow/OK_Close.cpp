// The end-confirmation dialog (winwindow/OK_Close.h).
#include "winwindow/OK_Close.h"

namespace tamberlo::winwindow {

TOKRightDlg::TOKRightDlg(HWND owner) : owner_(owner) {}
TOKRightDlg::~TOKRightDlg() = default;
void TOKRightDlg::OKBtnClick() {
  if (onAbortConfirmed) onAbortConfirmed();
}
void TOKRightDlg::CancelBtnClick() {}
void TOKRightDlg::SetLangNum(int langNum) { langNum_ = langNum; }
void TOKRightDlg::ShowOver(HWND) {}
bool TOKRightDlg::Visible() const { return false; }

}  // namespace tamberlo::winwindow
