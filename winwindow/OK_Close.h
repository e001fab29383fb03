// The end-confirmation dialog: asks whether to stop a running walk. Shown
// without being modal; the walk goes on behind it until OK is pressed.
#pragma once

#include <windows.h>

#include <functional>

namespace tamberlo::winwindow {

class TOKRightDlg {
 public:
  // The window is made at once (hidden), owned by |owner| (may be null).
  explicit TOKRightDlg(HWND owner);
  ~TOKRightDlg();
  TOKRightDlg(const TOKRightDlg&) = delete;
  TOKRightDlg& operator=(const TOKRightDlg&) = delete;

  // Calls |onAbortConfirmed| (the main window raises its run's stop and
  // enables its close button there), then closes.
  void OKBtnClick();
  // Closes; the run goes on. Escape and the close box press it too.
  void CancelBtnClick();
  // Japanese (0, as stored) or English texts, chosen once at start.
  void SetLangNum(int langNum);
  // Shows the dialog centred on |owner| without making it modal.
  void ShowOver(HWND owner);
  bool Visible() const;
  HWND Handle() const { return dialog_; }

  std::function<void()> onAbortConfirmed;

  // The controls (ids IDOK, IDCANCEL and 100).
  HWND Memo1 = nullptr;
  HWND OKBtn = nullptr;
  HWND CancelBtn = nullptr;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void FitMemoFont();

  HWND owner_;
  HWND dialog_ = nullptr;
  int langNum_ = 0;
  HFONT font_ = nullptr;
  HFONT memoFont_ = nullptr;
};

}  // namespace tamberlo::winwindow
