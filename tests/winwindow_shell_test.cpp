// Tests of the window on Windows, run under wine with an X display: the
// shell (the instance lock and its hand-over, the settings written at close
// and read at the next start, the language and theme choices with the
// relaunch) and the access-control switch on a registry key of the test's
// own, with a fake restarter.
#include <gtest/gtest.h>
#include <windows.h>

#include <aclapi.h>
#include <commctrl.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/texts.h"
#include "app/themes.h"
#include "lastaccess/registry_store.h"
#include "lastaccess/restart.h"
#include "winwindow/Tmbrl.h"
#include "winwindow/access_switch.h"
#include "winwindow/dialogs.h"
#include "winwindow/instance_lock.h"
#include "winwindow/shell.h"
#include "winwindow/themes.h"
#include "winwindow/wide.h"

namespace tamberlo::winwindow {
namespace {

namespace fs = std::filesystem;
namespace texts = app::texts;

// Every box answered from a script and recorded; no box is shown.
class ScriptedDialogs : public Win32Dialogs {
 public:
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  bool Confirm(std::string_view text) override {
    confirmations.emplace_back(text);
    if (answers.empty()) return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ShowError(std::string_view text) override { errors.emplace_back(text); }
  std::optional<std::string> AskSaveFile(const app::SaveRequest&) override { return std::nullopt; }
  std::optional<std::string> ChooseFolder(std::string_view, std::string_view) override { return std::nullopt; }

  std::vector<std::string> messages, confirmations, errors;
  std::deque<bool> answers;
};

class FakeRestarter : public lastaccess::IRestarter {
 public:
  Outcome Reboot() override {
    ++reboots;
    return Outcome::kRequested;
  }
  int reboots = 0;
};

// Lets the window's messages through until |done| holds (or a generous
// while has passed, for a fault that never gets there).
template <class Done>
bool PumpUntil(Done done) {
  for (int i = 0; i < 1000 && !done(); ++i) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (!done()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return done();
}

// Runs this test program again with |filter| and the environment variable
// |name|=|value|, letting this thread's messages through while it runs;
// its exit code.
int RunChild(const std::string& filter, const char* name, const std::wstring& value) {
  SetEnvironmentVariableW(Wide(name).c_str(), value.c_str());
  std::wstring commandLine = L"\"" + ProgramPath() + L"\" --gtest_filter=" + Wide(filter);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
  SetEnvironmentVariableW(Wide(name).c_str(), nullptr);
  if (!started) return -1;
  CloseHandle(process.hThread);
  for (;;) {
    const DWORD woke = MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 60000, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0 || woke == WAIT_TIMEOUT) break;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

std::wstring TextOf(HWND control) {
  const int length = GetWindowTextLengthW(control);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(control, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool Checked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// A folder of the test's own, removed at the end.
class TempFolder {
 public:
  TempFolder() {
    path_ = fs::temp_directory_path() /
            ("winshell-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count_));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  static inline int count_ = 0;
  fs::path path_;
};

// ---- The instance lock ----

constexpr const char* kLockChildVariable = "TAMBERLO_WINSHELL_LOCK";

// The second start, run as a child process by the tests below: the lock
// named by the variable is held elsewhere ("running:NAME": hand over) or
// free ("free:NAME").
TEST(InstanceLockChild, SecondStart) {
  wchar_t value[512] = {};
  if (!GetEnvironmentVariableW(Wide(kLockChildVariable).c_str(), value, 512)) {
    GTEST_SKIP() << "run by InstanceLock tests as a second process";
  }
  const std::wstring text = value;
  const std::size_t colon = text.find(L':');
  InstanceLock lock(text.substr(colon + 1));
  if (text.substr(0, colon) == L"running") {
    ASSERT_EQ(lock.Acquire(), InstanceLock::Result::kRunning);
    EXPECT_TRUE(lock.HandOver());
  } else {
    EXPECT_EQ(lock.Acquire(), InstanceLock::Result::kAcquired);
  }
}

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<TFrmTmbrl>(dialogs_, store_);
    window_->quitOnClose = false;
    ASSERT_TRUE(window_->Create(GetModuleHandleW(nullptr)));
  }
  void TearDown() override {
    if (window_->Handle()) DestroyWindow(window_->Handle());
  }
  // A name of this test's own, so the program's lock is never touched.
  std::wstring Name() const { return L"winshell-lock-" + std::to_wstring(GetCurrentProcessId()) + L".exe"; }

  ScriptedDialogs dialogs_;
  lastaccess::UnavailableStore store_;
  std::unique_ptr<TFrmTmbrl> window_;
};

// A second start in another process finds the lock taken, hands over and
// ends; the first's window comes back from the task bar and to the front.
// Once released (the relaunch releases it first), a new start takes it.
TEST_F(InstanceLockTest, SecondStartRestoresAndRaisesTheFirst) {
  InstanceLock lock(Name());
  ASSERT_EQ(lock.Acquire(), InstanceLock::Result::kAcquired);
  lock.Listen(window_->Handle());
  const HWND form = window_->Handle();

  // Minimised: restored and raised.
  ShowWindow(form, SW_SHOWNORMAL);
  ShowWindow(form, SW_MINIMIZE);
  ASSERT_TRUE(PumpUntil([&] { return IsIconic(form) != FALSE; }));
  EXPECT_EQ(RunChild("InstanceLockChild.SecondStart", kLockChildVariable, L"running:" + Name()), 0);
  EXPECT_TRUE(PumpUntil([&] { return !IsIconic(form); })) << "the first window stayed minimised";
  EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == form; })) << "the first window is not in front";

  // Behind another window: brought to the front.
  const HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                     nullptr, nullptr, nullptr);
  SetForegroundWindow(other);
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == other; }));
  EXPECT_EQ(RunChild("InstanceLockChild.SecondStart", kLockChildVariable, L"running:" + Name()), 0);
  EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == form; })) << "the first window is not in front";
  DestroyWindow(other);

  lock.Release();
  EXPECT_EQ(RunChild("InstanceLockChild.SecondStart", kLockChildVariable, L"free:" + Name()), 0);
}

// Another file name is another program: its lock is its own.
TEST_F(InstanceLockTest, OtherNamesRunSideBySide) {
  InstanceLock lock(Name());
  ASSERT_EQ(lock.Acquire(), InstanceLock::Result::kAcquired);
  EXPECT_EQ(RunChild("InstanceLockChild.SecondStart", kLockChildVariable, L"free:other-" + Name()), 0);
  // The file system does not tell cases apart, nor does the lock.
  InstanceLock upper(L"WINSHELL-LOCK-" + std::to_wstring(GetCurrentProcessId()) + L".EXE");
  EXPECT_EQ(upper.Acquire(), InstanceLock::Result::kRunning);
}

// ---- The shell on the real window ----

// One start of the program: the window, the switch and the shell, over a
// settings folder of the test's own.
class Program {
 public:
  Program(const fs::path& folder, lastaccess::ILastAccessStore& store, bool create = true)
      : window(dialogs, store),
        access(window, dialogs, restarter,
               AccessControl::Hooks{[this](int ms) { paused += ms; },
                                    [this](const std::string& line) {
                                      lines.push_back(line);
                                      return true;
                                    }}) {
    window.quitOnClose = false;
    created = window.Create(GetModuleHandleW(nullptr));
    ShellEnvironment environment;
    environment.executablePath = (folder / "program" / "tamberlo.exe").wstring();
    environment.candidates.perUser = (folder / "settings").string();
    environment.candidates.systemWide = (folder / "all-users").string();
    environment.candidates.besideProgram = (folder / "program" / "config").string();
    environment.languageOverrideFile = (folder / "Locales").string();
    environment.releaseLock = [this] { steps.push_back("release"); };
    environment.startNewInstance = [this] { steps.push_back("start"); };
    environment.endMessageLoop = [this] { steps.push_back("end"); };
    shell = std::make_unique<Shell>(window, dialogs, access, std::move(environment));
    if (created && create) shell->FormCreate();
  }
  ~Program() {
    shell.reset();
    if (window.Handle()) DestroyWindow(window.Handle());
  }
  // Closes the window as its close box does.
  void Close() { SendMessageW(window.Handle(), WM_CLOSE, 0, 0); }
  void Menu(UINT item) { SendMessageW(window.Handle(), WM_COMMAND, MAKEWPARAM(item, 0), 0); }

  ScriptedDialogs dialogs;
  FakeRestarter restarter;
  TFrmTmbrl window;
  AccessControl access;
  std::unique_ptr<Shell> shell;
  bool created = false;
  int paused = 0;
  std::vector<std::string> lines, steps;
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(folder_.Path() / "settings"); }
  // A start applies its theme to the whole process: the next test starts
  // from the system's look.
  void TearDown() override { ApplyTheme(0); }
  fs::path Ini() const { return folder_.Path() / "settings" / "tamberlo.ini"; }
  // The settings file's value of |key| ("" when missing).
  std::string Stored(const std::string& key) const {
    std::istringstream in(ReadAll(Ini()));
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return {};
  }

  TempFolder folder_;
  lastaccess::UnavailableStore store_;
};

// What the window holds at close is in the settings file and the history
// files, and the next start shows it again: the place, the size (in 96-dpi
// units), the folders, the boxes and the and/or choice.
TEST_F(ShellTest, SettingsWrittenAtCloseAreReadAtTheNextStart) {
  // The settings file is in the system's code page; the histories are
  // UTF-8 and keep any name.
  const std::wstring source = L"C:\\src", destination = L"D:\\dst";
  const std::vector<std::string> history = {"C:\\転送元\\フォルダ", "C:\\two"};
  int dpi = 96;
  {
    Program first(folder_.Path(), store_);
    ASSERT_TRUE(first.created);
    TFrmTmbrl& w = first.window;
    // The first start: the defaults.
    EXPECT_EQ(first.shell->Paths().settingsFolder, (folder_.Path() / "settings").string());
    EXPECT_TRUE(Checked(w.CheckBox6));
    EXPECT_FALSE(Checked(w.CheckBox4));
    EXPECT_EQ(TextOf(w.Form), L"Tamberlo");

    dpi = MonitorDpi(POINT{120, 90});
    SetWindowPos(w.Form, nullptr, 120, 90, MulDiv(700, dpi, 96), MulDiv(520, dpi, 96), SWP_NOZORDER);
    w.SetHistory(true, history, -1);
    w.SetHistory(false, {"D:\\other"}, -1);
    SetWindowTextW(w.ComboBox1, source.c_str());
    SetWindowTextW(w.ComboBox2, destination.c_str());
    SendMessageW(w.CheckBox4, BM_CLICK, 0, 0);
    SendMessageW(w.CheckBox6, BM_CLICK, 0, 0);
    SendMessageW(w.RadioItems[1], BM_CLICK, 0, 0);
    first.Close();
    EXPECT_FALSE(IsWindow(w.Form)) << "the window did not close";
    EXPECT_TRUE(first.dialogs.errors.empty()) << first.dialogs.errors.front();
  }
  EXPECT_EQ(Stored("Left"), "120");
  EXPECT_EQ(Stored("Top"), "90");
  EXPECT_EQ(Stored("Width"), "700");
  EXPECT_EQ(Stored("Height"), "520");
  EXPECT_EQ(Stored("ChkBx4"), "1");
  EXPECT_EQ(Stored("ChkBx6"), "0");
  EXPECT_EQ(Stored("PMode"), "1");
  EXPECT_EQ(Stored("DFolder"), "D:\\dst");
  EXPECT_TRUE(fs::exists(folder_.Path() / "settings" / "$SrcPathLst.Txt"));

  Program second(folder_.Path(), store_);
  ASSERT_TRUE(second.created);
  TFrmTmbrl& w = second.window;
  const RECT r = w.OuterRect();
  EXPECT_EQ(r.left, 120);
  EXPECT_EQ(r.top, 90);
  EXPECT_EQ(r.right - r.left, MulDiv(700, dpi, 96));
  EXPECT_EQ(r.bottom - r.top, MulDiv(520, dpi, 96));
  EXPECT_TRUE(Checked(w.CheckBox4));
  EXPECT_FALSE(Checked(w.CheckBox6));
  EXPECT_EQ(w.RadioItemIndex(), 1);
  // The folders stored are shown, though not in their lists.
  EXPECT_EQ(TextOf(w.ComboBox1), source);
  EXPECT_EQ(TextOf(w.ComboBox2), destination);
  EXPECT_EQ(w.HistoryItems(true), history);
  EXPECT_EQ(w.HistoryItems(false), std::vector<std::string>{"D:\\other"});
}

// A stored place beyond the desktop's right edge comes back inside; the
// size is the stored one in 96-dpi units, scaled to the monitor.
TEST_F(ShellTest, StoredPlaceIsCorrectedAndSizeScaled) {
  const int desktopRight = GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  std::ofstream(Ini(), std::ios::binary) << "[Window]\r\nLeft=" << desktopRight - 100
                                         << "\r\nTop=30\r\nWidth=660\r\nHeight=500\r\n";
  Program program(folder_.Path(), store_);
  ASSERT_TRUE(program.created);
  const RECT r = program.window.OuterRect();
  const int dpi = MonitorDpi(POINT{r.left, r.top});
  EXPECT_EQ(r.right - r.left, MulDiv(660, dpi, 96));
  EXPECT_EQ(r.bottom - r.top, MulDiv(500, dpi, 96));
  EXPECT_EQ(r.right, desktopRight);
  EXPECT_EQ(r.top, 30);
}

// The language item: the message of the language left, the choice kept
// (override store and settings file), the window closed through its close
// sequence, the lock released before the new instance starts, the loop
// ended; the next start speaks the new language. The language in force
// does nothing.
TEST_F(ShellTest, LanguageItemRelaunchesInTheNewLanguage) {
  {
    Program first(folder_.Path(), store_);
    ASSERT_TRUE(first.created);
    first.Menu(kLang0Item);  // in force: nothing
    EXPECT_TRUE(first.dialogs.messages.empty());
    EXPECT_TRUE(first.steps.empty());
    first.Menu(kLang1Item);
    EXPECT_EQ(first.dialogs.messages, std::vector<std::string>{texts::kLanguageToEnglish});
    EXPECT_EQ(first.steps, (std::vector<std::string>{"release", "start", "end"}));
    EXPECT_FALSE(IsWindow(first.window.Form)) << "the window did not close";
  }
  EXPECT_EQ(Stored("Lang"), "1");
  EXPECT_NE(ReadAll(folder_.Path() / "Locales").find("ENU"), std::string::npos);

  Program second(folder_.Path(), store_);
  ASSERT_TRUE(second.created);
  EXPECT_EQ(second.window.LangNum, 1);
  EXPECT_TRUE(second.window.ItemChecked(kLang1Item));
  EXPECT_FALSE(second.window.ItemChecked(kLang0Item));
  second.Menu(kLang0Item);
  EXPECT_EQ(second.dialogs.messages, std::vector<std::string>{texts::kLanguageToJapanese});
  EXPECT_EQ(second.steps, (std::vector<std::string>{"release", "start", "end"}));
}

// A theme item: its message, the relaunch, "Theme" saved; the next start
// paints with the theme's colours (the window's background, a label's
// colour answer) and checks its item. The theme in force relaunches too.
TEST_F(ShellTest, ThemeItemRelaunchesWithTheNewTheme) {
  {
    Program first(folder_.Path(), store_);
    ASSERT_TRUE(first.created);
    EXPECT_EQ(ThemeInForce(), 0);
    first.Menu(kTheme0Item + 2);  // "ダーク"
    EXPECT_EQ(first.dialogs.messages, std::vector<std::string>{std::string(texts::kThemeChanged.For(0))});
    EXPECT_EQ(first.steps, (std::vector<std::string>{"release", "start", "end"}));
    EXPECT_FALSE(IsWindow(first.window.Form));
  }
  EXPECT_EQ(Stored("Theme"), "2");

  Program second(folder_.Path(), store_);
  ASSERT_TRUE(second.created);
  TFrmTmbrl& w = second.window;
  EXPECT_EQ(ThemeInForce(), 2);
  EXPECT_EQ(w.StyleNum, 2);
  EXPECT_TRUE(w.ItemChecked(kTheme0Item + 2));
  EXPECT_FALSE(w.ItemChecked(kTheme0Item));
  const app::ThemeColours& dark = *app::ThemeColoursFor(2);
  auto rgb = [](std::uint32_t c) { return RGB((c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff); };

  // A label's colour answer, through the window's own WM_CTLCOLORSTATIC.
  const HDC dc = GetDC(w.Form);
  const auto brush = static_cast<HBRUSH>(reinterpret_cast<HANDLE>(
      SendMessageW(w.Form, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w.Label1))));
  EXPECT_EQ(GetTextColor(dc), rgb(dark.text));
  LOGBRUSH painted{};
  ASSERT_TRUE(GetObjectW(brush, sizeof painted, &painted));
  EXPECT_EQ(painted.lbColor, rgb(dark.window));
  // The processed list's colours.
  EXPECT_EQ(static_cast<COLORREF>(SendMessageW(w.JvListBox1, LVM_GETBKCOLOR, 0, 0)), rgb(dark.field));

  // The window's background as painted.
  ShowWindow(w.Form, SW_SHOWNORMAL);
  RedrawWindow(w.Form, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  UpdateWindow(w.Form);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  RECT client;
  GetClientRect(w.Form, &client);
  EXPECT_EQ(GetPixel(dc, client.right - 3, 3), rgb(dark.window));
  ReleaseDC(w.Form, dc);

  second.Menu(kTheme0Item + 2);  // the theme in force relaunches as well
  EXPECT_EQ(second.steps, (std::vector<std::string>{"release", "start", "end"}));
}

// ---- The access-control switch on a registry key of the test's own ----

class AccessSwitchTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    key_ = "Software\\TamberloWinshellTest\\" + std::to_string(GetCurrentProcessId()) + "\\FileSystem";
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, Wide(key_).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegCloseKey(key);
    store_ = std::make_unique<lastaccess::RegistryStore>(key_, false);
  }
  void TearDown() override {
    ShellTest::TearDown();
    // A key made read-only by a test is made writable again (its owner
    // may change its access list), then removed with its parent.
    std::wstring path = L"CURRENT_USER\\" + Wide(key_);
    SetNamedSecurityInfoW(path.data(), SE_REGISTRY_KEY,
                          DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                          nullptr);
    RegDeleteTreeW(HKEY_CURRENT_USER,
                   Wide("Software\\TamberloWinshellTest\\" + std::to_string(GetCurrentProcessId())).c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\TamberloWinshellTest");  // when no other test's key is left
  }
  void SetValue(DWORD value) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, Wide(key_).c_str(), L"NtfsDisableLastAccessUpdate", REG_DWORD, &value,
                              sizeof value),
              ERROR_SUCCESS);
  }
  DWORD Value() const {
    DWORD value = 0, size = sizeof value;
    RegGetValueW(HKEY_CURRENT_USER, Wide(key_).c_str(), L"NtfsDisableLastAccessUpdate", RRF_RT_REG_DWORD, nullptr,
                 &value, &size);
    return value;
  }

  std::string key_;
  std::unique_ptr<lastaccess::RegistryStore> store_;
};

// Button5 over a blocked value: 0x80000001 written, the question asked; Yes
// closes the window and, after the close sequence's restart question, asks
// the (fake) restarter; No writes the start value back and says so.
TEST_F(AccessSwitchTest, SwitchWritesTheKeyAndRestartsOnYes) {
  struct Case {
    bool yes;
    DWORD after;
    int reboots;
  };
  for (const Case c : {Case{true, 0x80000001u, 1}, Case{false, 0x80000000u, 0}}) {
    SCOPED_TRACE(c.yes ? "Yes" : "No");
    fs::remove(Ini());
    SetValue(0x80000000u);
    Program program(folder_.Path(), *store_);
    ASSERT_TRUE(program.created);
    TFrmTmbrl& w = program.window;
    EXPECT_EQ(Narrow(TextOf(w.Button5)), texts::kBlockedCaption.For(0));
    program.dialogs.answers = {c.yes, true};  // the switch's question, then the restart question
    SendMessageW(w.Button5, BM_CLICK, 0, 0);
    EXPECT_EQ(Value(), c.after);
    ASSERT_FALSE(program.dialogs.confirmations.empty());
    EXPECT_EQ(program.dialogs.confirmations.front(), texts::kSwitchQuestion.For(0));
    EXPECT_EQ(program.restarter.reboots, c.reboots);
    if (c.yes) {
      EXPECT_FALSE(IsWindow(w.Form)) << "a confirmed switch ends the tool";
      EXPECT_EQ(program.dialogs.confirmations.size(), 2u);  // the restart question
      EXPECT_EQ(Stored("ChkBx1"), "0");
    } else {
      EXPECT_TRUE(IsWindow(w.Form));
      EXPECT_EQ(program.dialogs.messages, std::vector<std::string>{std::string(texts::kUndoNotice.For(0))});
      EXPECT_EQ(Narrow(TextOf(w.Button5)), texts::kBlockedCaption.For(0));
    }
  }
}

// A ready value gives the ready look at start-up; ticking the access-date
// box tells the class and shows the note.
TEST_F(AccessSwitchTest, ReadyValueGivesTheReadyLook) {
  SetValue(0x80000001u);
  Program program(folder_.Path(), *store_);
  ASSERT_TRUE(program.created);
  TFrmTmbrl& w = program.window;
  EXPECT_EQ(Narrow(TextOf(w.Button5)), texts::kReadyCaption.For(0));
  EXPECT_TRUE(IsWindowEnabled(w.JvCheckBox1));
  SendMessageW(w.CheckBox1, BM_CLICK, 0, 0);
  EXPECT_TRUE(Checked(w.CheckBox1));
  EXPECT_EQ(program.dialogs.messages, std::vector<std::string>{std::string(texts::kReadyMessage.For(0))});
  EXPECT_EQ(Narrow(w.StatusPanelText(1)), texts::kAccessNote.For(0));
  EXPECT_TRUE(IsWindowEnabled(w.DateTimePicker1));
}

// A user who may not write the key (no administrator): the switch says the
// setting could not be written, asks nothing, promises and offers no
// restart, and the window stays open with its caption.
TEST_F(AccessSwitchTest, RefusedWriteIsToldAndOffersNoRestart) {
  SetValue(0x80000000u);
  // Everyone may read the key, no one may write it.
  EXPLICIT_ACCESSW read{};
  wchar_t everyone[] = L"EVERYONE";
  BuildExplicitAccessWithNameW(&read, everyone, KEY_READ, SET_ACCESS, NO_INHERITANCE);
  PACL acl = nullptr;
  ASSERT_EQ(SetEntriesInAclW(1, &read, nullptr, &acl), ERROR_SUCCESS);
  std::wstring path = L"CURRENT_USER\\" + Wide(key_);
  ASSERT_EQ(SetNamedSecurityInfoW(path.data(), SE_REGISTRY_KEY,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  acl, nullptr),
            ERROR_SUCCESS);
  LocalFree(acl);
  HKEY probe = nullptr;
  const LONG opened = RegOpenKeyExW(HKEY_CURRENT_USER, Wide(key_).c_str(), 0, KEY_SET_VALUE, &probe);
  if (opened == ERROR_SUCCESS) {
    RegCloseKey(probe);
    GTEST_SKIP() << "this system lets the key be written despite its access list";
  }
  EXPECT_EQ(opened, ERROR_ACCESS_DENIED);

  Program program(folder_.Path(), *store_);
  ASSERT_TRUE(program.created);
  TFrmTmbrl& w = program.window;
  SendMessageW(w.Button5, BM_CLICK, 0, 0);
  EXPECT_EQ(program.dialogs.messages, std::vector<std::string>{std::string(texts::kSwitchNotWritten.For(0))});
  EXPECT_TRUE(program.dialogs.confirmations.empty()) << "a restart was offered";
  EXPECT_TRUE(IsWindow(w.Form));
  EXPECT_EQ(Value(), 0x80000000u);
  EXPECT_FALSE(w.LastAccess.PCShutDownFlg);
  program.Close();
  EXPECT_TRUE(program.dialogs.confirmations.empty()) << "a restart was offered at close";
  EXPECT_EQ(program.restarter.reboots, 0);
}

}  // namespace
}  // namespace tamberlo::winwindow
