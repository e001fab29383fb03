// The application shell around the Windows main window (winwindow/shell.h).
#include "winwindow/shell.h"

#include <commctrl.h>

#include <vector>

#include "app/ask_user.h"
#include "app/start_close.h"
#include "lastaccess/access_control.h"
#include "platform/settings_folders.h"
#include "winwindow/Tmbrl.h"
#include "winwindow/themes.h"
#include "winwindow/wide.h"

namespace tamberlo::winwindow {
namespace {

// MDT_EFFECTIVE_DPI of GetDpiForMonitor (shcore, Windows 8.1 and later).
constexpr int kEffectiveDpi = 0;

// Horizontal pixels per logical inch of the whole screen's device context. When no context is got
// or the answer is not positive, it uses 96.
int ScreenDpi() {
  const HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// Pixels per inch of |window|'s monitor.
int WindowDpi(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  // The function is looked up once, on the first call, and kept for the process's life. It is
  // resolved at run time, so the program still loads where user32 lacks GetDpiForWindow; the
  // pointer is then null.
  static const auto getDpiForWindow = [] {
    const HMODULE user = GetModuleHandleW(L"user32.dll");
    return user ? reinterpret_cast<GetDpiForWindowFunction>(
                      reinterpret_cast<void*>(GetProcAddress(user, "GetDpiForWindow")))
                : nullptr;
  }();
  // A missing function, a null window or a zero answer all fall back to the monitor under the
  // window's top-left corner.
  if (getDpiForWindow && window) {
    if (const UINT dpi = getDpiForWindow(window)) return static_cast<int>(dpi);
  }
  RECT r{};
  GetWindowRect(window, &r);
  return MonitorDpi(POINT{r.left, r.top});
}

// GetWindowTextW needs room for the terminating null, so the buffer has one extra character that
// is trimmed afterwards. An empty control gives an empty string.
std::wstring TextOf(HWND control) {
  const int length = GetWindowTextLengthW(control);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(control, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// Only BST_CHECKED counts. An indeterminate box reads as unticked.
bool Checked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

}  // namespace

int MonitorDpi(POINT point) {
  using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  // shcore is loaded once and never freed, because the kept function pointer needs the module to
  // stay loaded for the process's life.
  static const auto getDpiForMonitor = [] {
    const HMODULE shcore = LoadLibraryW(L"shcore.dll");
    return shcore ? reinterpret_cast<GetDpiForMonitorFunction>(
                        reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))
                  : nullptr;
  }();
  if (getDpiForMonitor) {
    UINT x = 0, y = 0;
    // Only the horizontal value is used. A zero answer is treated like a failure.
    if (SUCCEEDED(getDpiForMonitor(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST), kEffectiveDpi, &x, &y)) && x) {
      return static_cast<int>(x);
    }
  }
  // The fallback is the screen's dpi, which is the same for every monitor.
  return ScreenDpi();
}

// GetModuleFileNameW returns the buffer size when it truncates, so the buffer doubles until the
// path fits. For example, 260 returned for 260 slots becomes 520 slots. Zero means an error and
// gives an empty path.
std::wstring ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

bool StartProgram(const std::wstring& program) {
  // The path is quoted so that spaces in it do not split it into arguments. CreateProcessW may
  // write into the command line, hence the mutable copy passed through data().
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return false;
  }
  // Both handles are closed at once: the new process is not waited on.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

ShellEnvironment ProgramEnvironment(std::function<void()> releaseLock) {
  ShellEnvironment environment;
  environment.executablePath = ProgramPath();
  const std::string programFolder = platform::ParentFolder(Narrow(environment.executablePath));
  environment.candidates = app::DefaultCandidates(
      programFolder, app::IsInstalledProgramFolder(programFolder) ? programFolder : std::string());
  environment.languageOverrideFile = app::LanguageOverrideStore::DefaultFile();
  environment.releaseLock = std::move(releaseLock);
  // A failed start of the new instance is not reported: the program ends.
  environment.startNewInstance = [program = environment.executablePath] { StartProgram(program); };
  return environment;
}

// The main window as the start-up, the close and the relaunch see it.
class Shell::View : public app::IStartUpView, public app::ICloseView, public app::IRelaunchView {
 public:
  explicit View(Shell& shell) : shell_(shell), w_(shell.w_) {}

  // Start-up.
  void ResetState() override {
    w_.ClickCount = 0;
    StatusFontSize = 8;
  }
  void SetSettingsPaths(const app::SettingsPaths& paths) override {
    w_.Application_Path = paths.applicationPath;
    w_.MyAppDataPath = paths.settingsFolder;
    w_.IniFilePath = paths.iniFile;
  }
  app::HorizontalSpan PlaceWindow(int left, int top, int width, int height) override {
    // The size is kept in 96-dpi units: scaled to the monitor the window
    // goes to. The place is the desktop's, in pixels.
    const int dpi = MonitorDpi(POINT{left, top});
    // For example, a stored width of 800 on a 144-dpi monitor becomes MulDiv(800, 144, 96) = 1200
    // pixels. The returned span is read back from the window as it lies after placing.
    w_.SetOuterGeometry(left, top, MulDiv(width, dpi, 96), MulDiv(height, dpi, 96));
    const RECT placed = w_.OuterRect();
    return {static_cast<int>(placed.left), static_cast<int>(placed.right - placed.left)};
  }
  bool ApplyTheme(int styleNum) override {
    w_.StyleNum = styleNum;
    // Any other number applies nothing (the system's look stays) and
    // checks no item; that is no failure.
    winwindow::ApplyTheme(styleNum);
    w_.ThemeChanged();  // the look and the theme items' marks
    return true;
  }
  std::optional<app::HorizontalSpan> VirtualDesktop() const override {
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    // A zero width means the metric is unavailable. The left edge can be negative when a monitor
    // lies left of the primary one.
    if (width <= 0) return std::nullopt;
    return app::HorizontalSpan{GetSystemMetrics(SM_XVIRTUALSCREEN), width};
  }
  void MoveWindowLeft(int left) override {
    const RECT r = w_.OuterRect();
    // SWP_NOSIZE keeps the size, and the current top is kept, so only the left edge moves.
    SetWindowPos(w_.Form, nullptr, left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void ApplyLanguage(int langNum) override {
    w_.LangNum = langNum;
    w_.SetLangNum(langNum);
  }
  void ApplySettings(const app::Settings& settings) override { w_.ApplySettings(settings); }
  void FinishStartUp(std::string_view title) override {
    // The capacity box's red caption is the window's own colour answer.
    w_.SetStatusPanelText(0, L"");
    SetWindowTextW(w_.Form, Wide(title).c_str());
  }
  std::string FolderText(app::FolderField field) const override { return Narrow(TextOf(Box(field))); }
  void ShowHistory(app::FolderField field, const app::HistoryShown& history) override {
    const bool source = field == app::FolderField::kSource;
    w_.SetHistory(source, history.items, history.currentIndex);
    // A negative index means no history item is selected, so the edit text is written into the box
    // directly.
    if (history.currentIndex < 0) SetWindowTextW(Box(field), Wide(history.editText).c_str());
  }

  // Close.
  int LangNum() const override { return w_.LangNum; }
  void UntickAccessDate() override {
    // Does nothing when the box is already unticked. BM_SETCHECK raises no click notification, so
    // the handler is called by hand with 0.
    if (!Checked(w_.CheckBox1)) return;
    SendMessageW(w_.CheckBox1, BM_SETCHECK, BST_UNCHECKED, 0);
    if (w_.onDateBoxClick) w_.onDateBoxClick(0);  // its click reaction, as a click runs it
  }
  app::Settings CollectSettings() const override {
    app::Settings s = w_.CollectSettings();
    // A minimised or maximised window keeps its normal place and size.
    RECT r = w_.OuterRect();
    // While minimised or maximised, the outer rectangle is not the normal one, so the normal place
    // is taken from the placement.
    if (IsIconic(w_.Form) || IsZoomed(w_.Form)) {
      WINDOWPLACEMENT placement{};
      placement.length = sizeof placement;
      if (GetWindowPlacement(w_.Form, &placement)) {
        r = placement.rcNormalPosition;
        // The normal place is in the work area's coordinates.
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        // Tool windows get their normal place in screen coordinates already. For other windows,
        // the offset moves it into screen coordinates: with a 40-pixel taskbar at the top, a
        // normal top of 100 becomes 140.
        if (!(GetWindowLongPtrW(w_.Form, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) &&
            GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &monitor)) {
          OffsetRect(&r, monitor.rcWork.left - monitor.rcMonitor.left, monitor.rcWork.top - monitor.rcMonitor.top);
        }
      }
    }
    const int dpi = WindowDpi(w_.Form);
    s.left = r.left;
    s.top = r.top;
    // This is the reverse of PlaceWindow's scaling: 1200 pixels at 144 dpi gives back 800. Left
    // and top stay in desktop pixels.
    s.width = MulDiv(r.right - r.left, 96, dpi);
    s.height = MulDiv(r.bottom - r.top, 96, dpi);
    return s;
  }
  std::vector<std::string> HistoryItems(app::FolderField field) const override {
    return w_.HistoryItems(field == app::FolderField::kSource);
  }

  // Relaunch.
  void KeepLangNum(int langNum) override { w_.LangNum = langNum; }
  void KeepStyleNum(int styleNum) override { w_.StyleNum = styleNum; }
  bool StopRunThen(std::function<void()> then) override {
    // False tells the caller no run was on, so it goes on itself. Otherwise |then| runs once the
    // stopped run has finished.
    if (!w_.Running()) return false;
    w_.StopRunThen(std::move(then));
    return true;
  }
  bool CloseWindow() override {
    const HWND form = w_.Form;
    // With no window there is nothing to close, which counts as closed.
    if (!form) return true;
    SendMessageW(form, WM_CLOSE, 0, 0);
    // WM_CLOSE is handled before SendMessageW returns, and the close query may keep the window
    // open. The result is true only when the window was destroyed.
    return !IsWindow(form);
  }
  void ReleaseInstanceLock() override {
    if (shell_.env_.releaseLock) shell_.env_.releaseLock();
  }
  void StartNewInstance() override {
    if (shell_.env_.startNewInstance) shell_.env_.startNewInstance();
  }
  void EndMessageLoop() override {
    if (shell_.env_.endMessageLoop) {
      shell_.env_.endMessageLoop();
    } else {
      // This is the default when the environment sets no end of the loop.
      PostQuitMessage(0);
    }
  }

 private:
  HWND Box(app::FolderField field) const { return field == app::FolderField::kSource ? w_.ComboBox1 : w_.ComboBox2; }

  Shell& shell_;
  TFrmTmbrl& w_;
};

namespace {

app::ProgramPlaces Places(const ShellEnvironment& env) {
  return {Narrow(env.executablePath), env.candidates, env.languageOverrideFile};
}

}  // namespace

// env_ is declared before session_, so the environment has been moved in before Places(env_) reads
// it.
Shell::Shell(TFrmTmbrl& window, app::IDialogs& dialogs, lastaccess::IAccessControl& access,
             ShellEnvironment environment)
    : w_(window),
      env_(std::move(environment)),
      session_(dialogs, window.LastAccess, access, Places(env_)),
      view_(std::make_unique<View>(*this)) {
  // Handlers are bound last, once view_ exists, since they call into the session with the view.
  BindHandlers();
}

Shell::~Shell() {
  // The bound lambdas capture this, so they are cleared to keep a later close or menu click from
  // calling into the destroyed shell.
  w_.closeQuery = nullptr;
  w_.closeHandler = nullptr;
  w_.onLanguageItem = nullptr;
  w_.onThemeItem = nullptr;
}

void Shell::BindHandlers() {
  w_.onLanguageItem = [this](int langNum) {
    // Language number 0 goes to LANG0Click, and any other number goes to LANG1Click.
    if (langNum == 0) {
      LANG0Click();
    } else {
      LANG1Click();
    }
  };
  w_.onThemeItem = [this](int styleNum) { ThemeExecute(styleNum); };
  w_.closeQuery = [this] { return FormCloseQuery(); };
  w_.closeHandler = [this] { FormClose(); };
}

// Each of these forwards to the session with the view: the session decides the steps, and the view
// applies them to the window's controls.
void Shell::FormCreate() { session_.FormCreate(*view_); }

bool Shell::FormCloseQuery() { return session_.FormCloseQuery(); }

void Shell::FormClose() { session_.FormClose(*view_); }

void Shell::LANG0Click() { session_.LANG0Click(*view_); }

void Shell::LANG1Click() { session_.LANG1Click(*view_); }

void Shell::ThemeExecute(int styleNum) { session_.ThemeExecute(*view_, styleNum); }

void Shell::Relaunch() { session_.Relaunch(*view_); }

}  // namespace tamberlo::winwindow
