// The application shell around the Windows main window: binds the start-up
// (FormCreate), the close (FormCloseQuery, FormClose), the language and
// theme choices and the relaunch, decided by app::Session, to the window's
// controls, as shell/shell.cpp binds them to the Qt window. The settings
// keep the window's size in 96-dpi units: it is scaled to the pixels per
// inch of the monitor it is shown on, and back when it is saved.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "app/settings_paths.h"
#include "app/start_close.h"

namespace tamberlo::app {
class IDialogs;
}
namespace tamberlo::lastaccess {
class IAccessControl;
}

namespace tamberlo::winwindow {

class TFrmTmbrl;

struct ShellEnvironment {
  std::wstring executablePath;               // full path of the program file
  app::SettingsFolderCandidates candidates;  // where the settings may live
  std::string languageOverrideFile;          // the per-user language override store
  std::function<void()> startNewInstance;    // the relaunch's last step
  std::function<void()> releaseLock;         // before the new instance starts
  // Ends the message loop (PostQuitMessage when unset).
  std::function<void()> endMessageLoop;
};

// The program's own path (GetModuleFileNameW).
std::wstring ProgramPath();
// Starts |program| anew, with no arguments, shown normally; false when it
// could not be started.
bool StartProgram(const std::wstring& program);
// The environment of the program itself: its path, the settings folders of
// the system for it, the language override store, a relaunch of itself.
ShellEnvironment ProgramEnvironment(std::function<void()> releaseLock);

// Pixels per inch of the monitor nearest to |point| (96 when the system
// cannot tell).
int MonitorDpi(POINT point);

class Shell {
 public:
  Shell(TFrmTmbrl& window, app::IDialogs& dialogs, lastaccess::IAccessControl& access, ShellEnvironment environment);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  void FormCreate();
  bool FormCloseQuery();  // false keeps the window open
  void FormClose();
  void LANG0Click();
  void LANG1Click();
  void ThemeExecute(int styleNum);  // Theme0Execute ... Theme5Execute
  void Relaunch();

  const app::SettingsPaths& Paths() const { return session_.Paths(); }

 private:
  class View;
  void BindHandlers();

  TFrmTmbrl& w_;
  ShellEnvironment env_;
  app::Session session_;
  std::unique_ptr<View> view_;
};

}  // namespace tamberlo::winwindow
