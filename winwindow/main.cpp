// The main program of the window on Windows: takes the instance lock (or
// hands over to the running instance), creates the main window and the
// dialogs, runs the message loop and releases the lock at the end.
#include <windows.h>

#include "lastaccess/machine_store.h"
#include "winwindow/Tmbrl.h"
#include "winwindow/dialogs.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  using namespace tamberlo;
  winwindow::Win32Dialogs dialogs;
  auto store = lastaccess::MakeMachineStore();
  winwindow::TFrmTmbrl FrmTmbrl(dialogs, *store);
  if (!FrmTmbrl.Create(instance)) return 1;
  ShowWindow(FrmTmbrl.Handle(), show);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (FrmTmbrl.PreTranslate(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
