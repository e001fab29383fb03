// The initial-value dialog: lets the user choose the value of the
// last-access setting that is restored when the tool is done.
#pragma once

#include <windows.h>

#include <cstdint>

namespace tamberlo::winwindow {

class TFrmTmbrl;
class Win32Dialogs;

class TFrmOrgSet {
 public:
  // The window is made at once (hidden), owned by the main window's.
  TFrmOrgSet(TFrmTmbrl& main, Win32Dialogs& dialogs);
  ~TFrmOrgSet();
  TFrmOrgSet(const TFrmOrgSet&) = delete;
  TFrmOrgSet& operator=(const TFrmOrgSet&) = delete;

  void SetLangNum(int langNum);
  // N1Click: shows the dialog without making it modal, centred on the main
  // window (FormShow runs); when it is up already, only brings it forward.
  void Show();
  // The same, then waits until the dialog is closed (the main window is
  // disabled meanwhile).
  void ShowModal();
  void FormShow();
  void BitBtn1Click();  // OK
  void BitBtn2Click();  // Cancel
  bool Visible() const;
  HWND Handle() const { return dialog_; }

  std::uint32_t OldNDisLAUpd = 0;

  // The controls (ids 101 to 104, 105 the combo box, IDOK, IDCANCEL).
  HWND Label1 = nullptr;
  HWND Label4 = nullptr;
  HWND ComboBox1 = nullptr;
  HWND Label2 = nullptr;
  HWND Label3 = nullptr;
  HWND BitBtn1 = nullptr;
  HWND BitBtn2 = nullptr;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Hide();

  TFrmTmbrl& main_;
  Win32Dialogs& dialogs_;
  int langNum_ = 0;
  HWND dialog_ = nullptr;
  HFONT font_ = nullptr;
  HFONT smallFonts_[2] = {};
};

}  // namespace tamberlo::winwindow
