// Tests of the window on Windows, run under wine with an X display: the
// dialogs (message boxes, confirmation, save dialog, folder chooser, the
// abort dialog, the initial-value dialog, the histogram), each driven
// through its own messages from a second thread while the test's thread
// runs the dialog, and read back from the real windows.
#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>
#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/texts.h"
#include "lastaccess/last_access_setting.h"
#include "lastaccess/registry_store.h"
#include "winwindow/OK_Close.h"
#include "winwindow/Org_SWSet.h"
#include "winwindow/Tmbrl.h"
#include "winwindow/dialogs.h"
#include "winwindow/histogram_dialog.h"
#include "winwindow/wide.h"

namespace tamberlo::winwindow {
namespace {

namespace texts = app::texts;
namespace fs = std::filesystem;

std::wstring TextOf(HWND window) {
  if (!window) return L"<none>";
  wchar_t buffer[4096] = {};
  GetWindowTextW(window, buffer, 4096);
  return buffer;
}

// Gives the window class name, which the tests use to tell Static, Edit and "#32770" windows
// apart. Names past 255 characters are cut.
std::wstring ClassOf(HWND window) {
  wchar_t buffer[256] = {};
  GetClassNameW(window, buffer, 256);
  return buffer;
}

// Shorthands between the program's UTF-8 texts and the wide strings and paths of Win32: W picks
// the text of one language, and P and U8 convert paths both ways through Wide and Narrow.
std::wstring W(const app::Text& text, int langNum) { return Wide(text.For(langNum)); }
std::filesystem::path P(std::string_view utf8) { return std::filesystem::path(Wide(utf8)); }
std::string U8(const std::filesystem::path& path) { return Narrow(path.wstring()); }

// The visible top-level windows of |thread| that |match| accepts; waits up
// to ten seconds for the first.
HWND WaitForWindow(DWORD thread, const std::function<bool(HWND)>& match) {
  // Passed through the LPARAM, because EnumThreadWindows takes a plain function pointer and the
  // lambda below cannot capture.
  struct Search {
    const std::function<bool(HWND)>* match;
    HWND found = nullptr;
  };
  // 500 tries 20 ms apart give the ten seconds. Each try enumerates afresh, so a window that
  // appears late is still found.
  for (int i = 0; i < 500; ++i) {
    Search search{&match};
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM data) -> BOOL {
          auto* s = reinterpret_cast<Search*>(data);
          if (IsWindowVisible(window) && (*s->match)(window)) {
            s->found = window;
            // Returning FALSE stops the enumeration at the first match.
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return nullptr;
}

// Matches the exact caption, so a title with a suffix, such as the histogram's " - folder", must
// be given in full.
HWND WaitForTitle(DWORD thread, const std::wstring& title) {
  return WaitForWindow(thread, [&](HWND w) { return TextOf(w) == title; });
}

// A script run on a second thread while the test's thread shows a dialog;
// joined at the end of the scope.
class Script {
 public:
  // The UI thread's id is taken here, on the constructing thread, before the worker starts. That
  // thread then runs the dialog, and its windows are the only ones the script looks for.
  explicit Script(std::function<void(DWORD uiThread)> body)
      : thread_([body = std::move(body), ui = GetCurrentThreadId()] { body(ui); }) {}
  // Joining here lets each test read the variables the script wrote by reference. The block around
  // a script ends only after the dialog call has returned and the script has finished. If the
  // script never closes the dialog, the test's thread stays inside it and this join is never
  // reached.
  ~Script() { thread_.join(); }

 private:
  std::thread thread_;
};

// BM_CLICK is sent, not posted, so from the script's thread it blocks until the UI thread's loop
// has handled the click.
void Click(HWND button) { SendMessageW(button, BM_CLICK, 0, 0); }

// Lets the test's thread run its queue for a moment.
void Pump(int milliseconds = 100) {
  // The times are compared as a signed difference so the limit still works across the tick
  // counter's wrap. With end at 50 just after the wrap and GetTickCount at 4294967290, end minus
  // now is 56 and the loop goes on.
  const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
  MSG message;
  while (static_cast<int>(end - GetTickCount()) > 0) {
    // Drains everything queued before sleeping, so posted keys and thread timers are handled on
    // this thread as a modal loop would handle them.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // The short sleep keeps the loop from spinning while the queue is empty.
    Sleep(5);
  }
}

// Pumps until |done| holds or |milliseconds| have passed; whether it held.
template <typename Done>
bool PumpUntil(Done done, int milliseconds = 5000) {
  const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
  // The condition is checked before the first pump, so one already true returns at once. Otherwise
  // the loop pumps in 10 ms slices until the limit, which is 5000 ms by default.
  while (!done()) {
    if (static_cast<int>(end - GetTickCount()) <= 0) return false;
    Pump(10);
  }
  return true;
}

// ---- Message boxes and the confirmation.

// The box shows an icon: a visible static child holding one.
bool ShowsIcon(HWND box) {
  bool found = false;
  EnumChildWindows(
      box,
      [](HWND w, LPARAM data) -> BOOL {
        // A static counts only when its style type is SS_ICON and STM_GETICON returns a handle, so
        // an icon control left empty is not taken as an icon.
        if (ClassOf(w) == L"Static" && IsWindowVisible(w) &&
            (GetWindowLongPtrW(w, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && SendMessageW(w, STM_GETICON, 0, 0) != 0) {
          *reinterpret_cast<bool*>(data) = true;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// The id of the button drawn as the default one.
int DefaultButton(HWND box) {
  // Only the four buttons a box in these tests can have are checked. The first whose style's low
  // four bits equal BS_DEFPUSHBUTTON wins, and 0 means none is drawn as the default.
  for (int id : {IDOK, IDCANCEL, IDYES, IDNO}) {
    HWND button = GetDlgItem(box, id);
    if (button && (GetWindowLongPtrW(button, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON) return id;
  }
  return 0;
}

// Stands for pressing Escape instead of clicking. It cannot clash with the positive button ids.
constexpr int kEscape = -1;

struct BoxCase {
  enum Kind { kMessage, kConfirm, kError } kind;
  int langNum;
  // A reference, so each case names one of the shared texts instead of holding a copy.
  const app::Text& text;  // what the access switch, the close and the settings ask and tell
  int answer;             // the button clicked, or kEscape
  // The result the show call must return. It is true for the boxes that have only OK.
  bool expected;
};

TEST(Win32DialogsTest, BoxesShowTheirTitleTextAndButtonsAndReturnTheAnswer) {
  const BoxCase cases[] = {
      {BoxCase::kMessage, 0, texts::kBlockedMessage, IDOK, true},
      {BoxCase::kMessage, 1, texts::kUndoNotice, IDOK, true},
      {BoxCase::kError, 0, texts::kSwitchNotWritten, IDOK, true},
      {BoxCase::kError, 1, texts::kCannotCreate, IDOK, true},
      {BoxCase::kConfirm, 0, texts::kSwitchQuestion, IDYES, true},
      {BoxCase::kConfirm, 0, texts::kRestartQuestion, IDNO, false},
      {BoxCase::kConfirm, 1, texts::kRestartQuestion, IDYES, true},
      {BoxCase::kConfirm, 1, texts::kSwitchQuestion, IDNO, false},
      {BoxCase::kConfirm, 0, texts::kSwitchQuestion, kEscape, false},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " lang " << c.langNum << " answer " << c.answer);
    // A fresh dialogs object for each case, so no language or answering state carries over from
    // the case before.
    Win32Dialogs dialogs;
    dialogs.SetLangNum(c.langNum);
    const std::string text(c.text.For(c.langNum));
    // Confirmations carry the translated confirmation title, while messages and errors carry the
    // fixed program name. The script finds the box only by the title that the kind implies.
    const std::wstring title = c.kind == BoxCase::kConfirm ? W(texts::kConfirmTitle, c.langNum) : L"Tmbrl";
    std::wstring seenText, yes, no, ok;
    bool hasIcon = false;
    int defaultId = 0;
    bool found = false, escapeIgnored = false;
    bool answer = false;
    {
      Script script([&](DWORD ui) {
        HWND box = WaitForTitle(ui, title);
        if (!box) return;
        found = true;
        // The child with this id holds the box's message, and its text is compared with the text
        // passed in.
        seenText = TextOf(GetDlgItem(box, 0xFFFF));
        // Absent buttons read as empty, so the checks below can tell a Yes/No box from an OK box.
        yes = GetDlgItem(box, IDYES) ? TextOf(GetDlgItem(box, IDYES)) : L"";
        no = GetDlgItem(box, IDNO) ? TextOf(GetDlgItem(box, IDNO)) : L"";
        ok = GetDlgItem(box, IDOK) ? TextOf(GetDlgItem(box, IDOK)) : L"";
        hasIcon = ShowsIcon(box);
        defaultId = DefaultButton(box);
        if (c.answer == kEscape) {
          // Escape is posted to the No button's queue, as a real key would arrive, and the box
          // then has half a second to close.
          PostMessageW(GetDlgItem(box, IDNO), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
          Sleep(500);
          escapeIgnored = IsWindow(box) && IsWindowVisible(box);
          // When Escape is ignored, No is clicked so the dialog call returns and the script can be
          // joined. The failure is then reported through escapeIgnored instead of as a hang.
          if (escapeIgnored) Click(GetDlgItem(box, IDNO));
        } else {
          Click(GetDlgItem(box, c.answer));
        }
      });
      switch (c.kind) {
        case BoxCase::kMessage:
          dialogs.ShowMessage(text);
          // ShowMessage and ShowError return nothing, so answer is set here to let the shared
          // check against expected hold for them.
          answer = true;
          break;
        case BoxCase::kError:
          dialogs.ShowError(text);
          answer = true;
          break;
        case BoxCase::kConfirm: answer = dialogs.Confirm(text); break;
      }
    }
    ASSERT_TRUE(found) << "no box titled " << Narrow(title);
    EXPECT_EQ(Wide(text), seenText);
    EXPECT_EQ(c.expected, answer);
    EXPECT_FALSE(escapeIgnored) << "Escape left the box up";
    // A confirmation must show translated Yes and No, no OK, an icon, and No as the default
    // button, so Enter alone declines.
    if (c.kind == BoxCase::kConfirm) {
      EXPECT_EQ(W(texts::kYes, c.langNum), yes);
      EXPECT_EQ(W(texts::kNo, c.langNum), no);
      EXPECT_EQ(L"", ok);
      EXPECT_TRUE(hasIcon);
      EXPECT_EQ(IDNO, defaultId) << "No is preselected";
    } else {
      EXPECT_EQ(L"OK", ok);
      EXPECT_EQ(L"", yes);
      EXPECT_EQ(c.kind == BoxCase::kError, hasIcon) << "an error has the stop icon, a message none";
    }
  }
}

TEST(Win32DialogsTest, AnsweringByDefaultClosesTheBoxUpAndAnswersLaterOnesAtOnce) {
  // Static, because the timer callback is a captureless lambda (it must convert to a TIMERPROC)
  // and can reach the dialogs only through this pointer.
  static Win32Dialogs* answering = nullptr;
  Win32Dialogs dialogs;
  answering = &dialogs;
  // The session ends while the confirmation is up: a timer of the box's
  // own loop says so.
  const UINT_PTR timer = SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
    // The timer is killed first so it fires only once, however long the box stays up.
    KillTimer(nullptr, id);
    answering->AnswerByDefault();
  });
  // With a null window the timer belongs to the thread. Its messages come through this thread's
  // queue and so are dispatched by the confirmation's own loop while Confirm blocks.
  ASSERT_NE(0u, timer);
  // After 300 ms the timer fires inside the box's loop. The box then closes as a refusal, so
  // Confirm returns false.
  EXPECT_FALSE(dialogs.Confirm("Restart?"));
  EXPECT_TRUE(dialogs.AnsweringByDefault());
  // No script runs here. Had any of these calls shown a window, nothing would close it and the
  // test would hang, so returning at all shows each answered at once with its negative answer.
  EXPECT_FALSE(dialogs.Confirm("again?"));
  dialogs.ShowMessage("not shown");
  EXPECT_FALSE(dialogs.AskSaveFile(app::SaveRequest{}).has_value());
  EXPECT_FALSE(dialogs.ChooseFolder("t", "").has_value());
  // Cleared so the static pointer does not outlive the local dialogs object.
  answering = nullptr;
}

// ---- The save dialog.

TEST(Win32DialogsTest, SaveFilterBecomesWin32Pairs) {
  using namespace std::string_literals;
  struct {
    std::string filter;
    // The expected pairs use the s suffix so the embedded nulls stay inside the wide string
    // instead of ending the literal.
    std::wstring pairs;
  } cases[] = {
      {"Txtファイル(*.txt)", L"Txtファイル(*.txt)\0*.txt\0\0"s},
      {"TxtFile(*.txt)", L"TxtFile(*.txt)\0*.txt\0\0"s},
      {"Texts (*.txt *.log);;All (*)", L"Texts (*.txt *.log)\0*.txt;*.log\0All (*)\0*\0\0"s},
      {"*.csv", L"*.csv\0*.csv\0\0"s},
  };
  // In the third case, each ";;" section becomes a label and its pattern, with the spaces between
  // patterns turned into ';'. Each part ends with a null and the whole list with a second one. A
  // bare pattern such as "*.csv" serves as its own label.
  for (const auto& c : cases) EXPECT_EQ(c.pairs, SaveFilterPairs(c.filter)) << c.filter;
}

fs::path FreshFolder(const std::string& name) {
  wchar_t temp[MAX_PATH];
  // The temp folder's path, which fits within MAX_PATH.
  GetTempPathW(MAX_PATH, temp);
  fs::path folder = fs::path(temp) / P(name);
  std::error_code ignored;
  // Removes whatever an earlier run left. The error code keeps a missing folder from throwing, but
  // create_directories still throws if the folder cannot be made.
  fs::remove_all(folder, ignored);
  fs::create_directories(folder);
  return folder;
}

// The file name field of a system file dialog: the edit of the name box
// (within a combo box on the explorer-style dialog), else the first edit.
HWND FileNameField(HWND dialog) {
  // named is the edit the ids point to. first is the fallback when the dialog's layout has none of
  // them.
  struct Found {
    HWND named = nullptr, first = nullptr;
  } found;
  EnumChildWindows(
      dialog,
      [](HWND w, LPARAM data) -> BOOL {
        auto* f = reinterpret_cast<Found*>(data);
        // Hidden edits are skipped, so only a field a user could type into is chosen.
        if (ClassOf(w) != L"Edit" || !IsWindowVisible(w)) return TRUE;
        if (!f->first) f->first = w;
        const int id = GetDlgCtrlID(w), parent = GetDlgCtrlID(GetParent(w));
        // The name field is recognised either by its own id or by the id of the combo box that
        // holds it.
        if (id == 0x47c || id == 0x480 || parent == 0x47c) {
          f->named = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found.named ? found.named : found.first;
}

TEST(Win32DialogsTest, SaveDialogAddsTheSuffixAndStartsInTheFolder) {
  const fs::path folder = FreshFolder("tamberlo 保存");
  std::wstring typedInto;
  std::optional<std::string> chosen;
  {
    Script script([&](DWORD ui) {
      // The system dialogs use the dialog class "#32770", and the first visible one on the UI
      // thread is taken.
      HWND dialog = WaitForWindow(ui, [](HWND w) { return ClassOf(w) == L"#32770"; });
      if (!dialog) return;
      // Gives the dialog time to build its controls before the name field is looked for.
      Sleep(300);
      HWND field = FileNameField(dialog);
      typedInto = ClassOf(field);
      // The name is set without a suffix, so the request's "txt" must add ".txt".
      SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"長い名前のリスト"));
      Click(GetDlgItem(dialog, IDOK));
    });
    Win32Dialogs dialogs;
    // The third field is the filter text of language 0. The folder given first is where the dialog
    // starts, and the chosen path must lie in it.
    chosen = dialogs.AskSaveFile(app::SaveRequest{U8(folder), "txt", std::string(texts::kSaveFilter.For(0))});
  }
  // Confirms that the field found was an edit and not some other child.
  EXPECT_EQ(L"Edit", typedInto);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(U8(folder / P("長い名前のリスト.txt")), *chosen);
}

// ---- The folder chooser.

TEST(Win32DialogsTest, ChooserReturnsAFolderBelowTheStartAndRefusesOneAbove) {
  const fs::path folder = FreshFolder("tamberlo chooser");
  fs::create_directories(folder / "inner");
  std::wstring title;
  bool stayedOpen = false;
  std::optional<std::string> chosen;
  {
    Script script([&](DWORD ui) {
      HWND dialog = WaitForWindow(ui, [](HWND w) { return ClassOf(w) == L"#32770"; });
      if (!dialog) return;
      Sleep(500);
      title = TextOf(dialog);
      HWND field = FileNameField(dialog);
      // A folder outside the start is refused: the dialog stays.
      const std::wstring outside = folder.parent_path().wstring();
      // The start folder's parent is typed as the name, and OK must leave the dialog up.
      SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(outside.c_str()));
      Click(GetDlgItem(dialog, IDOK));
      Sleep(300);
      // If the dialog closed on the refused folder, the script stops, and the test fails on
      // stayedOpen instead of waiting.
      stayedOpen = IsWindow(dialog) && IsWindowVisible(dialog);
      if (!stayedOpen) return;
      field = FileNameField(dialog);
      const std::wstring inner = (folder / "inner").wstring();
      SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(inner.c_str()));
      Click(GetDlgItem(dialog, IDOK));
    });
    Win32Dialogs dialogs;
    // The title text may hold several lines, and the dialog's caption shows only the last one.
    chosen = dialogs.ChooseFolder(texts::kBrowseSourceBelow.For(0), U8(folder));
  }
  const std::string fullTitle(texts::kBrowseSourceBelow.For(0));
  // rfind gives npos when there is no line break, and npos plus one wraps to 0, so a one-line
  // title is compared whole.
  EXPECT_EQ(Wide(fullTitle.substr(fullTitle.rfind('\n') + 1)), title) << "the title's last line";
  EXPECT_TRUE(stayedOpen) << "a folder above the start was taken";
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(U8(folder / "inner"), *chosen);
}

// ---- The abort dialog.

// A plain top-level window to own the dialogs.
class Owner {
 public:
  Owner(int left, int top, int width, int height) {
    // A STATIC-class window with the overlapped style serves as a visible owner without a window
    // procedure of the test's own.
    window_ = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, left, top, width, height,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  // Each case makes its own owner, so each dialog is shown over a fresh window.
  ~Owner() { DestroyWindow(window_); }
  HWND Handle() const { return window_; }

 private:
  HWND window_;
};

POINT Centre(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  // Integer halves of the screen rectangle. The tests allow one pixel of difference for the
  // rounding.
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST(AbortDialogTest, ShowsTheTextsOfItsLanguageCentredOverItsOwner) {
  for (int langNum : {0, 1}) {
    SCOPED_TRACE(langNum);
    Owner owner(100, 80, 640, 480);
    TOKRightDlg dialog(owner.Handle());
    dialog.SetLangNum(langNum);
    EXPECT_FALSE(dialog.Visible());
    // The pump lets the show and activation messages run before visibility and focus are read.
    dialog.ShowOver(owner.Handle());
    Pump(50);
    ASSERT_TRUE(dialog.Visible());
    EXPECT_EQ(W(texts::kOKRightTitle, langNum), TextOf(dialog.Handle()));
    EXPECT_EQ(W(texts::kOKRightMemo, langNum), TextOf(dialog.Memo1));
    EXPECT_EQ(L"OK", TextOf(dialog.OKBtn));
    EXPECT_EQ(W(texts::kOKRightCancel, langNum), TextOf(dialog.CancelBtn));
    EXPECT_EQ(owner.Handle(), GetWindow(dialog.Handle(), GW_OWNER));
    EXPECT_TRUE(GetWindowLongPtrW(dialog.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    const POINT a = Centre(dialog.Handle()), b = Centre(owner.Handle());
    EXPECT_LE(std::abs(a.x - b.x), 1);
    EXPECT_LE(std::abs(a.y - b.y), 1);
    // The tab order: OK, Cancel, the memo.
    EXPECT_EQ(dialog.CancelBtn, GetNextDlgTabItem(dialog.Handle(), dialog.OKBtn, FALSE));
    EXPECT_EQ(dialog.Memo1, GetNextDlgTabItem(dialog.Handle(), dialog.CancelBtn, FALSE));
    EXPECT_EQ(dialog.OKBtn, GetFocus()) << "OK has the focus";
  }
}

TEST(AbortDialogTest, OkStopsTheRunCancelEscapeAndTheCloseBoxDoNot) {
  enum How { kOk, kCancel, kEscape, kEnter, kCloseBox };
  struct {
    How how;
    bool stops;
  } cases[] = {{kOk, true}, {kCancel, false}, {kEscape, false}, {kEnter, true}, {kCloseBox, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    Owner owner(100, 80, 640, 480);
    TOKRightDlg dialog(owner.Handle());
    int stops = 0;
    // Counting the calls catches a second call as well as a missing one.
    dialog.onAbortConfirmed = [&] { ++stops; };
    dialog.ShowOver(owner.Handle());
    Pump(50);
    switch (c.how) {
      case kOk: Click(dialog.OKBtn); break;
      case kCancel: Click(dialog.CancelBtn); break;
      // Keys go through the thread's own queue, as a user's do.
      case kEscape:
        SetFocus(dialog.Memo1);
        PostMessageW(dialog.Memo1, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        break;
      case kEnter:  // OK has the focus when the dialog shows (once the activation has arrived)
        EXPECT_TRUE(PumpUntil([&] { return GetFocus() == dialog.OKBtn; }));
        PostMessageW(dialog.OKBtn, WM_KEYDOWN, VK_RETURN, 0x001C0001);
        break;
      // SC_CLOSE stands for a click on the close box.
      case kCloseBox: PostMessageW(dialog.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); break;
    }
    // A loaded machine may take a while to deliver the keys.
    EXPECT_TRUE(PumpUntil([&] { return !dialog.Visible(); }));
    // A short pump after hiding lets any message still queued run before the count is read.
    Pump(50);
    EXPECT_EQ(c.stops ? 1 : 0, stops);
  }
}

// ---- The initial-value dialog.

class FakeStore : public lastaccess::ILastAccessStore {
 public:
  // Reports the same fixed value on every read.
  lastaccess::ReadOutcome Read() override { return {lastaccess::ReadOutcome::kValue, 0x80000003, {}}; }
  lastaccess::WriteOutcome Write(std::uint32_t) override {
    // Counted so the tests can show the dialog itself never writes the store.
    ++writes;
    return {lastaccess::WriteOutcome::kWritten, {}};
  }
  bool Writable() const override { return true; }
  int writes = 0;
};

std::vector<std::wstring> ListOf(HWND combo) {
  std::vector<std::wstring> items;
  const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // The items here are short hexadecimal texts that fit this buffer.
    wchar_t item[64] = {};
    SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
    items.push_back(item);
  }
  return items;
}

TEST(InitialValueDialogTest, ShowsItsTextsAndTheInitialValue) {
  for (int langNum : {0, 1}) {
    SCOPED_TRACE(langNum);
    FakeStore store;
    Win32Dialogs dialogs;
    TFrmTmbrl main(dialogs, store);
    TFrmOrgSet dialog(main, dialogs);
    dialog.SetLangNum(langNum);
    for (std::uint32_t value : {0x80000002u, 0u, 0x1234abcdu}) {
      // Set before each Show because the dialog takes the value to show when it is shown.
      // OldNDisLAUpd must keep that same value.
      main.LastAccess.OrgNDisLAUpd = value;
      dialog.Show();
      Pump(30);
      ASSERT_TRUE(dialog.Visible());
      EXPECT_EQ(Wide(lastaccess::FormatSettingValue(value)), TextOf(dialog.ComboBox1));
      EXPECT_EQ(value, dialog.OldNDisLAUpd);
      // BitBtn2 is the Cancel button. Clicking it hides the dialog before the next value is shown.
      Click(dialog.BitBtn2);
      EXPECT_FALSE(dialog.Visible());
    }
    // Zero is formatted with leading zeros to eight hexadecimal digits.
    EXPECT_EQ(L"00000000", Wide(lastaccess::FormatSettingValue(0)));
    EXPECT_EQ(W(texts::kOrgSetTitle, langNum), TextOf(dialog.Handle()));
    EXPECT_EQ(L"NtfsDisableLastAccessUpdate ", TextOf(dialog.Label1));
    EXPECT_EQ(W(texts::kOrgSetLabel4, langNum), TextOf(dialog.Label4));
    EXPECT_EQ(W(texts::kOrgSetLabel2, langNum), TextOf(dialog.Label2));
    EXPECT_EQ(W(texts::kOrgSetLabel3, langNum), TextOf(dialog.Label3));
    EXPECT_EQ(L"OK", TextOf(dialog.BitBtn1));
    EXPECT_EQ(W(texts::kOrgSetCancel, langNum), TextOf(dialog.BitBtn2));
    // The list always offers these four values. A value outside them, such as 0x1234abcd, appears
    // only in the edit text.
    EXPECT_EQ((std::vector<std::wstring>{L"80000000", L"80000001", L"80000002", L"80000003"}),
              ListOf(dialog.ComboBox1));
    // The combo box is kept out of the tab order, so Tab from OK reaches Cancel directly.
    EXPECT_FALSE(GetWindowLongPtrW(dialog.ComboBox1, GWL_STYLE) & WS_TABSTOP);
    EXPECT_TRUE(GetWindowLongPtrW(dialog.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(dialog.BitBtn2, GetNextDlgTabItem(dialog.Handle(), dialog.BitBtn1, FALSE));
  }
}

TEST(InitialValueDialogTest, OkCancelEnterAndTheCloseBoxFollowTheRules) {
  enum How { kOk, kEnter, kCancel, kCloseBox };
  struct Case {
    const wchar_t* typed;
    How how;
    const char* box;  // the text of the box shown, or none
    std::uint32_t initial;
    bool shown, restart;
  };
  const std::string changed(texts::kOrgSetChanged.For(1));
  // The exact text shown for a non-number: the typed "zz" appears with "0x" in front of it.
  const std::string notANumber = "'0xzz' is not a valid integer value";
  // Each case gives what was typed, how the dialog is left, the box expected, the value the main
  // window must hold afterwards, whether the dialog stays shown, and whether a restart is due.
  // Typing the value already shown asks nothing and changes nothing, and lowercase digits as in
  // 8000000a are accepted.
  const Case cases[] = {
      {L"80000001", kOk, changed.c_str(), 0x80000001, false, true},
      {L"8000000a", kEnter, changed.c_str(), 0x8000000a, false, true},
      {L"80000002", kOk, nullptr, 0x80000002, false, false},  // the value shown: nothing changes
      {L"zz", kOk, notANumber.c_str(), 0x80000002, true, false},
      {L"80000001", kCancel, nullptr, 0x80000002, false, false},
      {L"80000001", kCloseBox, nullptr, 0x80000002, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << Narrow(c.typed) << " " << c.how);
    FakeStore store;
    Win32Dialogs dialogs;
    TFrmTmbrl main(dialogs, store);
    main.LangNum = 1;
    main.LastAccess.OrgNDisLAUpd = 0x80000002;
    TFrmOrgSet dialog(main, dialogs);
    dialog.SetLangNum(1);
    dialog.Show();
    Pump(30);
    // Typed straight into the combo box, as a user would, instead of chosen from the list.
    SetWindowTextW(dialog.ComboBox1, c.typed);
    // Meanwhile a refresh took the store's value: Cancel puts back the one shown.
    if (c.how == kCancel) main.LastAccess.OrgNDisLAUpd = 0x80000003;
    std::wstring boxText;
    HWND boxOwner = nullptr;
    {
      Script script([&](DWORD ui) {
        // Cases with no box return at once, so the join does not wait ten seconds for a box that
        // never comes.
        if (!c.box) return;
        HWND box = WaitForTitle(ui, L"Tmbrl");
        if (!box) return;
        boxText = TextOf(GetDlgItem(box, 0xFFFF));
        boxOwner = GetWindow(box, GW_OWNER);
        Click(GetDlgItem(box, IDOK));
      });
      switch (c.how) {
        case kOk: Click(dialog.BitBtn1); break;
        case kEnter: {
          // The Enter goes to the edit inside the combo box, which holds the focus while typing.
          HWND field = FindWindowExW(dialog.ComboBox1, nullptr, L"Edit", nullptr);
          SetFocus(field);
          PostMessageW(field, WM_KEYDOWN, VK_RETURN, 0x001C0001);
          break;
        }
        case kCancel: Click(dialog.BitBtn2); break;
        case kCloseBox: PostMessageW(dialog.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); break;
      }
      // Lets the posted key or close run on this thread before the script is joined. The script's
      // click on the box returns only once the box's loop has handled it.
      Pump(200);
    }
    EXPECT_EQ(c.box ? Wide(c.box) : L"", boxText);
    if (c.box) {
      EXPECT_EQ(dialog.Handle(), boxOwner) << "the box stands over the dialog";
    }
    // The value, the shutdown flag and the change flag move together. Only an accepted change sets
    // both flags, and every other way out leaves them unset.
    EXPECT_EQ(c.initial, main.LastAccess.OrgNDisLAUpd);
    EXPECT_EQ(c.restart, main.LastAccess.PCShutDownFlg);
    EXPECT_EQ(c.restart, main.LastAccess.OrgNDisLAUpdChgFlg);
    EXPECT_EQ(c.shown, dialog.Visible());
    EXPECT_EQ(0, store.writes) << "the dialog never writes the store";
  }
}

// A key of this process's own below HKEY_CURRENT_USER holding the setting,
// made read-only on request (everyone may read it, no one may write it: as
// the machine's key stands for a user who is no administrator). Removed at
// the end; the machine's key is never opened.
class TestKey {
 public:
  // The process id keeps the key apart from those of tests running side by side.
  TestKey() : own_("Software\\TamberloOrgSetTest\\" + std::to_string(GetCurrentProcessId())) {
    HKEY key = nullptr;
    // Creates the FileSystem key together with every key above it.
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, Wide(Path()).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    RegCloseKey(key);
  }
  ~TestKey() {
    // Its owner may change its access list back, then remove it.
    std::wstring path = L"CURRENT_USER\\" + Wide(Path());
    // Registry keys are named for these security functions with the CURRENT_USER prefix.
    SetNamedSecurityInfoW(path.data(), SE_REGISTRY_KEY,
                          DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                          nullptr);
    RegDeleteTreeW(HKEY_CURRENT_USER, Wide(own_).c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\TamberloOrgSetTest");  // when no other test's key is left
  }
  std::string Path() const { return own_ + "\\FileSystem"; }
  void Set(DWORD value) {
    // RegSetKeyValueW writes through the path, so no key handle is kept open.
    EXPECT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, Wide(Path()).c_str(), L"NtfsDisableLastAccessUpdate",
                                             REG_DWORD, &value, sizeof value));
  }
  DWORD Value() const {
    DWORD value = 0, size = sizeof value;
    // The read is restricted to a DWORD. If the read fails, the value stays 0.
    RegGetValueW(HKEY_CURRENT_USER, Wide(Path()).c_str(), L"NtfsDisableLastAccessUpdate", RRF_RT_REG_DWORD, nullptr,
                 &value, &size);
    return value;
  }
  // False when this system lets the key be written despite its access list.
  bool MakeReadOnly() {
    EXPLICIT_ACCESSW read{};
    wchar_t everyone[] = L"EVERYONE";
    // A single entry grants EVERYONE only KEY_READ. SET_ACCESS replaces whatever that trustee held
    // before.
    BuildExplicitAccessWithNameW(&read, everyone, KEY_READ, SET_ACCESS, NO_INHERITANCE);
    PACL acl = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, SetEntriesInAclW(1, &read, nullptr, &acl));
    std::wstring path = L"CURRENT_USER\\" + Wide(Path());
    // The protected flag drops the entries inherited from the parent, so the new list is the only
    // one that applies.
    EXPECT_EQ(ERROR_SUCCESS, SetNamedSecurityInfoW(path.data(), SE_REGISTRY_KEY,
                                                   DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                                   nullptr, nullptr, acl, nullptr));
    LocalFree(acl);
    HKEY probe = nullptr;
    // Opening for KEY_SET_VALUE is the probe. Failure means the list is enforced and the key is
    // read-only as wanted.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Wide(Path()).c_str(), 0, KEY_SET_VALUE, &probe) != ERROR_SUCCESS) return true;
    RegCloseKey(probe);
    // The open succeeded, so writes would still pass and the caller skips the case.
    return false;
  }

 private:
  std::string own_;
};

// The dialog over the registry store. While the key may be written, OK with
// another value (chosen from the list) promises the restart at exit, and the
// close writes the value and makes the restart due. While it may only be
// read (a user who is no administrator), OK says that only an administrator
// can change the setting: the initial value stays, the close writes nothing
// and no restart is due.
TEST(InitialValueDialogTest, AKeyThatMayNotBeWrittenPromisesNoRestart) {
  struct Case {
    bool readOnly;
    int langNum;
    const app::Text* box;
  };
  const Case cases[] = {
      {false, 0, &texts::kOrgSetChanged},
      {true, 0, &texts::kOrgSetNotWritable},
      {true, 1, &texts::kOrgSetNotWritable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.readOnly ? "read-only" : "writable") << " " << c.langNum);
    TestKey key;
    key.Set(0x80000002);
    if (c.readOnly && !key.MakeReadOnly())
      GTEST_SKIP() << "this system lets the key be written despite its access list";
    lastaccess::RegistryStore store(key.Path(), false);
    EXPECT_EQ(!c.readOnly, store.Writable());
    Win32Dialogs dialogs;
    TFrmTmbrl main(dialogs, store);
    main.LangNum = c.langNum;
    // Replaced with one that does nothing, so any pause the settings code asks for costs no time.
    main.LastAccess.pause = [](int) {};
    // The stored value given here is the one the key holds, so the refresh finds the key matching
    // it and classes the access as blocked.
    main.LastAccess.TakeStoredInitialValue(0x80000002);
    main.LastAccess.ForgetStartValue();
    ASSERT_EQ(app::AccessClass::kBlocked, main.LastAccess.Refresh(false));  // the key reads alike
    TFrmOrgSet dialog(main, dialogs);
    dialog.SetLangNum(c.langNum);
    dialog.Show();
    Pump(30);
    // Selects the second list item, 80000001, as choosing from the list would.
    SendMessageW(dialog.ComboBox1, CB_SETCURSEL, 1, 0);
    ASSERT_EQ(L"80000001", TextOf(dialog.ComboBox1));
    std::wstring boxText;
    {
      Script script([&](DWORD ui) {
        HWND box = WaitForTitle(ui, L"Tmbrl");
        if (!box) return;
        boxText = TextOf(GetDlgItem(box, 0xFFFF));
        Click(GetDlgItem(box, IDOK));
      });
      Click(dialog.BitBtn1);
      Pump(200);
    }
    // The restart is due only when the key can be written.
    const bool due = !c.readOnly;
    EXPECT_EQ(W(*c.box, c.langNum), boxText);
    EXPECT_FALSE(dialog.Visible());
    EXPECT_EQ(due ? 0x80000001u : 0x80000002u, main.LastAccess.OrgNDisLAUpd);
    EXPECT_EQ(due, main.LastAccess.PCShutDownFlg);
    EXPECT_EQ(due, main.LastAccess.InitialValueToSave());
    EXPECT_EQ(0x80000002u, key.Value()) << "the dialog never writes the key";
    // The close: the chosen value written back, the restart due only then.
    main.LastAccess.CloseQuery();
    // Only the close writes: with a writable key it stores 0x80000001, and a read-only key keeps
    // 0x80000002.
    EXPECT_EQ(due ? 0x80000001u : 0x80000002u, key.Value());
    EXPECT_EQ(due, main.LastAccess.PCShutDownFlg);
    EXPECT_EQ(due, main.LastAccess.RestartOffered());
  }
}

// ---- The histogram dialog.

// A file of |size| bytes last written at noon (local time) of |day|.
void MakeFile(const fs::path& path, std::size_t size, const app::CalendarDay& day) {
  fs::create_directories(path.parent_path());
  // The stream is a temporary, so the file is written and closed before its time is set below.
  std::ofstream(path, std::ios::binary) << std::string(size, 'x');
  SYSTEMTIME local{};
  local.wYear = static_cast<WORD>(day.year);
  local.wMonth = static_cast<WORD>(day.month);
  local.wDay = static_cast<WORD>(day.day);
  local.wHour = 12;
  SYSTEMTIME utc;
  FILETIME time;
  // Local noon is turned into UTC through the current time zone, since SetFileTime takes UTC. Read
  // back in local time, it falls on the chosen day.
  ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc));
  ASSERT_TRUE(SystemTimeToFileTime(&utc, &time));
  HANDLE file = CreateFileW(path.wstring().c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  // Only the last-write time is set. Creation and access pass as null and are left as they are.
  EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
  CloseHandle(file);
}

TEST(HistogramDialogTest, BarsFollowTheTreeAndAClickHandsItsDay) {
  const fs::path source = FreshFolder("tamberlo 分布");
  // The two days lie three days apart, the gap the bar positions are checked against.
  const app::CalendarDay first{2020, 3, 2}, second{2020, 3, 5};
  // Two files of 1000 bytes fall on the first day and one of 6000 on the second, giving 2000
  // against 6000 bytes and 2 against 1 files.
  MakeFile(source / "a" / "one.txt", 1000, first);
  MakeFile(source / "a" / "two.txt", 1000, first);
  MakeFile(source / "b" / "three.txt", 6000, second);
  // The ids of the dialog's summary text and measure choice, as the script uses them.
  constexpr int kSummaryId = 207, kMeasureBoxId = 203;

  std::vector<std::pair<app::DateKind, app::CalendarDay>> picked;
  HistogramRequest request;
  request.sourceFolder = U8(source);
  request.langNum = 1;
  // Records each day the dialog hands back, together with the kind of date it belongs to.
  request.picked = [&](app::DateKind kind, const app::CalendarDay& day) { picked.emplace_back(kind, day); };
  std::vector<HistogramBarShown> byBytes, byFiles;
  std::wstring summary;
  bool found = false;
  {
    Script script([&](DWORD ui) {
      // The title is the translated histogram title, " - " and the source folder, so it must be
      // given in full.
      HWND dialog = WaitForTitle(ui, W(texts::kHistogramTitle, 1) + L" - " + source.wstring());
      if (!dialog) return;
      found = true;
      HWND chart = GetDlgItem(dialog, kHistogramChartId);
      // Polls for up to ten seconds until the summary begins "3 files", the sign that all three
      // files have been counted. The bars are read only after that.
      for (int i = 0; i < 500 && TextOf(GetDlgItem(dialog, kSummaryId)).rfind(L"3 files", 0) != 0; ++i) Sleep(20);
      summary = TextOf(GetDlgItem(dialog, kSummaryId));
      byBytes = HistogramBars(chart);
      HWND measure = GetDlgItem(dialog, kMeasureBoxId);
      SendMessageW(measure, CB_SETCURSEL, 1, 0);
      // CB_SETCURSEL raises no CBN_SELCHANGE, so the dialog is told of the change by a WM_COMMAND
      // sent by hand, as the combo box itself would send it.
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kMeasureBoxId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(measure));
      byFiles = HistogramBars(chart);
      // The click happens only when two bars were found, so a wrong chart makes the checks fail
      // instead of clicking into nothing.
      if (byFiles.size() == 2) {
        const RECT& bar = byFiles[1].rect;
        // The click lands at the centre of the second bar, the later day.
        const LPARAM at = MAKELPARAM((bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2);
        PostMessageW(chart, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(chart, WM_LBUTTONUP, 0, at);
        // Gives the posted mouse messages time to be handled on the UI thread before Cancel closes
        // the dialog.
        Sleep(200);
      }
      Click(GetDlgItem(dialog, IDCANCEL));
    });
    Win32Dialogs dialogs;
    // Runs the dialog on this thread with no owner. It returns once the script's Cancel closes it.
    ShowHistogramDialog(nullptr, dialogs, request);
  }
  ASSERT_TRUE(found);
  EXPECT_EQ(0u, summary.rfind(L"3 files / ", 0)) << Narrow(summary);
  auto height = [](const HistogramBarShown& bar) { return static_cast<double>(bar.rect.bottom - bar.rect.top); };
  ASSERT_EQ(2u, byBytes.size());
  EXPECT_EQ(first, byBytes[0].first);
  EXPECT_EQ(second, byBytes[1].first);
  EXPECT_EQ(2u, byBytes[0].files);
  EXPECT_EQ(2000u, byBytes[0].bytes);
  EXPECT_EQ(6000u, byBytes[1].bytes);
  EXPECT_LT(byBytes[0].rect.right, byBytes[1].rect.left);
  // Bar heights scale with the measure: 6000 bytes against 2000 gives a ratio of 3, checked within
  // 0.1.
  EXPECT_NEAR(3.0, height(byBytes[1]) / height(byBytes[0]), 0.1) << "bytes: 6000 against 2000";
  ASSERT_EQ(2u, byFiles.size());
  EXPECT_NEAR(2.0, height(byFiles[0]) / height(byFiles[1]), 0.1) << "files: 2 against 1";
  // The bars stand where their days are: the second three days after the first.
  const double dayWidth = (byFiles[1].rect.left - byFiles[0].rect.left) / 3.0;
  // From 2 March to 5 March the left edges lie three day-widths apart, and each bar must be one
  // day-width wide within 20%.
  EXPECT_NEAR(dayWidth, byFiles[0].rect.right - byFiles[0].rect.left, dayWidth * 0.2);
  ASSERT_EQ(1u, picked.size());
  EXPECT_EQ(app::DateKind::kModified, picked[0].first);
  // The click handed back exactly one day, the second bar's, as a last-modified date.
  EXPECT_EQ(second, picked[0].second);
}

}  // namespace
}  // namespace tamberlo::winwindow
