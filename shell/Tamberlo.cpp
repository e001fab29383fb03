// The main program: takes the instance lock (or hands over to the running
// instance), creates the main window and the dialogs, runs the message loop
// and releases the lock at the end.
#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

#include "app/program_info.h"
#include "window/OK_Close.h"
#include "window/Org_SWSet.h"
#include "window/access_switch.h"
#include "lastaccess/file_store.h"
#include "lastaccess/restart.h"
#include "platform/fs.h"
#include "platform/stdio_guard.h"
#include "shell/instance_lock.h"
#include "shell/shell.h"
#include "shell/termination.h"
#include "window/Tmbrl.h"
#include "window/program_icon.h"

int main(int argc, char** argv) {
  using namespace tamberlo;
  // Before the display connection: with standard output closed, the X11
  // socket would take its number and a report line would be written into it.
  platform::EnsureStandardDescriptors();
  // --help and --version answer before any display is needed.
  if (auto info = app::WindowInfoRequested(argc, argv)) {
    std::fputs(info->c_str(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  platform::RaiseOpenFileLimit();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tmbrl"));
  // The task bar's icon for every window (dialogs too), and the desktop
  // entry a Wayland compositor takes it from.
  QApplication::setWindowIcon(window::ProgramIcon());
  QGuiApplication::setDesktopFileName(QStringLiteral("tamberlo"));
  const QString program = QCoreApplication::applicationFilePath();

  shell::InstanceLock lock(QFileInfo(program).fileName());
  switch (lock.Acquire()) {
    case shell::InstanceLock::Result::kRunning:
      lock.HandOver();  // a running instance shows itself; this one ends quietly
      return 0;
    case shell::InstanceLock::Result::kFailed: {
      // The box has only the fixed text; standard error says why.
      std::fprintf(stderr, "%s: %s\n", QFile::encodeName(QFileInfo(program).fileName()).constData(),
                   lock.Why().toLocal8Bit().constData());
      window::QtDialogs dialogs;
      dialogs.ShowMessage(QString::fromUtf8("プログラムを起動できません。"));
      return 1;
    }
    case shell::InstanceLock::Result::kAcquired:
      break;
  }

  window::QtDialogs dialogs;
  // The window's real setting store and real restart are made here (the
  // command line makes its own store in cli/run.cpp); tests give fakes to
  // the same classes.
  lastaccess::FileStore lastAccessStore;
  lastaccess::LogindRestarter restarter;
  window::TFrmTmbrl FrmTmbrl(dialogs, lastAccessStore);
  // From here on a SIGTERM or SIGHUP answers the box that is up (the
  // start-up's error included) and closes the window: at once once the
  // start-up is over, else right after it.
  const std::unique_ptr<shell::TerminationSignals> termination = shell::CloseOnTermination(dialogs, FrmTmbrl);
  window::AccessControl accessControl(FrmTmbrl, dialogs, restarter);

  shell::ShellEnvironment environment;
  environment.executablePath = program;
  const std::string programFolder = QFileInfo(program).absolutePath().toStdString();
  environment.candidates = app::DefaultCandidates(
      programFolder, app::IsInstalledProgramFolder(programFolder) ? programFolder : std::string());
  environment.languageOverrideFile = app::LanguageOverrideStore::DefaultFile();
  environment.releaseLock = [&lock] { lock.Release(); };
  environment.startNewInstance = [program] { QProcess::startDetached(program, {}); };
  shell::Shell shell(FrmTmbrl, dialogs, accessControl, environment);
  shell.FormCreate();
  dialogs.SetLangNum(FrmTmbrl.LangNum);

  window::TOKRightDlg OKRightDlg(&FrmTmbrl);
  OKRightDlg.SetLangNum(FrmTmbrl.LangNum);
  FrmTmbrl.SetAbortDialog(&OKRightDlg);
  window::TFrmOrgSet FrmOrgSet(FrmTmbrl, dialogs, &FrmTmbrl);
  FrmOrgSet.SetLangNum(FrmTmbrl.LangNum);
  accessControl.SetInitialValueDialog(&FrmOrgSet);

  if (termination->Start()) {
    // The session ended during the start-up: the window closed through
    // its close sequence without ever being shown.
    lock.Release();
    return 0;
  }
  lock.Listen([&FrmTmbrl] {
    if (FrmTmbrl.isMinimized()) FrmTmbrl.showNormal();
    FrmTmbrl.raise();
    FrmTmbrl.activateWindow();
  });
  FrmTmbrl.show();
  int status = app.exec();
  lock.Release();
  return status;
}
