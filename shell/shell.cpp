/*
 * Connects app::Session's start-up, close, language, theme and relaunch decisions to the Qt main
 * window. Shell owns the Session and a View that implements the session's three view interfaces
 * over the window's widgets. Every public handler forwards to the Session together with that View,
 * and the Session calls back into the View to read or change the window. BindHandlers routes the
 * language and theme menu actions and the window's close hooks to those handlers. Themes are Qt
 * resources, applied as style sheets under the Fusion style.
 */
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

#include "app/history.h"
#include "app/start_close.h"
#include "lastaccess/access_control.h"
#include "window/Tmbrl.h"
#include "window/captions.h"
#include "window/dialogs.h"
#include "window/folder_fields.h"

// The style sheets live in a static library; their resources are
// registered by hand.
static void InitThemeResources() { Q_INIT_RESOURCE(themes); }

namespace tamberlo::shell {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

}  // namespace

const char* StyleResource(int styleNum) {
  static const char* const kNames[] = {nullptr, "FLATUILIGHT", "GLOSSY", "WINDOWS", "WINDOWSMODERNLIGHT",
                                       "WINDOWSPOLARLIGHT"};
  // Index 0 is unused so styleNum indexes the table directly; any number outside 1–5 gives
  // nullptr.
  return styleNum >= 1 && styleNum <= 5 ? kNames[styleNum] : nullptr;
}

bool ApplyTheme(int styleNum) {
  // Out-of-range numbers report success without changing the look. 0 clears only the style sheet
  // and leaves the current Qt style in place.
  if (styleNum < 0 || styleNum > 5) return true;
  if (styleNum == 0) {
    qApp->setStyleSheet(QString());
    return true;
  }
  // The function-local static registers the resources once, on the first theme that needs a sheet.
  static const bool registered = (InitThemeResources(), true);
  (void)registered;
  QFile file(QStringLiteral(":/themes/") + QLatin1String(StyleResource(styleNum)));
  // A missing resource returns false before the style is changed, so the previous look stays.
  if (!file.open(QIODevice::ReadOnly)) return false;
  qApp->setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
  return true;
}

int CorrectedLeft(int left, int width, int desktopLeft, int desktopWidth) {
  return app::CorrectedLeft(left, width, desktopLeft, desktopWidth);
}

// The main window as the start-up, the close and the relaunch see it.
class Shell::View : public app::IStartUpView, public app::ICloseView, public app::IRelaunchView {
 public:
  explicit View(Shell& shell) : shell_(shell), w_(shell.w_) {}

  // Start-up.
  void ResetState() override {
    w_.ClickCount = 0;
    window::StatusFontSize = 8;
    window::PathLstMax = app::kPathLstMax;
  }
  void SetSettingsPaths(const app::SettingsPaths& paths) override {
    w_.Application_Path = Q(paths.applicationPath);
    w_.MyAppDataPath = Q(paths.settingsFolder);
    w_.IniFilePath = Q(paths.iniFile);
  }
  app::HorizontalSpan PlaceWindow(int left, int top, int width, int height) override {
    w_.SetOuterGeometry(left, top, width, height);
    // The position and width returned are read back from the window after placing it, not echoed
    // from the arguments.
    return {w_.x(), w_.OuterSize().width()};
  }
  bool ApplyTheme(int styleNum) override {
    // StyleNum is stored even when the sheet fails to load. Only the matching theme action is
    // checked, and none for a number outside 0–5.
    w_.StyleNum = styleNum;
    const bool applied = shell::ApplyTheme(styleNum);
    for (int i = 0; i < 6; ++i) w_.Theme[i]->setChecked(i == styleNum);
    return applied;
  }
  std::optional<app::HorizontalSpan> VirtualDesktop() const override {
    QRect desktop = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->virtualGeometry() : QRect();
    if (!desktop.isValid()) return std::nullopt;
    return app::HorizontalSpan{desktop.left(), desktop.width()};
  }
  void MoveWindowLeft(int left) override { w_.move(left, w_.y()); }
  void ApplyLanguage(int langNum) override {
    w_.LangNum = langNum;
    shell_.ApplyLanguageMarks();
  }
  void ApplySettings(const app::Settings& settings) override {
    w_.SetCopyJobs(settings.jobs);
    w_.ApplySettings(settings);
  }
  void FinishStartUp(std::string_view title) override {
    QPalette p = w_.JvCheckBox1->palette();
    p.setColor(QPalette::WindowText, QColor(0xd0, 0, 0));
    w_.JvCheckBox1->setPalette(p);
    w_.StatusPanels[0]->clear();
    w_.setWindowTitle(Q(std::string(title)));
  }
  std::string FolderText(app::FolderField field) const override { return S(Box(field)->currentText()); }
  void ShowHistory(app::FolderField field, const app::HistoryShown& history) override {
    QComboBox* box = Box(field);
    box->clear();
    if (history.items.empty()) {
      box->setEditText(QString());
      return;
    }
    QStringList items;
    items.reserve(static_cast<qsizetype>(history.items.size()));
    for (const std::string& e : history.items) items << Q(e);
    box->addItems(items);
    box->setCurrentIndex(history.currentIndex);
    // A negative index selects no item, so the edit text comes from editText: currentIndex -1 with
    // editText "D:\x" shows "D:\x" with nothing selected.
    if (history.currentIndex < 0) box->setEditText(Q(history.editText));
  }

  // Close.
  int LangNum() const override { return w_.LangNum; }
  void UntickAccessDate() override {
    if (w_.CheckBox1->isChecked()) w_.CheckBox1->setChecked(false);
  }
  app::Settings CollectSettings() const override { return w_.CollectSettings(); }
  std::vector<std::string> HistoryItems(app::FolderField field) const override {
    const QComboBox* box = Box(field);
    std::vector<std::string> out;
    for (int i = 0; i < box->count(); ++i) out.push_back(S(box->itemText(i)));
    return out;
  }

  // Relaunch.
  void KeepLangNum(int langNum) override { w_.LangNum = langNum; }
  void KeepStyleNum(int styleNum) override { w_.StyleNum = styleNum; }
  bool StopRunThen(std::function<void()> then) override {
    // False when no run is active, so the caller can go on at once; otherwise then is passed to
    // the window's StopRunThen.
    if (!w_.Running()) return false;
    w_.StopRunThen(std::move(then));
    return true;
  }
  bool CloseWindow() override {
    w_.close();
    // The window's close query can refuse the close, so success is judged by whether the window is
    // still visible.
    return !w_.isVisible();
  }
  void ReleaseInstanceLock() override {
    if (shell_.env_.releaseLock) shell_.env_.releaseLock();
  }
  void StartNewInstance() override {
    if (shell_.env_.startNewInstance) shell_.env_.startNewInstance();
  }
  void EndMessageLoop() override { QCoreApplication::quit(); }

 private:
  QComboBox* Box(app::FolderField field) const {
    return field == app::FolderField::kSource ? w_.ComboBox1 : w_.ComboBox2;
  }

  Shell& shell_;
  window::TFrmTmbrl& w_;
};

namespace {

app::ProgramPlaces Places(const ShellEnvironment& env) {
  return {S(env.executablePath), env.candidates, env.languageOverrideFile};
}

}  // namespace

// env_ is declared before session_, so Places(env_) reads the moved-in environment; the View takes
// *this and reaches w_ and env_ through it.
Shell::Shell(window::TFrmTmbrl& window, window::IDialogs& dialogs, lastaccess::IAccessControl& access,
             ShellEnvironment environment)
    : w_(window),
      env_(std::move(environment)),
      session_(dialogs, window.LastAccess, access, Places(env_)),
      view_(std::make_unique<View>(*this)) {
  BindHandlers();
}

Shell::~Shell() {
  // Removes the translator before the member it points to is destroyed.
  if (translatorInstalled_) QApplication::removeTranslator(&qtTranslation_);
}

void Shell::BindHandlers() {
  // Each connection uses the window as context, so it ends when the window is destroyed; the six
  // theme actions map to styles 0–5.
  QObject::connect(w_.LANG0, &QAction::triggered, &w_, [this] { LANG0Click(); });
  QObject::connect(w_.LANG1, &QAction::triggered, &w_, [this] { LANG1Click(); });
  for (int i = 0; i < 6; ++i) QObject::connect(w_.Theme[i], &QAction::triggered, &w_, [this, i] { ThemeExecute(i); });
  w_.closeQuery = [this] { return FormCloseQuery(); };
  w_.closeHandler = [this] { FormClose(); };
}

void Shell::ApplyLanguageMarks() {
  w_.SetLangNum(w_.LangNum);
  // The Qt translation is loaded and installed only once, for language 0. Switching to language 1
  // later leaves it installed until the destructor.
  if (w_.LangNum == 0 && !translatorInstalled_ &&
      qtTranslation_.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    translatorInstalled_ = QApplication::installTranslator(&qtTranslation_);
  }
}

void Shell::FormCreate() { session_.FormCreate(*view_); }

bool Shell::FormCloseQuery() { return session_.FormCloseQuery(); }

void Shell::FormClose() { session_.FormClose(*view_); }

void Shell::LANG0Click() { session_.LANG0Click(*view_); }

void Shell::LANG1Click() { session_.LANG1Click(*view_); }

void Shell::ThemeExecute(int styleNum) { session_.ThemeExecute(*view_, styleNum); }

void Shell::Relaunch() { session_.Relaunch(*view_); }

}  // namespace tamberlo::shell
