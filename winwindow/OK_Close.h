// The end-confirmation dialog: asks whether to stop a running walk. Shown
// without being modal; the walk goes on behind it until OK is pressed.
#pragma once

#include <windows.h>

#include <functional>

namespace tamberlo::winwindow {

class TOKRightDlg {
 public:
  explicit TOKRightDlg(HWND owner);
  ~TOKRightDlg();
  TOKRightDlg(const TOKRightDlg&) = delete;
  TOKRightDlg& operator=(const TOKRightDlg&) = delete;

  // Calls |onAbortConfirmed| (the main window raises its run's stop and
  // enables its close button there), then closes.
  void OKBtnClick();
  // Closes; the run goes on.
  void CancelBtnClick();
  // Japanese (0, as stored) or English texts, chosen once at start.
  void SetLangNum(int langNum);
  // Shows the dialog centred on |owner| without making it modal.
  void ShowOver(HWND owner);
  bool Visible() const;
  HWND Handle() const { return dialog_; }

  std::function<void()> onAbortConfirmed;

 private:
  HWND owner_;
  HWND dialog_ = nullptr;
  int langNum_ = 0;
};

}  // namespace tamberlo::winwindow
