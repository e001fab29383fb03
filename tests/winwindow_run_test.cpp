// Tests of the window on Windows, run under wine with an X display.
//
// The run side of the main window: Tree Copy through the real application
// layer on a real file system, driven through the window's own messages
// (BM_CLICK, WM_COMMAND, WM_CLOSE) and read back through the controls
// (LVM_GETITEMCOUNT, LVM_GETITEMTEXTW, SB_GETTEXTW, GetWindowTextW).
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/last_run.h"
#include "app/long_name_list.h"
#include "app/problem_reason.h"
#include "app/results.h"
#include "app/texts.h"
#include "lastaccess/last_access_setting.h"
#include "winwindow/OK_Close.h"
#include "winwindow/Tmbrl.h"
#include "winwindow/dialogs.h"
#include "winwindow/run_panel.h"
#include "winwindow/wide.h"

namespace tamberlo::winwindow {
namespace {

namespace fs = std::filesystem;

// Every box the run side shows, answered by the test.
class ScriptedDialogs : public Win32Dialogs {
 public:
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  bool Confirm(std::string_view text) override {
    questions.emplace_back(text);
    return true;
  }
  void ShowError(std::string_view text) override { errors.emplace_back(text); }
  std::optional<std::string> AskSaveFile(const app::SaveRequest& request) override {
    saveRequests.push_back(request);
    return saveAnswer;
  }
  std::optional<std::string> ChooseFolder(std::string_view, std::string_view) override { return std::nullopt; }

  std::vector<std::string> messages, questions, errors;
  std::vector<app::SaveRequest> saveRequests;
  std::optional<std::string> saveAnswer;
};

std::wstring TextOf(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}
bool Shown(HWND control) { return (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0; }
int RowCount(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }
std::wstring RowText(HWND list, int row) {
  wchar_t buffer[1024] = {};
  LVITEMW item{};
  item.iSubItem = 0;
  item.pszText = buffer;
  item.cchTextMax = 1024;
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return buffer;
}
std::wstring PanelText(HWND bar, int panel) {
  wchar_t buffer[512] = {};
  SendMessageW(bar, SB_GETTEXTW, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(buffer));
  return buffer;
}
void Click(HWND control) { SendMessageW(control, BM_CLICK, 0, 0); }
void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}
std::string Utf8(const std::wstring& text) { return Narrow(text); }

void WriteFile(const fs::path& path, std::size_t bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << std::string(bytes, static_cast<char>('a' + bytes % 26));
}
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder of the test's own under the temporary folder.
class TempFolder {
 public:
  TempFolder() {
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    static int serial = 0;
    path_ = fs::path(base) / (L"tmbrl-run-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++serial));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// The real main window (made by its Create), its end-confirmation dialog
// and its run side, shown (so that the list view paints).
class WinRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<TFrmTmbrl>(dialogs_, store_);
    ASSERT_TRUE(window_->Create(GetModuleHandleW(nullptr)));
    window_->quitOnClose = false;
    abortDialog_ = std::make_unique<TOKRightDlg>(window_->Form);
    window_->SetAbortDialog(abortDialog_.get());
    panel_ = window_->Panel();
    ASSERT_NE(panel_, nullptr);
    Click(window_->RadioItems[0]);
    ShowWindow(window_->Form, SW_SHOWNOACTIVATE);
    Pump();
  }

  void TearDown() override {
    abortDialog_.reset();
    window_.reset();
    Pump();
  }

  // The folders and the date condition every file of today meets: modified
  // on or after 2000-01-01.
  void SetFolders(const fs::path& source, const fs::path& destination) {
    SetWindowTextW(window_->ComboBox1, source.wstring().c_str());
    SetWindowTextW(window_->ComboBox2, destination.wstring().c_str());
    SYSTEMTIME day{};
    day.wYear = 2000;
    day.wMonth = 1;
    day.wDay = 1;
    SendMessageW(window_->DateTimePicker2, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&day));
    if (SendMessageW(window_->CheckBox2, BM_GETCHECK, 0, 0) != BST_CHECKED) Click(window_->CheckBox2);
  }
  std::vector<std::wstring> Rows() {
    std::vector<std::wstring> rows;
    for (int i = 0; i < RowCount(window_->JvListBox1); ++i) rows.push_back(RowText(window_->JvListBox1, i));
    return rows;
  }

  ScriptedDialogs dialogs_;
  lastaccess::UnavailableStore store_;
  std::unique_ptr<TFrmTmbrl> window_;
  RunPanel* panel_ = nullptr;
  std::unique_ptr<TOKRightDlg> abortDialog_;
};

// A small tree: three folders, a Japanese name, known sizes.
struct Tree {
  std::vector<fs::path> files;  // relative
  std::int64_t bytes = 0;
};
Tree MakeTree(const fs::path& root, int perFolder) {
  Tree tree;
  const wchar_t* folders[] = {L"", L"sub", L"sub\\深い"};
  for (const wchar_t* folder : folders) {
    for (int i = 0; i < perFolder; ++i) {
      const fs::path relative = fs::path(folder) / (i == 0 ? std::wstring(L"日本語の名前.txt") : L"f" + std::to_wstring(i) + L".dat");
      const std::size_t size = i < 4 ? 70000u * static_cast<std::size_t>(i + 1) : 100u;
      WriteFile(root / relative, size);
      tree.files.push_back(relative);
      tree.bytes += static_cast<std::int64_t>(size);
    }
  }
  return tree;
}

TEST_F(WinRunTest, CapacityCheckAndCopyListEveryFileThroughTheRealWalk) {
  struct Case {
    bool capacityCheck;
    const char* report;
  } cases[] = {{true, "チェックが完了しました"}, {false, "コピー処理が完了しました"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacityCheck ? "capacity check" : "copy");
    TempFolder temp;
    const fs::path source = temp.Path() / L"src", destination = temp.Path() / L"dst";
    const Tree tree = MakeTree(source, 4);
    fs::create_directories(destination);
    SetFolders(source, destination);
    const bool checked = SendMessageW(window_->JvCheckBox1, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (checked != c.capacityCheck) Click(window_->JvCheckBox1);
    dialogs_.messages.clear();
    SetWindowTextW(window_->JvStatusBar1, L"");
    SendMessageW(window_->JvStatusBar1, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L""));

    Click(window_->Button1);

    EXPECT_EQ(dialogs_.messages, std::vector<std::string>{c.report});
    // Every selected file is a row of the owner-data list, by its source path.
    std::set<std::wstring> expected;
    for (const fs::path& f : tree.files) expected.insert((source / f).wstring());
    const std::vector<std::wstring> rows = Rows();
    ASSERT_EQ(rows.size(), tree.files.size());
    EXPECT_EQ(std::set<std::wstring>(rows.begin(), rows.end()), expected);
    EXPECT_EQ(PanelText(window_->JvStatusBar1, 0),
              Wide(*app::StatusFigures(tree.files.size(), tree.bytes, '.')));
    EXPECT_EQ(TextOf(window_->Form), L"Tamberlo");
    EXPECT_EQ(window_->TotalSizeNum, tree.bytes);
    // Idle again: Tree Copy and Close enabled, Stop hidden.
    EXPECT_TRUE(IsWindowEnabled(window_->Button1));
    EXPECT_TRUE(IsWindowEnabled(window_->BitBtn1));
    EXPECT_FALSE(Shown(window_->Button6));
    EXPECT_FALSE(panel_->Running());
    for (const fs::path& f : tree.files) {
      if (c.capacityCheck) {
        EXPECT_FALSE(fs::exists(destination / f)) << f;
      } else {
        EXPECT_EQ(ReadFile(destination / f), ReadFile(source / f)) << f;
      }
    }
    if (c.capacityCheck) {
      EXPECT_TRUE(fs::is_empty(destination));
    }
  }
}

TEST_F(WinRunTest, FolderCheckFailureShowsItsMessageAndLeavesStopDisabled) {
  SetWindowTextW(window_->ComboBox1, L"");
  SetWindowTextW(window_->ComboBox2, L"");
  Click(window_->Button1);
  EXPECT_EQ(dialogs_.messages, std::vector<std::string>{"転送フォルダーを設定してください"});
  EXPECT_TRUE(Shown(window_->Button6));
  EXPECT_FALSE(IsWindowEnabled(window_->Button6));
  EXPECT_TRUE(IsWindowEnabled(window_->Button1));
}

// Stop: Button6 shows the end-confirmation dialog without making it modal
// and lets messages run; its OK raises the run's stop.
struct StopScript {
  WinRunTest* test = nullptr;
  HWND button6 = nullptr;
  TOKRightDlg* dialog = nullptr;
  bool insideButton6 = false;
  bool clickedStop = false;
  bool answered = false;
};
StopScript stopScript;

void CALLBACK StopTimer(HWND, UINT, UINT_PTR id, DWORD) {
  StopScript& s = stopScript;
  if (!s.clickedStop) {
    if (!IsWindowEnabled(s.button6) || !Shown(s.button6)) return;  // the walk has not begun
    s.clickedStop = true;
    s.insideButton6 = true;
    Click(s.button6);
    s.insideButton6 = false;
    return;
  }
  // Only while Button6's handler lets messages run.
  if (s.answered || !s.insideButton6) return;
  s.answered = true;
  KillTimer(nullptr, id);
  HWND dialog = s.dialog->Handle();
  if (dialog) {
    EXPECT_TRUE(IsWindowVisible(dialog));
    HWND ok = GetDlgItem(dialog, IDOK);
    ASSERT_NE(ok, nullptr);
    Click(ok);
  } else {
    s.dialog->OKBtnClick();  // the dialog's body is not there yet
  }
}

TEST_F(WinRunTest, StopThroughTheAbortDialogEndsTheRunAsAborted) {
  TempFolder temp;
  const fs::path source = temp.Path() / L"src", destination = temp.Path() / L"dst";
  const Tree tree = MakeTree(source, 60);
  fs::create_directories(destination);
  SetFolders(source, destination);
  Click(window_->JvCheckBox1);  // capacity check
  panel_->SetWalkPumpInterval(0);
  stopScript = StopScript{this, window_->Button6, abortDialog_.get()};
  const UINT_PTR timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &StopTimer);
  Click(window_->Button1);
  KillTimer(nullptr, timer);

  EXPECT_TRUE(stopScript.clickedStop);
  EXPECT_TRUE(stopScript.answered);
  EXPECT_EQ(dialogs_.messages, std::vector<std::string>{"チェックを中断しました"});
  EXPECT_LT(RowCount(window_->JvListBox1), static_cast<int>(tree.files.size()));
  EXPECT_TRUE(window_->AbortFlag.Raised());
  EXPECT_TRUE(IsWindowEnabled(window_->BitBtn1));
  EXPECT_FALSE(Shown(window_->Button6));
}

// A relaunch's StopRunThen and closing during a run: the walk stops, and
// what waited runs once the run has finished.
struct CloseScript {
  HWND form = nullptr;
  std::function<void()> during;
  bool done = false;
};
CloseScript closeScript;

void CALLBACK CloseTimer(HWND, UINT, UINT_PTR id, DWORD) {
  if (closeScript.done) return;
  closeScript.done = true;
  KillTimer(nullptr, id);
  closeScript.during();
}

TEST_F(WinRunTest, ClosingDuringARunStopsItAndClosesAfterIt) {
  TempFolder temp;
  const fs::path source = temp.Path() / L"src", destination = temp.Path() / L"dst";
  const Tree tree = MakeTree(source, 60);
  fs::create_directories(destination);
  SetFolders(source, destination);
  Click(window_->JvCheckBox1);
  panel_->SetWalkPumpInterval(0);
  bool thenRan = false, runningWhenThen = true;
  struct Case {
    const char* name;
    std::function<void()> during;
    std::vector<std::string> reports;
  } cases[] = {
      {"StopRunThen", [&] {
         panel_->StopRunThen([&] {
           thenRan = true;
           runningWhenThen = panel_->Running();
         });
       },
       {"チェックを中断しました"}},
      {"WM_CLOSE", [this] { SendMessageW(window_->Form, WM_CLOSE, 0, 0); }, {"チェックを中断しました"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_.messages.clear();
    closeScript = CloseScript{window_->Form, c.during};
    const UINT_PTR timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &CloseTimer);
    Click(window_->Button1);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(closeScript.done);
    EXPECT_EQ(dialogs_.messages, c.reports);
    EXPECT_LT(RowCount(window_->JvListBox1), static_cast<int>(tree.files.size()));
    EXPECT_FALSE(panel_->Running());
  }
  EXPECT_TRUE(thenRan);
  EXPECT_FALSE(runningWhenThen);
  // The close asked for during the last run came again after it.
  Pump();
  EXPECT_EQ(window_->Form, nullptr);
}

TEST_F(WinRunTest, LongNameListAfterAProblemRunIsShownAndSaved) {
  TempFolder temp;
  const fs::path source = temp.Path() / L"src", destination = temp.Path() / L"dst";
  // A destination path longer than 253 legacy bytes: the long-path line.
  const std::wstring longName = std::wstring(230, L'n') + L".txt";
  WriteFile(source / longName, 10);
  WriteFile(source / L"short.txt", 10);
  fs::create_directories(destination);
  SetFolders(source, destination);

  Click(window_->Button1);

  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0],
            "コピー処理が完了しました\r\nコピーできなかったファイルあるいは\r\n長いファイル名のリストがあります");
  const std::wstring memo = TextOf(window_->Memo1);
  EXPECT_EQ(memo.rfind(L"【C】", 0), 0u) << Utf8(memo);
  EXPECT_NE(memo.find(longName), std::wstring::npos);
  EXPECT_FALSE(Shown(window_->Memo1));

  // Button3 switches to the long-name list view and back.
  Click(window_->Button3);
  EXPECT_TRUE(Shown(window_->Memo1));
  EXPECT_TRUE(Shown(window_->Button4));
  EXPECT_EQ(TextOf(window_->Button3), L"List Viewにもどる");
  // The caret on the line: its reason in the second panel.
  SendMessageW(window_->Memo1, EM_SETSEL, 0, 0);
  SendMessageW(window_->Memo1, WM_KEYUP, VK_HOME, 0);
  EXPECT_EQ(PanelText(window_->JvStatusBar1, 1), Wide(app::ProblemReason(Utf8(memo), 0, 0)));
  EXPECT_NE(PanelText(window_->JvStatusBar1, 1), L"");

  // Save: the dialog starts in the destination field's folder; the file
  // holds the memo's text as the one long-name list form has it.
  const fs::path saved = temp.Path() / L"problems.txt";
  dialogs_.saveAnswer = Utf8(saved.wstring());
  Click(window_->Button4);
  ASSERT_EQ(dialogs_.saveRequests.size(), 1u);
  EXPECT_EQ(dialogs_.saveRequests[0].startFolder, Utf8(destination.wstring()));
  EXPECT_EQ(dialogs_.saveRequests[0].defaultSuffix, "txt");
  EXPECT_EQ(dialogs_.saveRequests[0].filter, "Txtファイル(*.txt)");
  std::string lines = Utf8(memo);
  for (std::size_t at; (at = lines.find("\r\n")) != std::string::npos;) lines.erase(at, 1);
  EXPECT_EQ(ReadFile(saved), app::EncodeLongNameList(lines));
  EXPECT_TRUE(dialogs_.errors.empty());
  // An edit in the memo is saved as edited.
  SetWindowTextW(window_->Memo1, L"edited line");
  Click(window_->Button4);
  EXPECT_EQ(ReadFile(saved), app::EncodeLongNameList(std::string_view("edited line")));

  Click(window_->Button3);
  EXPECT_FALSE(Shown(window_->Memo1));
  EXPECT_FALSE(Shown(window_->Button4));
  EXPECT_EQ(TextOf(window_->Button3), L"長いファイル名のリスト");

  // A new run starts in the processed list view with the memo emptied.
  Click(window_->Button3);
  fs::remove(source / longName);
  dialogs_.messages.clear();
  Click(window_->Button1);
  EXPECT_EQ(dialogs_.messages, std::vector<std::string>{"コピー処理が完了しました"});
  EXPECT_FALSE(Shown(window_->Memo1));
  EXPECT_EQ(TextOf(window_->Button3), L"長いファイル名のリスト");
  EXPECT_EQ(TextOf(window_->Memo1), L"");
}

TEST_F(WinRunTest, NotesAlternateWithAnEmptyListAndAMissingFileIsReported) {
  TempFolder temp;
  window_->MyAppDataPath = Utf8(temp.Path().wstring());
  std::ofstream(temp.Path() / L"$TmbrlMemo.txt", std::ios::binary) << "\xEF\xBB\xBF" "一行目\r\nsecond\r\nthird\r\n";
  Click(window_->Button2);
  EXPECT_EQ(Rows(), (std::vector<std::wstring>{L"一行目", L"second", L"third"}));
  Click(window_->Button2);
  EXPECT_EQ(RowCount(window_->JvListBox1), 0);
  Click(window_->Button2);
  EXPECT_EQ(RowCount(window_->JvListBox1), 3);
  EXPECT_EQ(window_->ClickCount, 3);
  // English: no file of its own; reported, and the count stays.
  window_->LangNum = 1;
  Click(window_->Button2);  // (empties the list)
  Click(window_->Button2);
  ASSERT_EQ(dialogs_.errors.size(), 1u);
  EXPECT_NE(dialogs_.errors[0].find("$TmbrlMemo_ENU.txt"), std::string::npos) << dialogs_.errors[0];
  EXPECT_EQ(window_->ClickCount, 4);
  EXPECT_EQ(RowCount(window_->JvListBox1), 0);
}

TEST_F(WinRunTest, SinceLastSetsTheModifiedBoxAndPickerToTheRecordedDay) {
  TempFolder temp;
  window_->MyAppDataPath = Utf8(temp.Path().wstring());
  const fs::path source = temp.Path() / L"src", destination = temp.Path() / L"dst";
  fs::create_directories(source);
  fs::create_directories(destination);
  SetWindowTextW(window_->ComboBox1, source.wstring().c_str());
  SetWindowTextW(window_->ComboBox2, destination.wstring().c_str());
  Click(window_->CheckBox1);  // ticked: the rule unticks it
  if (SendMessageW(window_->CheckBox2, BM_GETCHECK, 0, 0) == BST_CHECKED) Click(window_->CheckBox2);
  // No record yet: a message, nothing changes.
  panel_->SinceLastItemClick();
  EXPECT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_NE(SendMessageW(window_->CheckBox2, BM_GETCHECK, 0, 0), BST_CHECKED);

  const std::int64_t when = static_cast<std::int64_t>(std::time(nullptr)) - 3 * 86400;
  ASSERT_EQ(app::RecordSuccessfulRun((temp.Path() / app::kLastRunFile).string(), Utf8(source.wstring()),
                                     Utf8(destination.wstring()), when),
            0);
  panel_->SinceLastItemClick();
  EXPECT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(SendMessageW(window_->CheckBox2, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_NE(SendMessageW(window_->CheckBox1, BM_GETCHECK, 0, 0), BST_CHECKED);
  SYSTEMTIME picked{};
  SendMessageW(window_->DateTimePicker2, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&picked));
  const auto day = app::DayOfRun(when);
  ASSERT_TRUE(day);
  EXPECT_EQ(picked.wYear, day->year);
  EXPECT_EQ(picked.wMonth, day->month);
  EXPECT_EQ(picked.wDay, day->day);
}

TEST_F(WinRunTest, AuditItemSavesTheLastRunsSelection) {
  TempFolder temp;
  const fs::path source = temp.Path() / L"src", destination = temp.Path() / L"dst";
  const Tree tree = MakeTree(source, 2);
  fs::create_directories(destination);
  SetFolders(source, destination);
  Click(window_->JvCheckBox1);
  const fs::path saved = temp.Path() / L"audit.csv";
  dialogs_.saveAnswer = Utf8(saved.wstring());
  // The menu item as a user sees it when the menu opens.
  const auto auditOffered = [&] {
    SendMessageW(window_->Form, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(window_->Extras), 0);
    return (GetMenuState(window_->Extras, kAuditItem, MF_BYCOMMAND) & MF_GRAYED) == 0;
  };
  EXPECT_FALSE(auditOffered());
  panel_->AuditItemClick();  // no run yet: nothing to save
  EXPECT_TRUE(dialogs_.saveRequests.empty());
  Click(window_->Button1);
  EXPECT_TRUE(auditOffered());
  panel_->AuditItemClick();
  ASSERT_EQ(dialogs_.saveRequests.size(), 1u);
  EXPECT_EQ(dialogs_.saveRequests[0].defaultSuffix, "csv");
  const std::string csv = ReadFile(saved);
  for (const fs::path& f : tree.files) EXPECT_NE(csv.find(f.filename().string()), std::string::npos) << f;
}

// Extras: a capacity check with "weigh the free space" ticked reports in
// the second panel whether the selection fits; without it, nothing.
TEST_F(WinRunTest, FreeSpaceItemWeighsTheDestinationAfterACapacityCheck) {
  TempFolder temp;
  const fs::path source = temp.Path() / L"src", destination = temp.Path() / L"dst";
  MakeTree(source, 2);
  fs::create_directories(destination);
  SetFolders(source, destination);
  Click(window_->JvCheckBox1);
  for (const bool weigh : {false, true}) {
    SCOPED_TRACE(weigh ? "weighed" : "not weighed");
    CheckMenuItem(window_->Extras, kFreeSpaceItem, MF_BYCOMMAND | (weigh ? MF_CHECKED : MF_UNCHECKED));
    SendMessageW(window_->JvStatusBar1, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(L""));
    Click(window_->Button1);
    const std::wstring panel = PanelText(window_->JvStatusBar1, 1);
    if (weigh) {
      EXPECT_EQ(panel.rfind(L"空き ", 0), 0u) << Utf8(panel);
      EXPECT_NE(panel.find(L"収まります"), std::wstring::npos) << Utf8(panel);
    } else {
      EXPECT_EQ(panel, L"");
    }
  }
}

// Extras: with "skip files already there" a second copy writes nothing and
// its rows say so in their tips (asked as the list view asks).
TEST_F(WinRunTest, SkipSameItemMarksFilesAlreadyThere) {
  TempFolder temp;
  const fs::path source = temp.Path() / L"src", destination = temp.Path() / L"dst";
  const Tree tree = MakeTree(source, 2);
  fs::create_directories(destination);
  SetFolders(source, destination);
  CheckMenuItem(window_->Extras, kSkipSameItem, MF_BYCOMMAND | MF_CHECKED);
  auto tip = [this](int row) {
    wchar_t text[256] = {};
    NMLVGETINFOTIPW ask{};
    ask.hdr.hwndFrom = window_->JvListBox1;
    ask.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window_->JvListBox1));
    ask.hdr.code = LVN_GETINFOTIPW;
    ask.pszText = text;
    ask.cchTextMax = 256;
    ask.iItem = row;
    SendMessageW(window_->Form, WM_NOTIFY, ask.hdr.idFrom, reinterpret_cast<LPARAM>(&ask));
    return std::wstring(text);
  };
  for (const bool again : {false, true}) {
    SCOPED_TRACE(again ? "second copy" : "first copy");
    Click(window_->Button1);
    ASSERT_EQ(RowCount(window_->JvListBox1), static_cast<int>(tree.files.size()));
    for (int row = 0; row < RowCount(window_->JvListBox1); ++row) {
      EXPECT_EQ(tip(row), again ? Wide(app::texts::kAlreadyThere.For(0)) : L"") << row;
    }
  }
}

// ---- Measures (run by hand: --gtest_also_run_disabled_tests) ----

// TAMBERLO_BENCH_TREE: a source folder; a capacity check of it in the
// window, with the longest time the window went without its messages
// (TAMBERLO_BENCH_PUMP_MS: how often the walk lets them run).
TEST_F(WinRunTest, DISABLED_MeasureCapacityCheck) {
  const char* tree = std::getenv("TAMBERLO_BENCH_TREE");
  if (!tree) GTEST_SKIP() << "TAMBERLO_BENCH_TREE not set";
  TempFolder temp;
  SetFolders(fs::path(Wide(tree)), temp.Path());
  Click(window_->JvCheckBox1);
  if (const char* pump = std::getenv("TAMBERLO_BENCH_PUMP_MS")) panel_->SetWalkPumpInterval(std::atoi(pump));
  const auto start = std::chrono::steady_clock::now();
  Click(window_->Button1);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("capacity check: %d rows, %.2f s, longest pause %llu ms, panel 0 \"%s\"\n",
              RowCount(window_->JvListBox1), seconds, static_cast<unsigned long long>(panel_->LongestPause()),
              Utf8(PanelText(window_->JvStatusBar1, 0)).c_str());
}

// A million rows (the notes viewer's loading): loading, scrolling to the
// end and painting, and a row's text.
TEST_F(WinRunTest, DISABLED_MeasureMillionRows) {
  TempFolder temp;
  window_->MyAppDataPath = Utf8(temp.Path().wstring());
  {
    std::ofstream out(temp.Path() / L"$TmbrlMemo.txt", std::ios::binary);
    for (int i = 0; i < 1000000; ++i) out << "C:\\data\\folder" << i / 1000 << "\\file" << i << ".dat\r\n";
  }
  using clock = std::chrono::steady_clock;
  auto ms = [](clock::time_point since) {
    return std::chrono::duration<double, std::milli>(clock::now() - since).count();
  };
  auto t = clock::now();
  Click(window_->Button2);
  std::printf("load 1,000,000 rows: %.0f ms, rows %d\n", ms(t), RowCount(window_->JvListBox1));
  t = clock::now();
  SendMessageW(window_->JvListBox1, LVM_ENSUREVISIBLE, 999999, FALSE);
  RedrawWindow(window_->JvListBox1, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  std::printf("scroll to the end and paint: %.1f ms\n", ms(t));
  t = clock::now();
  for (int i = 0; i < 50; ++i) {
    SendMessageW(window_->JvListBox1, WM_VSCROLL, SB_PAGEDOWN, 0);
    SendMessageW(window_->JvListBox1, WM_VSCROLL, SB_TOP + (i % 2 ? SB_BOTTOM - SB_TOP : 0), 0);
    UpdateWindow(window_->JvListBox1);
  }
  std::printf("100 scrolls with paint: %.1f ms each\n", ms(t) / 100);
  t = clock::now();
  const std::wstring last = RowText(window_->JvListBox1, 999999);
  std::printf("row text: %.2f ms \"%s\"\n", ms(t), Utf8(last).c_str());
  EXPECT_EQ(last, L"C:\\data\\folder999\\file999999.dat");
}

}  // namespace
}  // namespace tamberlo::winwindow
