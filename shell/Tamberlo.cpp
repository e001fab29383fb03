// The main program: creates the main window and the end-confirmation dialog
// and runs the message loop until the window closes.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLibraryInfo>
#include <QTranslator>

#include "engine/OK_Close.h"
#include "lastaccess/last_access_setting.h"
#include "platform/fs.h"
#include "window/Tmbrl.h"

namespace {

// What a first start shows until the settings store fills the window.
void ApplyFirstStartDefaults(tamberlo::window::TFrmTmbrl& w) {
  const QDate today = QDate::currentDate();
  const QDate newYear(today.year() - 1, 1, 1);
  w.DateTimePicker3->setDate(newYear);
  w.DateTimePicker2->setDate(newYear.addMonths(6));
  w.DateTimePicker1->setDate(today.addMonths(-3));
  w.CheckBox6->setChecked(true);
  w.ComboBox1->setEditText(QString());
  w.ComboBox2->setEditText(QString());
  w.move(50, 50);
  w.resize(640, 480);
}

}  // namespace

int main(int argc, char** argv) {
  tamberlo::platform::RaiseOpenFileLimit();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tmbrl"));

  const int langNum = 0;
  QTranslator qtTranslation;
  if (langNum == 0 &&
      qtTranslation.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&qtTranslation);
  }

  tamberlo::window::QtDialogs dialogs;
  tamberlo::lastaccess::UnavailableStore lastAccess;
  tamberlo::window::TFrmTmbrl FrmTmbrl(dialogs, lastAccess);
  tamberlo::engine::TOKRightDlg OKRightDlg(&FrmTmbrl);
  FrmTmbrl.SetAbortDialog(&OKRightDlg);
  FrmTmbrl.SetLangNum(langNum);
  ApplyFirstStartDefaults(FrmTmbrl);
  FrmTmbrl.show();
  return app.exec();
}
