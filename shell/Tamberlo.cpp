// The main program: takes the instance lock (or hands over to the running
// instance), creates the main window and the dialogs, runs the message loop
// and releases the lock at the end.
#include <QApplication>
#include <QFileInfo>
#include <QProcess>

#include "engine/OK_Close.h"
#include "lastaccess/access_control.h"
#include "lastaccess/last_access_setting.h"
#include "platform/fs.h"
#include "shell/instance_lock.h"
#include "shell/shell.h"
#include "window/Tmbrl.h"

int main(int argc, char** argv) {
  using namespace tamberlo;
  platform::RaiseOpenFileLimit();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tmbrl"));
  const QString program = QCoreApplication::applicationFilePath();

  shell::InstanceLock lock(QFileInfo(program).fileName());
  switch (lock.Acquire()) {
    case shell::InstanceLock::Result::kRunning:
      lock.HandOver();  // a running instance shows itself; this one ends quietly
      return 0;
    case shell::InstanceLock::Result::kFailed: {
      window::QtDialogs dialogs;
      dialogs.ShowMessage(QString::fromUtf8("プログラムを起動できません。"));
      return 1;
    }
    case shell::InstanceLock::Result::kAcquired:
      break;
  }

  window::QtDialogs dialogs;
  lastaccess::UnavailableStore lastAccessStore;
  lastaccess::NoAccessControl accessControl;
  window::TFrmTmbrl FrmTmbrl(dialogs, lastAccessStore);

  shell::ShellEnvironment environment;
  environment.executablePath = program;
  environment.candidates = shell::DefaultCandidates(QFileInfo(program).absolutePath().toStdString());
  environment.languageOverrideFile = shell::LanguageOverrideStore::DefaultFile();
  environment.releaseLock = [&lock] { lock.Release(); };
  environment.startNewInstance = [program] { QProcess::startDetached(program, {}); };
  shell::Shell shell(FrmTmbrl, dialogs, accessControl, environment);
  shell.FormCreate();

  engine::TOKRightDlg OKRightDlg(&FrmTmbrl);
  OKRightDlg.SetLangNum(FrmTmbrl.LangNum);
  FrmTmbrl.SetAbortDialog(&OKRightDlg);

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
