// The application shell around the main window: binds the start-up
// (FormCreate), the close (FormCloseQuery, FormClose), the language and
// theme choices and the relaunch, decided by app::Session, to the window's
// widgets, and applies the themes' style sheets.
#pragma once

#include <QString>
#include <QTranslator>
#include <functional>
#include <memory>
#include <string>

#include "app/settings_paths.h"
#include "app/start_close.h"

namespace tamberlo::window {
class IDialogs;
class TFrmTmbrl;
}  // namespace tamberlo::window
namespace tamberlo::lastaccess {
class IAccessControl;
}

namespace tamberlo::shell {

struct ShellEnvironment {
  QString executablePath;                 // full path of the program file
  app::SettingsFolderCandidates candidates;    // where the settings may live
  std::string languageOverrideFile;       // the per-user language override store
  std::function<void()> startNewInstance;  // the relaunch's last step
  std::function<void()> releaseLock;       // before the new instance starts
};

// Resource name of theme |styleNum| (1 to 5), or nullptr.
const char* StyleResource(int styleNum);
// Applies theme |styleNum| to the application: 0 the native look, 1 to 5
// their style sheets; any other number changes nothing. False when a style
// sheet could not be loaded.
bool ApplyTheme(int styleNum);

// app::CorrectedLeft.
int CorrectedLeft(int left, int width, int desktopLeft, int desktopWidth);

class Shell {
 public:
  Shell(window::TFrmTmbrl& window, window::IDialogs& dialogs, lastaccess::IAccessControl& access,
        ShellEnvironment environment);
  ~Shell();

  void FormCreate();
  bool FormCloseQuery();  // false keeps the window open
  void FormClose();
  void LANG0Click();
  void LANG1Click();
  void ThemeExecute(int styleNum);  // Theme0Execute ... Theme5Execute
  void Relaunch();

 private:
  class View;
  void BindHandlers();
  void ApplyLanguageMarks();

  window::TFrmTmbrl& w_;
  ShellEnvironment env_;
  app::Session session_;
  std::unique_ptr<View> view_;
  QTranslator qtTranslation_;
  bool translatorInstalled_ = false;
};

}  // namespace tamberlo::shell
