#include "shell/shell.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>

#include "lastaccess/access_control.h"
#include "app/history.h"
#include "app/ini_file.h"
#include "app/settings.h"
#include "app/texts.h"
#include "window/Tmbrl.h"
#include "window/dialogs.h"
#include "window/captions.h"
#include "window/folder_fields.h"

// The style sheets live in a static library; their resources are
// registered by hand.
static void InitThemeResources() { Q_INIT_RESOURCE(themes); }

namespace tamberlo::shell {
namespace {

using window::Tr;
namespace texts = app::texts;

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

}  // namespace

const char* StyleResource(int styleNum) {
  static const char* const kNames[] = {nullptr, "FLATUILIGHT", "GLOSSY", "WINDOWS", "WINDOWSMODERNLIGHT",
                                       "WINDOWSPOLARLIGHT"};
  return styleNum >= 1 && styleNum <= 5 ? kNames[styleNum] : nullptr;
}

bool ApplyTheme(int styleNum) {
  if (styleNum < 0 || styleNum > 5) return true;
  if (styleNum == 0) {
    qApp->setStyleSheet(QString());
    return true;
  }
  static const bool registered = (InitThemeResources(), true);
  (void)registered;
  QFile file(QStringLiteral(":/themes/") + QLatin1String(StyleResource(styleNum)));
  if (!file.open(QIODevice::ReadOnly)) return false;
  qApp->setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
  return true;
}

int CorrectedLeft(int left, int width, int desktopLeft, int desktopWidth) {
  if (desktopLeft > left) return desktopLeft;
  if (left + width > desktopLeft + desktopWidth) return desktopLeft + desktopWidth - width;
  return left;
}

Shell::Shell(window::TFrmTmbrl& window, window::IDialogs& dialogs, lastaccess::IAccessControl& access,
             ShellEnvironment environment)
    : w_(window), dialogs_(dialogs), access_(access), env_(std::move(environment)) {
  BindHandlers();
}

Shell::~Shell() {
  if (translatorInstalled_) QApplication::removeTranslator(&qtTranslation_);
}

void Shell::BindHandlers() {
  QObject::connect(w_.LANG0, &QAction::triggered, &w_, [this] { LANG0Click(); });
  QObject::connect(w_.LANG1, &QAction::triggered, &w_, [this] { LANG1Click(); });
  for (int i = 0; i < 6; ++i) QObject::connect(w_.Theme[i], &QAction::triggered, &w_, [this, i] { ThemeExecute(i); });
  w_.closeQuery = [this] { return access_.FormCloseQuery(); };
  w_.closeHandler = [this] { FormClose(); };
}

void Shell::ApplyLanguageMarks() {
  w_.SetLangNum(w_.LangNum);
  if (w_.LangNum == 0 && !translatorInstalled_ &&
      qtTranslation_.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    translatorInstalled_ = QApplication::installTranslator(&qtTranslation_);
  }
}

void Shell::FormCreate() {
  // 1. State set before reading.
  w_.ClickCount = 0;
  w_.LastAccess.Reset();
  window::StatusFontSize = 8;
  window::PathLstMax = app::kPathLstMax;

  // 2. Settings folder and file.
  QFileInfo program(env_.executablePath);
  w_.Application_Path = program.absolutePath() + QLatin1Char('/');
  w_.MyAppDataPath = Q(app::ChooseSettingsFolder(env_.candidates));
  w_.IniFilePath = Q(app::IniFilePathFor(S(w_.MyAppDataPath), S(program.fileName())));
  window::InstallNotesFiles(w_.MyAppDataPath);

  // 3 to 16. Read the settings file, then apply it in the sequence's order.
  const app::SettingsRead read = app::ReadSettings(app::IniFile(S(w_.IniFilePath)));
  const app::Settings& settings = read.settings;
  // Width and Height are the outer size, frame included.
  w_.SetOuterGeometry(settings.left, settings.top, settings.width, settings.height);

  w_.SetCopyJobs(settings.jobs);
  w_.StyleNum = settings.theme;
  if (!ApplyTheme(w_.StyleNum)) dialogs_.ShowError(QStringLiteral("Style %1 could not be applied").arg(w_.StyleNum));
  for (int i = 0; i < 6; ++i) w_.Theme[i]->setChecked(i == w_.StyleNum);

  QRect desktop = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->virtualGeometry() : QRect();
  if (desktop.isValid()) {
    w_.move(CorrectedLeft(w_.x(), w_.OuterSize().width(), desktop.left(), desktop.width()), w_.y());
  }

  w_.LangNum = app::ReadLanguageOverride(settings.lang, app::LanguageOverrideStore(env_.languageOverrideFile),
                                         S(env_.executablePath));
  ApplyLanguageMarks();

  w_.ApplySettings(settings);
  if (read.badInitialValue) {
    // A value that is no number ends the reading here.
    dialogs_.ShowError(Tr(texts::kNotAnInteger, w_.LangNum).arg(QStringLiteral("0x") + Q(*read.badInitialValue)));
    return;
  }
  w_.LastAccess.TakeStoredInitialValue(settings.initialValue);

  // 17 to 22.
  w_.LastAccess.ForgetStartValue();
  access_.RefreshAccessControlState(false);
  {
    QPalette p = w_.JvCheckBox1->palette();
    p.setColor(QPalette::WindowText, QColor(0xd0, 0, 0));
    w_.JvCheckBox1->setPalette(p);
  }
  w_.StatusPanels[0]->clear();
  w_.setWindowTitle(Tr(texts::kWindow, w_.LangNum));
  LoadHistory(app::kSourceHistoryName, true);
  LoadHistory(app::kDestinationHistoryName, false);
}

void Shell::LoadHistory(const char* fileName, bool source) {
  QComboBox* box = source ? w_.ComboBox1 : w_.ComboBox2;
  const QString text = box->currentText();
  auto entries = app::ReadHistoryFile(S(w_.MyAppDataPath) + "/" + fileName);
  box->clear();
  if (!entries || entries->empty()) {
    box->setEditText(QString());
    return;
  }
  QStringList items;
  items.reserve(static_cast<qsizetype>(entries->size()));
  for (const std::string& e : *entries) items << Q(e);
  box->addItems(items);
  if (text.isEmpty()) {
    box->setCurrentIndex(0);
  } else {
    box->setCurrentIndex(-1);
    box->setEditText(text);
  }
}

void Shell::FormClose() {
  // When the machine is to restart with another value, the access-date box
  // is saved unticked (its click reaction runs); without a restart it stays.
  if (w_.LastAccess.AccessDateSavedUnticked() && w_.CheckBox1->isChecked()) w_.CheckBox1->setChecked(false);
  try {
    app::IniFile ini(S(w_.IniFilePath));
    // An initial value that never came from a readable store or the dialog
    // is no value: the stored one stays as it is.
    app::WriteSettings(ini, w_.CollectSettings(), w_.LastAccess.InitialValueToSave());
  } catch (const app::IniWriteError& e) {
    // Shown, and the window still closes: the user is not kept in a window
    // that cannot be closed.
    dialogs_.ShowError(Q(e.what()));
    return;
  }

  auto items = [](QComboBox* box) {
    std::vector<std::string> out;
    for (int i = 0; i < box->count(); ++i) out.push_back(S(box->itemText(i)));
    return out;
  };
  app::WriteHistoryFile(S(w_.MyAppDataPath) + "/" + app::kSourceHistoryName, items(w_.ComboBox1));
  app::WriteHistoryFile(S(w_.MyAppDataPath) + "/" + app::kDestinationHistoryName, items(w_.ComboBox2));

  // The stored value affects nothing until the machine restarts: a restart
  // is offered only when this run changed the store, and happens on Yes.
  if (w_.LastAccess.RestartOffered() && dialogs_.Confirm(Tr(texts::kRestartQuestion, w_.LangNum))) {
    access_.RestartComputer();
  }
}

void Shell::LANG0Click() {
  if (w_.LangNum == 0) return;
  app::LanguageOverrideStore(env_.languageOverrideFile).Write(S(env_.executablePath), "JPN");
  w_.LangNum = 0;
  dialogs_.ShowMessage(QString::fromUtf8(texts::kLanguageToJapanese));
  Relaunch();
}

void Shell::LANG1Click() {
  if (w_.LangNum == 1) return;
  app::LanguageOverrideStore(env_.languageOverrideFile).Write(S(env_.executablePath), "ENU");
  w_.LangNum = 1;
  dialogs_.ShowMessage(QString::fromUtf8(texts::kLanguageToEnglish));
  Relaunch();
}

void Shell::ThemeExecute(int styleNum) {
  w_.StyleNum = styleNum;
  dialogs_.ShowMessage(Tr(texts::kThemeChanged, w_.LangNum));
  Relaunch();
}

void Shell::Relaunch() {
  if (w_.Running()) {
    // Chosen during a run: the run stops as an abort does, then the window
    // closes through its close sequence and the new instance starts.
    w_.StopRunThen([this] { Relaunch(); });
    return;
  }
  w_.close();
  if (w_.isVisible()) return;  // the close was refused or waits for a run to stop
  if (env_.releaseLock) env_.releaseLock();
  if (env_.startNewInstance) env_.startNewInstance();
  QCoreApplication::quit();
}

}  // namespace tamberlo::shell
