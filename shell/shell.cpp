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
#include "shell/ini_file.h"
#include "window/Tmbrl.h"
#include "window/dialogs.h"
#include "window/folder_fields.h"

// The style sheets live in a static library; their resources are
// registered by hand.
static void InitThemeResources() { Q_INIT_RESOURCE(themes); }

namespace tamberlo::shell {
namespace {

constexpr const char* kWindow = "Window";
constexpr const char* kCondition = "Condition";
constexpr const char* kExtras = "Extras";  // settings of this program's own, beyond the Windows tool's

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

QString Pick(int langNum, const char* japanese, const char* english) {
  return QString::fromUtf8(langNum == 0 ? japanese : english);
}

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

std::optional<std::uint32_t> ParseInitialValue(const std::string& stored, bool& noValue) {
  noValue = stored.empty() || stored == "99999999";
  if (noValue) return 0u;
  if (stored.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : stored) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(d);
  }
  return value;
}

QString StoredDateFormat() {
  QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
  if (!format.contains(QStringLiteral("yyyy"))) format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
  if (!format.contains(QLatin1Char('y'))) format = QStringLiteral("yyyy/MM/dd");
  return format;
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
  w_.PCShutDownFlg = false;
  w_.OrgNDisLAUpdChgFlg = false;
  w_.OrgNDisLAUpdKnownFlg = false;
  w_.NDisLAUpdWrites = {};
  window::StatusFontSize = 8;
  window::PathLstMax = 20;

  // 2. Settings folder and file.
  QFileInfo program(env_.executablePath);
  w_.Application_Path = program.absolutePath() + QLatin1Char('/');
  w_.MyAppDataPath = Q(ChooseSettingsFolder(env_.candidates));
  w_.IniFilePath = Q(IniFilePathFor(S(w_.MyAppDataPath), S(program.fileName())));
  window::InstallNotesFiles(w_.MyAppDataPath);

  // 3 to 16. Read the settings file.
  IniFile ini(S(w_.IniFilePath));
  w_.move(ini.ReadInteger(kWindow, "Left", 50), ini.ReadInteger(kWindow, "Top", 50));
  w_.resize(ini.ReadInteger(kWindow, "Width", 640), ini.ReadInteger(kWindow, "Height", 480));

  w_.SetCopyJobs(ini.ReadInteger(kExtras, "Jobs", 0));
  w_.StyleNum = ini.ReadInteger(kCondition, "Theme", 0);
  if (!ApplyTheme(w_.StyleNum)) dialogs_.ShowError(QStringLiteral("Style %1 could not be applied").arg(w_.StyleNum));
  for (int i = 0; i < 6; ++i) w_.Theme[i]->setChecked(i == w_.StyleNum);

  QRect desktop = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->virtualGeometry() : QRect();
  if (desktop.isValid()) w_.move(CorrectedLeft(w_.x(), w_.width(), desktop.left(), desktop.width()), w_.y());

  w_.LangNum = ini.ReadInteger(kCondition, "Lang", 0);
  w_.LangNum = ReadLanguageOverride(w_.LangNum, LanguageOverrideStore(env_.languageOverrideFile),
                                    S(env_.executablePath));
  ApplyLanguageMarks();

  w_.ComboBox1->setEditText(Q(ini.ReadString(kCondition, "SFolder", "")));
  w_.ComboBox2->setEditText(Q(ini.ReadString(kCondition, "DFolder", "")));
  int mode = ini.ReadInteger(kCondition, "PMode", 0);
  w_.SetRadioItemIndex(mode < -1 ? -1 : mode > 1 ? 1 : mode);

  // Setting a box runs its click reaction when its state changes.
  QCheckBox* boxes[] = {w_.CheckBox1, w_.CheckBox2, w_.CheckBox3, w_.CheckBox4, w_.CheckBox5, w_.CheckBox6};
  for (int i = 0; i < 6; ++i) {
    boxes[i]->setChecked(ini.ReadBool(kCondition, "ChkBx" + std::to_string(i + 1), i == 5));
  }

  bool noValue = false;
  const std::string stored = ini.ReadString(kCondition, "NDisLAUpd", "99999999");
  auto initial = ParseInitialValue(stored, noValue);
  if (!initial) {
    // A value that is no number ends the reading here.
    dialogs_.ShowError(Pick(w_.LangNum, "'%1' は有効な整数値ではありません", "'%1' is not a valid integer value")
                           .arg(QStringLiteral("0x") + Q(stored)));
    return;
  }
  w_.OrgNDisLAUpd = *initial;
  if (noValue) w_.OrgNDisLAUpdChgFlg = true;

  const QString format = StoredDateFormat();
  const QLocale locale = QLocale::system();
  const QDate today = QDate::currentDate();
  auto readDate = [&](const char* key, QDate fallback) {
    QDate d = locale.toDate(Q(ini.ReadString(kCondition, key, "")), format);
    return d.isValid() ? d : fallback;
  };
  w_.DateTimePicker3->setDate(readDate("CreateDate", QDate(today.year() - 1, 1, 1)));
  w_.DateTimePicker2->setDate(readDate("ModifyDate", w_.DateTimePicker3->date().addMonths(6)));
  w_.DateTimePicker1->setDate(readDate("AccessDate", today.addMonths(-3)));

  // 17 to 22.
  w_.CrntNDisLAUpd = 0;
  access_.RefreshAccessControlState(false);
  {
    QPalette p = w_.JvCheckBox1->palette();
    p.setColor(QPalette::WindowText, QColor(0xd0, 0, 0));
    w_.JvCheckBox1->setPalette(p);
  }
  w_.StatusPanels[0]->clear();
  w_.setWindowTitle(QStringLiteral("Tamberlo"));
  LoadHistory(kSourceHistoryName, true);
  LoadHistory(kDestinationHistoryName, false);
}

void Shell::LoadHistory(const char* fileName, bool source) {
  QComboBox* box = source ? w_.ComboBox1 : w_.ComboBox2;
  const QString text = box->currentText();
  auto entries = ReadHistoryFile(S(w_.MyAppDataPath) + "/" + fileName);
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
  try {
    IniFile ini(S(w_.IniFilePath));
    ini.WriteInteger(kWindow, "Left", w_.x());
    ini.WriteInteger(kWindow, "Top", w_.y());
    ini.WriteInteger(kWindow, "Width", w_.width());
    ini.WriteInteger(kWindow, "Height", w_.height());
    ini.WriteInteger(kCondition, "Theme", w_.StyleNum);
    ini.WriteInteger(kCondition, "Lang", w_.LangNum);
    ini.WriteString(kCondition, "SFolder", S(w_.ComboBox1->currentText()));
    ini.WriteString(kCondition, "DFolder", S(w_.ComboBox2->currentText()));
    ini.WriteInteger(kCondition, "PMode", w_.RadioItemIndex());
    if (w_.PCShutDownFlg && w_.CheckBox1->isChecked()) w_.CheckBox1->setChecked(false);
    QCheckBox* boxes[] = {w_.CheckBox1, w_.CheckBox2, w_.CheckBox3, w_.CheckBox4, w_.CheckBox5, w_.CheckBox6};
    for (int i = 0; i < 6; ++i) ini.WriteBool(kCondition, "ChkBx" + std::to_string(i + 1), boxes[i]->isChecked());
    // An initial value that never came from a readable store or the dialog
    // is no value: the stored one stays as it is.
    if (w_.OrgNDisLAUpdChgFlg && w_.OrgNDisLAUpdKnownFlg) {
      char hex[9];
      std::snprintf(hex, sizeof hex, "%08X", w_.OrgNDisLAUpd);
      ini.WriteString(kCondition, "NDisLAUpd", hex);
    }
    const QString format = StoredDateFormat();
    const QLocale locale = QLocale::system();
    ini.WriteString(kCondition, "CreateDate", S(locale.toString(w_.DateTimePicker3->date(), format)));
    ini.WriteString(kCondition, "ModifyDate", S(locale.toString(w_.DateTimePicker2->date(), format)));
    ini.WriteString(kCondition, "AccessDate", S(locale.toString(w_.DateTimePicker1->date(), format)));
  } catch (const IniWriteError& e) {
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
  WriteHistoryFile(S(w_.MyAppDataPath) + "/" + kSourceHistoryName, items(w_.ComboBox1));
  WriteHistoryFile(S(w_.MyAppDataPath) + "/" + kDestinationHistoryName, items(w_.ComboBox2));

  // The stored value affects nothing until the machine restarts, and a
  // restart applies nothing the store does not hold: it is offered only when
  // this run changed the store, and happens only on Yes.
  if (w_.PCShutDownFlg && w_.NDisLAUpdWrites.Changed() &&
      dialogs_.Confirm(Pick(w_.LangNum, "PCを再起動しますか？", "Restart the PC now?"))) {
    access_.RestartComputer();
  }
}

void Shell::LANG0Click() {
  if (w_.LangNum == 0) return;
  LanguageOverrideStore(env_.languageOverrideFile).Write(S(env_.executablePath), "JPN");
  w_.LangNum = 0;
  dialogs_.ShowMessage(QStringLiteral("Restart the program for the language change to take effect"));
  Relaunch();
}

void Shell::LANG1Click() {
  if (w_.LangNum == 1) return;
  LanguageOverrideStore(env_.languageOverrideFile).Write(S(env_.executablePath), "ENU");
  w_.LangNum = 1;
  dialogs_.ShowMessage(QString::fromUtf8("言語変更を有効にするためプログラムを再起動します"));
  Relaunch();
}

void Shell::ThemeExecute(int styleNum) {
  w_.StyleNum = styleNum;
  dialogs_.ShowMessage(Pick(w_.LangNum, "スタイル変更を有効にするためプログラムを再起動します",
                            "Restart the program for style changes to take effect"));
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
