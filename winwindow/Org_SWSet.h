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
  TFrmOrgSet(TFrmTmbrl& main, Win32Dialogs& dialogs);
  void SetLangNum(int langNum);
  // Shows the dialog modally over the main window (FormShow, then the
  // buttons BitBtn1Click / BitBtn2Click).
  void ShowModal();

  std::uint32_t OldNDisLAUpd = 0;

 private:
  TFrmTmbrl& main_;
  Win32Dialogs& dialogs_;
  int langNum_ = 0;
};

}  // namespace tamberlo::winwindow
