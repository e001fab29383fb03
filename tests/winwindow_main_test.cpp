// Tests of the window on Windows, run under wine with an X display.
// The main window: created for real and driven through its own messages.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <filesystem>

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif
#include <optional>
#include <string>
#include <vector>

#include "app/condition_days.h"
#include "app/folder_fields.h"
#include "app/layout.h"
#include "app/texts.h"
#include "lastaccess/last_access_setting.h"
#include "winwindow/Tmbrl.h"
#include "winwindow/dialogs.h"
#include "winwindow/stored_date.h"
#include "winwindow/wide.h"

namespace tamberlo::winwindow {
namespace {

// Answers the window's boxes and choosers without a screen.
class ScriptedDialogs : public Win32Dialogs {
 public:
  // Messages and errors go into the same list, so a test reading `messages` sees both in the order
  // they arrived.
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  // Every confirmation is answered yes, so no path under test stops at a question.
  bool Confirm(std::string_view) override { return true; }
  void ShowError(std::string_view text) override { messages.emplace_back(text); }
  // Each save request is answered as cancelled, so no file is chosen.
  std::optional<std::string> AskSaveFile(const app::SaveRequest&) override { return std::nullopt; }
  // Each call records its title and start folder, so a test can check what the window asked for.
  // It then returns the preset answer, where an empty optional stands for a cancelled chooser.
  std::optional<std::string> ChooseFolder(std::string_view title, std::string_view start) override {
    titles.emplace_back(title);
    starts.emplace_back(start);
    return answer;
  }
  // `titles[i]` and `starts[i]` belong to the i-th ChooseFolder call.
  std::vector<std::string> messages, titles, starts;
  std::optional<std::string> answer;
};

// Reads at most 1023 characters plus the terminator, so longer texts come back cut. A failed read
// leaves the zeroed buffer, which gives an empty string.
std::wstring TextOf(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

// Only BST_CHECKED counts, so an indeterminate box reads as unchecked.
bool Checked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// When the picker holds no valid date, the expectation marks the test failed without stopping it,
// and the zeroed day is returned.
SYSTEMTIME PickerDay(HWND picker) {
  SYSTEMTIME day{};
  EXPECT_EQ(SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&day)), GDT_VALID);
  return day;
}

::testing::AssertionResult SameDay(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  // Compares the calendar day only; time and weekday fields are ignored. On failure both days are
  // printed as year-month-day.
  if (a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a.wYear << "-" << a.wMonth << "-" << a.wDay << " vs " << b.wYear << "-"
                                       << b.wMonth << "-" << b.wDay;
}

// A control's place in its parent's client area.
RECT PlaceIn(HWND parent, HWND control) {
  // GetWindowRect gives screen coordinates. Mapping its two corners as a pair of POINTs turns them
  // into the parent's client coordinates.
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Focus and typed text of an editable combo box live in its edit child, which hwndItem names. It
// stays null when GetComboBoxInfo fails or the combo has no edit part.
HWND EditOf(HWND combo) {
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  GetComboBoxInfo(combo, &info);
  return info.hwndItem;
}

// Each test gets a freshly created window wired to scripted dialogs and an unavailable last-access
// store, and tears it down with the fixture.
class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // These indices are globals that outlive a window. Resetting them before Create keeps one
    // test's picked entries from carrying into the next, and
    // PickedEntryIsTheOneAnEmptiedFieldDeletes reads DstLstIdx directly.
    app::SrcLstIdx = app::DstLstIdx = 0;  // as at start
    ASSERT_TRUE(w.Create(GetModuleHandleW(nullptr)));
    // Cleared before any test closes the window, so the close test can destroy the form without it
    // acting as the program's quit.
    w.quitOnClose = false;
    // Records the kind argument of every date box click reaction, in order, so tests can check
    // which boxes ran it.
    w.onDateBoxClick = [this](int kind) { dateBoxClicks.push_back(kind); };
    ShowWindow(w.Handle(), SW_SHOW);
    // Foreground plus a drained queue lets focus and keyboard messages reach the window before the
    // test body starts.
    SetForegroundWindow(w.Handle());
    Pump();
  }

  // The window's waiting messages, through its dialog navigation as the
  // program's loop does.
  void Pump() {
    // Drains only what is already queued. Messages posted afterwards need another Pump.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // Messages the window's PreTranslate consumes, such as Tab and Alt mnemonics, are neither
      // translated nor dispatched, as in the program's loop.
      if (w.PreTranslate(message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // A key pressed on the focused control, through the message loop.
  void Key(WPARAM key) {
    // Focus is read once, so both messages go to the control focused at the start even if the key
    // moves focus.
    const HWND focus = GetFocus();
    // Repeat count 1 on the press. The release's lParam also sets the previous-state and
    // transition bits that a real key-up carries.
    PostMessageW(focus, WM_KEYDOWN, key, 1);
    PostMessageW(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
    Pump();
  }

  // Characters typed into the focused control, through the message loop.
  void Type(std::wstring_view text) {
    const HWND focus = GetFocus();
    // Characters are posted, not sent, so the whole string is queued and handled in order by the
    // one Pump that follows. The field's type-ahead therefore runs after every character.
    for (wchar_t c : text) PostMessageW(focus, WM_CHAR, c, 1);
    Pump();
  }
  // The focused text selected and deleted, as the user does.
  void Clear() {
    const HWND focus = GetFocus();
    // Selecting 0 to -1 marks all the text, so the one backspace that follows empties the field
    // through the control's own change notifications.
    SendMessageW(focus, EM_SETSEL, 0, -1);
    PostMessageW(focus, WM_CHAR, VK_BACK, 1);
    Pump();
  }

  // Members are built in declaration order, so `dialogs` and `store` exist before `w` is built
  // from them and are destroyed after it.
  ScriptedDialogs dialogs;
  lastaccess::UnavailableStore store;
  TFrmTmbrl w{dialogs, store};
  std::vector<int> dateBoxClicks;
};

TEST_F(MainWindow, CaptionsMenusAndHintsInBothLanguages) {
  using namespace app::texts;
  const std::pair<HWND, app::Text> captions[] = {
      {w.Form, kWindow},
      {w.Label2, kLabel2},
      {w.Button5, kBlockedCaption},
      {w.Button2, kButton2},
      {w.Button3, kButton3List},
      {w.Button4, kButton4},
      {w.BitBtn1, kBitBtn1},
      {w.Label3, kLabel3},
      {w.Label1, kLabel1},
      {w.SpeedButton1, kSpeedBelow},
      {w.SpeedButton2, kSpeedBelow},
      {w.SpeedButton3, kSpeedAll},
      {w.SpeedButton4, kSpeedAll},
      {w.JvCheckBox1, kJvCheckBox1},
      {w.JvRadioGroup1, kJvRadioGroup1},
      {w.RadioItems[0], kAnd},
      {w.RadioItems[1], kOr},
      {w.CheckBox4, kCheckBox4},
      {w.CheckBox6, kCheckBox6},
      {w.CheckBox5, kCheckBox5},
      {w.Button1, kButton1},
      {w.Button6, kButton6},
      {w.CheckBox1, kCheckBox1},
      {w.CheckBox2, kCheckBox2},
      {w.CheckBox3, kCheckBox3},
  };
  // The zeroed buffer makes a missing item read as an empty string. By default `item` is a command
  // id; MF_BYPOSITION makes it an index.
  auto menuText = [](HMENU menu, UINT item, UINT flags = MF_BYCOMMAND) {
    wchar_t text[256] = {};
    GetMenuStringW(menu, item, text, 256, flags);
    return std::wstring(text);
  };
  // As created: fitted in their places (Tree Copy fits at its design size).
  LOGFONTW font{};
  // A negative lfHeight is a character height in pixels. 13 units scale as -MulDiv(13, dpi, 96):
  // at 144 dpi, 13*144/96 = 19.5, which rounds to -20.
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(w.Button1, WM_GETFONT, 0, 0)), sizeof font, &font);
  EXPECT_EQ(font.lfHeight, -MulDiv(13, w.Dpi(), 96));
  // Lang 1 runs first, then 0, so the window ends in language 0, the state the BS_MULTILINE check
  // below starts from.
  for (int lang : {1, 0}) {
    SCOPED_TRACE(lang);
    w.SetLangNum(lang);
    for (const auto& [control, text] : captions) EXPECT_EQ(TextOf(control), Wide(text.For(lang)));
    EXPECT_EQ(menuText(w.PopupMenu1, kN1Item), Wide(kN1.For(lang)));
    EXPECT_EQ(menuText(w.PopupMenu2, kLang0Item), Wide(kLANG0.For(lang)));
    EXPECT_EQ(menuText(w.PopupMenu2, kLang1Item), Wide(kLANG1.For(lang)));
    // Positions 3 and 4 of PopupMenu2 are looked up by index rather than by a command id.
    EXPECT_EQ(menuText(w.PopupMenu2, 3, MF_BYPOSITION), Wide(kN3.For(lang)));
    EXPECT_EQ(menuText(w.PopupMenu2, 4, MF_BYPOSITION), Wide(kExtras.For(lang)));
    for (UINT i = 0; i < 6; ++i) EXPECT_EQ(menuText(w.N3, kTheme0Item + i), Wide(kTheme[i].For(lang)));
    EXPECT_EQ(menuText(w.Extras, kHistogramItem), Wide(app::texts::kHistogramItem.For(lang)));
    EXPECT_EQ(menuText(w.Extras, kFreeSpaceItem), Wide(app::texts::kFreeSpaceItem.For(lang)));
    EXPECT_EQ(menuText(w.Extras, kSinceLastItem), Wide(app::texts::kSinceLastItem.For(lang)));
    EXPECT_EQ(menuText(w.Extras, kRecordRunsItem), Wide(app::texts::kRecordRunsItem.For(lang)));
    EXPECT_EQ(menuText(w.Extras, kAuditItem), Wide(app::texts::kAuditItem.For(lang)));
    EXPECT_EQ(menuText(w.Extras, kSkipSameItem), Wide(kSkipSame.For(lang)));
    EXPECT_EQ(menuText(w.Extras, kVerifyItem), Wide(kVerify.For(lang)));
    // Only the item of the current language carries the check mark.
    EXPECT_EQ(w.ItemChecked(kLang0Item), lang == 0);
    EXPECT_EQ(w.ItemChecked(kLang1Item), lang == 1);
    // Hints in English only, also one a handler sets.
    EXPECT_EQ(w.HintOf(w.JvCheckBox1), lang == 0 ? L"" : Wide(kJvCheckBox1Hint.english));
    w.SetHint(w.Button5, kReadyHint.For(lang));
    EXPECT_EQ(w.HintOf(w.Button5), lang == 0 ? L"" : Wide(kReadyHint.english));
  }
  // The date boxes take a second line in English only.
  EXPECT_FALSE(GetWindowLongPtrW(w.CheckBox1, GWL_STYLE) & BS_MULTILINE);
  // Switching to lang 1 adds BS_MULTILINE to the date box's style.
  w.SetLangNum(1);
  EXPECT_TRUE(GetWindowLongPtrW(w.CheckBox1, GWL_STYLE) & BS_MULTILINE);
}

// The list ends with the control it starts with, so the checked tab order is a closed cycle.
TEST_F(MainWindow, TabOrderAsTheWindowHasIt) {
  const std::vector<HWND> order = {w.JvListBox1,      w.RadioItems[0], w.CheckBox4,       w.CheckBox6,
                                   w.CheckBox5,       w.CheckBox1,     w.DateTimePicker1, w.CheckBox2,
                                   w.DateTimePicker2, w.CheckBox3,     w.DateTimePicker3, w.Button1,
                                   w.BitBtn1,         w.ComboBox1,     w.ComboBox2,       w.JvListBox1};
  for (std::size_t i = 0; i + 1 < order.size(); ++i) {
    EXPECT_EQ(GetNextDlgTabItem(w.Form, order[i], FALSE), order[i + 1]) << "after " << i;
  }
  // Tab pressed, through the window's dialog navigation: the focus walks
  // the same order (a combo box's focus is in its text part).
  SetFocus(w.JvListBox1);
  // Starts at 1 because focus already sits on `order[0]`. A combo box's focus lands in its edit
  // child, hence the parent comparison.
  for (std::size_t i = 1; i < order.size(); ++i) {
    Key(VK_TAB);
    const HWND focus = GetFocus();
    EXPECT_TRUE(focus == order[i] || GetParent(focus) == order[i]) << "step " << i;
  }
}

TEST_F(MainWindow, ResizeKeepsEveryControlAnchored) {
  // The layout's units are pixels at 96 dpi (wine's default; a prefix set
  // to 144 runs the same checks scaled; the sizes fit a 1280x800 screen).
  const int dpi = w.Dpi();
  // MulDiv rounds to nearest: 820 units at 144 dpi are 1230 pixels, at 96 dpi still 820.
  auto scaled = [dpi](int units) { return MulDiv(units, dpi, 96); };
  // The third size is wider but shorter than the second, so anchoring is exercised in both
  // directions.
  for (const auto& [outerWidth, outerHeight] : {std::pair{820, 520}, std::pair{640, 480}, std::pair{840, 420}}) {
    SCOPED_TRACE(outerWidth);
    const int width = scaled(outerWidth), height = scaled(outerHeight);
    // Left and top 30, 40, then width and height in pixels. The outer rectangle read back must
    // match exactly.
    w.SetOuterGeometry(30, 40, width, height);
    Pump();
    const RECT outer = w.OuterRect();
    EXPECT_EQ(outer.right - outer.left, width);
    EXPECT_EQ(outer.bottom - outer.top, height);
    RECT client;
    GetClientRect(w.Form, &client);
    // Expected places come from the client size converted back to 96-dpi units and are then scaled
    // to pixels again, as the window itself would do. At 96 dpi both conversions change nothing.
    for (const app::layout::ControlPlace& place : app::layout::MainWindowPlaces()) {
      SCOPED_TRACE(std::string(place.name));
      // Maps the layout's name of each place to its handle. A name with no match yields nullptr.
      const HWND control = [&]() -> HWND {
        const std::pair<std::string_view, HWND> named[] = {{"Label2", w.Label2},
                                                           {"Button5", w.Button5},
                                                           {"Button2", w.Button2},
                                                           {"Button3", w.Button3},
                                                           {"Button4", w.Button4},
                                                           {"BitBtn1", w.BitBtn1},
                                                           {"JvListBox1", w.JvListBox1},
                                                           {"Memo1", w.Memo1},
                                                           {"Label3", w.Label3},
                                                           {"ComboBox1", w.ComboBox1},
                                                           {"SpeedButton1", w.SpeedButton1},
                                                           {"SpeedButton3", w.SpeedButton3},
                                                           {"Label1", w.Label1},
                                                           {"ComboBox2", w.ComboBox2},
                                                           {"SpeedButton2", w.SpeedButton2},
                                                           {"SpeedButton4", w.SpeedButton4},
                                                           {"JvCheckBox1", w.JvCheckBox1},
                                                           {"JvRadioGroup1", w.JvRadioGroup1},
                                                           {"CheckBox4", w.CheckBox4},
                                                           {"CheckBox6", w.CheckBox6},
                                                           {"CheckBox5", w.CheckBox5},
                                                           {"Button1", w.Button1},
                                                           {"Button6", w.Button6},
                                                           {"CheckBox1", w.CheckBox1},
                                                           {"DateTimePicker1", w.DateTimePicker1},
                                                           {"CheckBox2", w.CheckBox2},
                                                           {"DateTimePicker2", w.DateTimePicker2},
                                                           {"CheckBox3", w.CheckBox3},
                                                           {"DateTimePicker3", w.DateTimePicker3},
                                                           {"JvStatusBar1", w.JvStatusBar1}};
        for (const auto& [name, handle] : named) {
          if (name == place.name) return handle;
        }
        return nullptr;
      }();
      // A layout place with no matching control ends the whole test here, since ASSERT returns
      // from the test body.
      ASSERT_NE(control, nullptr);
      const app::layout::Rect want =
          app::layout::Anchored(place, MulDiv(client.right, 96, dpi), MulDiv(client.bottom, 96, dpi));
      const RECT got = PlaceIn(w.Form, control);
      EXPECT_EQ(got.left, scaled(want.left));
      EXPECT_EQ(got.top, scaled(want.top));
      // The right edge is compared as scaled(left + width), one rounding, not scaled(left) plus
      // scaled(width).
      EXPECT_EQ(got.right, scaled(want.left + want.width));
      // A drop-down combo box's window holds its list as well.
      if (control != w.ComboBox1 && control != w.ComboBox2) {
        EXPECT_EQ(got.bottom, scaled(want.top + want.height));
      }
    }
    // The and/or items inside their group.
    const RECT group = PlaceIn(w.Form, w.JvRadioGroup1);
    const RECT item = PlaceIn(w.Form, w.RadioItems[1]);
    // Offsets are taken from the group's top-left corner, so moving the group does not change the
    // expected item place.
    EXPECT_EQ(item.left - group.left, scaled(app::layout::RadioItemPlace(1).left));
    EXPECT_EQ(item.top - group.top, scaled(app::layout::RadioItemPlace(1).top));
  }
  // The status bar's font: the window's while both panels are empty, then
  // StatusFontSize (11 points at 96 dpi, 8 at 144) from the next resize on.
  auto statusFontHeight = [&] {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(w.JvStatusBar1, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font.lfHeight;
  };
  // With both panels empty the status bar still has the window's 13-unit font.
  EXPECT_EQ(statusFontHeight(), -scaled(13));
  // A non-empty panel makes the next resize switch the bar to StatusFontSize points.
  w.SetStatusPanelText(0, L"  files:1 / 1.00      (MB)");
  w.SetOuterGeometry(30, 40, scaled(700), scaled(500));
  Pump();
  EXPECT_EQ(StatusFontSize, dpi > 120 ? 8 : 11);
  // Points convert at 72 per inch: 11 pt at 96 dpi is -MulDiv(11, 96, 72) = -15 (14.67 rounded); 8
  // pt at 144 dpi is -16.
  EXPECT_EQ(statusFontHeight(), -MulDiv(StatusFontSize, dpi, 72));
  // Never below the outer minimum.
  w.SetOuterGeometry(30, 40, 200, 100);
  const RECT outer = w.OuterRect();
  EXPECT_EQ(outer.right - outer.left, scaled(app::layout::kMinimumOuterWidth));
  EXPECT_EQ(outer.bottom - outer.top, scaled(app::layout::kMinimumOuterHeight));
}

// A move to a monitor of another pixels per inch: places and fonts follow.
TEST_F(MainWindow, DpiChangeScalesPlacesAndFonts) {
  // Picks whichever of 96 and 144 differs from the current dpi, so a real change happens from
  // either start.
  const int dpi = w.Dpi() == 144 ? 96 : 144;
  // The suggested rectangle is 700 by 500 units at the new dpi, e.g. 1050 by 750 pixels at 144.
  RECT suggested{20, 30, 20 + MulDiv(700, dpi, 96), 30 + MulDiv(500, dpi, 96)};
  // Both halves of wParam carry the new dpi, X and Y. lParam points to the suggested rectangle,
  // whose width the window must adopt.
  SendMessageW(w.Form, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  Pump();
  EXPECT_EQ(w.Dpi(), dpi);
  const RECT outer = w.OuterRect();
  EXPECT_EQ(outer.right - outer.left, suggested.right - suggested.left);
  RECT client;
  GetClientRect(w.Form, &client);
  // PlaceOf's result is dereferenced without a check, so a layout without "CheckBox3" cannot run
  // this test.
  const app::layout::Rect want = app::layout::Anchored(*app::layout::PlaceOf("CheckBox3"),
                                                       MulDiv(client.right, 96, dpi), MulDiv(client.bottom, 96, dpi));
  const RECT got = PlaceIn(w.Form, w.CheckBox3);
  EXPECT_EQ(got.left, MulDiv(want.left, dpi, 96));
  EXPECT_EQ(got.bottom, MulDiv(want.top + want.height, dpi, 96));
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(w.ComboBox1, WM_GETFONT, 0, 0)), sizeof font, &font);
  EXPECT_EQ(font.lfHeight, -MulDiv(13, dpi, 96));
}

TEST_F(MainWindow, SettingsAppliedToTheControlsAndCollectedBack) {
  // Building the stored dates with the same pattern the window uses keeps the test independent of
  // the machine's date format.
  const std::wstring pattern = StoredDatePattern();
  app::Settings s;
  // A non-ASCII folder checks the round trip between narrow settings text and the wide controls.
  s.sourceFolder = "C:\\ソース\\src";
  s.destinationFolder = "D:\\dst";
  s.mode = 1;
  // In the order of `boxes` at the check below: CheckBox1, 2, 3, then 4, 5, 6.
  s.boxes = {true, false, true, true, false, false};
  s.createDate = FormatStoredDate(pattern, Day(2019, 12, 31));
  s.modifyDate = FormatStoredDate(pattern, Day(2021, 3, 4));
  s.accessDate = FormatStoredDate(pattern, Day(2024, 2, 29));
  s.freeSpaceCheck = true;
  s.recordRuns = false;
  s.skipSame = true;
  s.jobs = 3;
  w.ApplySettings(s);

  EXPECT_EQ(TextOf(w.ComboBox1), Wide(s.sourceFolder));
  EXPECT_EQ(TextOf(w.ComboBox2), Wide(s.destinationFolder));
  EXPECT_FALSE(Checked(w.RadioItems[0]));
  EXPECT_TRUE(Checked(w.RadioItems[1]));
  const HWND boxes[] = {w.CheckBox1, w.CheckBox2, w.CheckBox3, w.CheckBox4, w.CheckBox5, w.CheckBox6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Checked(boxes[i]), s.boxes[static_cast<std::size_t>(i)]) << i;
  // The boxes that changed ran their click reaction (CheckBox6 starts unticked).
  EXPECT_EQ(dateBoxClicks, (std::vector<int>{0, 2}));
  // The pickers run crosswise: createDate fills DateTimePicker3, modifyDate DateTimePicker2,
  // accessDate DateTimePicker1.
  EXPECT_TRUE(SameDay(PickerDay(w.DateTimePicker3), Day(2019, 12, 31)));
  EXPECT_TRUE(SameDay(PickerDay(w.DateTimePicker2), Day(2021, 3, 4)));
  EXPECT_TRUE(SameDay(PickerDay(w.DateTimePicker1), Day(2024, 2, 29)));
  EXPECT_TRUE(w.ItemChecked(kFreeSpaceItem));
  EXPECT_FALSE(w.ItemChecked(kRecordRunsItem));
  EXPECT_TRUE(w.ItemChecked(kSkipSameItem));
  EXPECT_FALSE(w.ItemChecked(kVerifyItem));
  EXPECT_EQ(w.CopyJobs(), 3);

  // The user changes some: the collected settings follow the controls.
  SendMessageW(w.CheckBox2, BM_CLICK, 0, 0);
  SendMessageW(w.RadioItems[0], BM_CLICK, 0, 0);
  SYSTEMTIME day = Day(2022, 7, 8);
  SendMessageW(w.DateTimePicker1, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&day));
  // The text goes to the edit child, where a user types, not to the combo window itself.
  SendMessageW(EditOf(w.ComboBox2), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"E:\\他"));
  // Lets notifications posted by these changes reach the window before the settings are collected.
  Pump();
  EXPECT_EQ(dateBoxClicks, (std::vector<int>{0, 2, 1}));
  const app::Settings got = w.CollectSettings();
  EXPECT_EQ(got.sourceFolder, s.sourceFolder);
  EXPECT_EQ(got.destinationFolder, "E:\\他");
  EXPECT_EQ(got.mode, 0);
  // Same as applied, except CheckBox2, now ticked by the click above.
  EXPECT_EQ(got.boxes, (std::array<bool, 6>{true, true, true, true, false, false}));
  EXPECT_EQ(got.createDate, s.createDate);
  EXPECT_EQ(got.modifyDate, s.modifyDate);
  EXPECT_EQ(got.accessDate, FormatStoredDate(pattern, day));
  // Menu toggles come back as optionals: one that was held in the settings or ticked by the user
  // is present.
  EXPECT_EQ(got.freeSpaceCheck, std::optional<bool>(true));
  EXPECT_EQ(got.recordRuns, std::optional<bool>(false));
  EXPECT_EQ(got.skipSame, std::optional<bool>(true));
  EXPECT_EQ(got.verify, std::nullopt);  // never held, never ticked
  EXPECT_EQ(got.jobs, 3);
  const RECT outer = w.OuterRect();
  // Position and size are collected from the outer rectangle.
  EXPECT_EQ(got.left, outer.left);
  EXPECT_EQ(got.width, outer.right - outer.left);

  // Dates that are empty or unreadable give way to the defaults.
  SYSTEMTIME now;
  // The defaults are relative to today, so the date is read just before applying.
  GetLocalTime(&now);
  app::Settings empty;
  // Empty text and unreadable text both fall back to the defaults checked below.
  empty.createDate = "";
  empty.modifyDate = "not a day";
  empty.accessDate = "";
  empty.mode = -1;
  w.ApplySettings(empty);
  // Defaults are 1 January and 1 July of last year for created and modified, and
  // DefaultAccessedDay of today for accessed.
  EXPECT_TRUE(SameDay(PickerDay(w.DateTimePicker3), Day(now.wYear - 1, 1, 1)));
  EXPECT_TRUE(SameDay(PickerDay(w.DateTimePicker2), Day(now.wYear - 1, 7, 1)));
  EXPECT_TRUE(SameDay(PickerDay(w.DateTimePicker1), Day(app::DefaultAccessedDay(CalendarDayOf(now)))));
  // A mode of -1 leaves neither and/or item checked.
  EXPECT_EQ(w.RadioItemIndex(), -1);
}

TEST_F(MainWindow, FolderFieldEnterKeepsTheHistoryAsTheRulesSay) {
  // The temp folder exists, so its path serves as a text naming a real folder.
  const std::filesystem::path existing = std::filesystem::temp_directory_path();
  // The `true` selects the source history behind ComboBox1, with entry 0 picked.
  w.SetHistory(true, {"C:\\a", "C:\\b", "C:\\c"}, 0);
  const HWND edit = EditOf(w.ComboBox1);
  SetFocus(edit);
  Pump();
  // Type-ahead: a typed prefix of an entry (any letter case) is completed
  // with the rest of the entry, selected.
  Clear();
  // Lowercase "c" matches "C:\a" whatever the case. The typed character stays as typed and the
  // rest, ":\a", follows selected, so the selection runs from 1 to 4.
  Type(L"c");
  EXPECT_EQ(TextOf(w.ComboBox1), L"c:\\a");
  DWORD start = 0, end = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 1u);
  EXPECT_EQ(end, 4u);
  // Typed: the check runs (type-ahead completes each prefix of an entry).
  Clear();
  // Each character is completed, then overtyped by the next one, so the final text is exactly what
  // was typed. The folder does not exist, which puts the notice in panel 1 and disables Button1.
  Type(L"C:\\b");
  EXPECT_EQ(TextOf(w.ComboBox1), L"C:\\b");
  EXPECT_EQ(w.StatusPanelText(1), Wide(app::NoFolderNotice(true)));
  EXPECT_FALSE(IsWindowEnabled(w.Button1));
  // Enter: the entry moves to the top, no copy stays.
  Key(VK_RETURN);
  EXPECT_EQ(w.HistoryItems(true), (std::vector<std::string>{"C:\\b", "C:\\a", "C:\\c"}));
  // Enter is handled by the field itself and moves focus nowhere.
  EXPECT_EQ(GetFocus(), edit);  // swallowed: nothing else took it
  // A new text goes on top.
  Clear();
  Type(existing.wstring());
  // A text not yet in the history is inserted on top: 3 entries become 4.
  Key(VK_RETURN);
  EXPECT_EQ(w.HistoryItems(true).size(), 4u);
  EXPECT_EQ(w.HistoryItems(true).front(), Narrow(existing.wstring()));
  // The field names a folder and the other field is empty: Tree Copy is back.
  EXPECT_EQ(w.StatusPanelText(1), L"");
  // Leaving the field with a new text adds it too.
  Clear();
  Type(L"C:\\left");
  EXPECT_FALSE(IsWindowEnabled(w.Button1));
  // Moving focus to CheckBox4 leaves the field, which adds "C:\left" as Enter would: 4 entries
  // become 5.
  SetFocus(w.CheckBox4);
  Pump();
  EXPECT_EQ(w.HistoryItems(true).front(), "C:\\left");
  EXPECT_EQ(w.HistoryItems(true).size(), 5u);
  // An emptied field and Enter delete the entry last picked (0 here).
  SetFocus(edit);
  Pump();
  Clear();
  // Emptied field plus Enter removes the entry at the picked index 0, now "C:\left". The temp
  // folder is on top again and the count drops back to 4.
  Key(VK_RETURN);
  EXPECT_EQ(w.HistoryItems(true).front(), Narrow(existing.wstring()));
  EXPECT_EQ(w.HistoryItems(true).size(), 4u);
  // Only the source history changed; the destination list was never filled.
  EXPECT_TRUE(w.HistoryItems(false).empty());
}

TEST_F(MainWindow, PickedEntryIsTheOneAnEmptiedFieldDeletes) {
  // The destination history behind ComboBox2, with entry 0 picked.
  w.SetHistory(false, {"D:\\a", "D:\\b", "D:\\c", "D:\\d"}, 0);
  const HWND edit = EditOf(w.ComboBox2);
  SetFocus(edit);
  Pump();
  // The arrow key picks the next entries of the list, as the user does.
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(TextOf(w.ComboBox2), L"D:\\c");
  EXPECT_EQ(app::DstLstIdx, 2);
  // The picked text was a change: the check ran.
  EXPECT_EQ(w.StatusPanelText(1), Wide(app::NoFolderNotice(false)));
  // Emptying the field and pressing Enter removes the picked entry at index 2, not the top one,
  // and leaves the field empty.
  Clear();
  Key(VK_RETURN);
  EXPECT_EQ(w.HistoryItems(false), (std::vector<std::string>{"D:\\a", "D:\\b", "D:\\d"}));
  EXPECT_EQ(TextOf(w.ComboBox2), L"");
}

TEST_F(MainWindow, BrowseButtonsFillTheFieldWithoutTouchingItsHistory) {
  using namespace app::texts;
  w.SetHistory(true, {"C:\\a"}, 0);
  // Texts set straight on the combos give the start folder for the "below" browse buttons.
  SendMessageW(w.ComboBox1, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"C:\\start"));
  SendMessageW(w.ComboBox2, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"D:\\there"));
  const HWND edit = EditOf(w.ComboBox1);
  SetFocus(edit);
  Pump();
  dialogs.answer = "C:\\chosen";
  // SpeedButton1 browses for the source below the field's folder. The chooser returns the preset
  // answer.
  SendMessageW(w.SpeedButton1, BM_CLICK, 0, 0);
  Pump();
  ASSERT_EQ(dialogs.titles.size(), 1u);
  EXPECT_EQ(dialogs.titles[0], kBrowseSourceBelow.For(0));
  EXPECT_EQ(dialogs.starts[0], "C:\\start");  // below the field's folder
  EXPECT_EQ(TextOf(w.ComboBox1), L"C:\\chosen");
  EXPECT_EQ(GetFocus(), edit);  // a speed button takes no focus: the field was not left
  // The chosen folder fills the field but is not added to the history.
  EXPECT_EQ(w.HistoryItems(true), (std::vector<std::string>{"C:\\a"}));

  w.SetLangNum(1);
  // Cancelled from here on. The three sends run in order 4, 2, 3 and make records 1 to 3.
  dialogs.answer.reset();  // cancelled: nothing changes
  SendMessageW(w.SpeedButton4, BM_CLICK, 0, 0);
  SendMessageW(w.SpeedButton2, BM_CLICK, 0, 0);
  SendMessageW(w.SpeedButton3, BM_CLICK, 0, 0);
  ASSERT_EQ(dialogs.titles.size(), 4u);
  EXPECT_EQ(dialogs.titles[1], kBrowseDestinationAll.english);
  // The "all" choosers start with an empty folder.
  EXPECT_EQ(dialogs.starts[1], "");  // anywhere
  EXPECT_EQ(dialogs.titles[2], kBrowseDestinationBelow.english);
  EXPECT_EQ(dialogs.starts[2], "D:\\there");
  EXPECT_EQ(dialogs.titles[3], kBrowseSourceAll.english);
  // After a cancelled chooser the field keeps its text.
  EXPECT_EQ(TextOf(w.ComboBox2), L"D:\\there");
}

TEST_F(MainWindow, MenuItemsAndHooks) {
  EXPECT_EQ(GetMenuItemCount(w.PopupMenu1), 1);
  EXPECT_EQ(GetMenuItemCount(w.N3), 6);
  // Extras has 8 entries: five items, a separator and the two copy toggles.
  EXPECT_EQ(GetMenuItemCount(w.Extras), 8);  // five items, a line, the two copy toggles
  std::vector<int> languages, themes;
  int n1 = 0;
  w.onLanguageItem = [&](int lang) { languages.push_back(lang); };
  w.onThemeItem = [&](int style) { themes.push_back(style); };
  w.onN1Click = [&] { ++n1; };
  // StyleNum set and then ThemeChanged moves the check mark to theme item 3 alone.
  w.StyleNum = 3;
  w.ThemeChanged();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(w.ItemChecked(kTheme0Item + static_cast<UINT>(i)), i == 3) << i;
  for (UINT item : {static_cast<UINT>(kLang1Item), kTheme0Item + 5u, static_cast<UINT>(kN1Item),
                    static_cast<UINT>(kRecordRunsItem), static_cast<UINT>(kVerifyItem)}) {
    // Posted as menu commands: the item id in the low word, 0 in the high word.
    PostMessageW(w.Form, WM_COMMAND, MAKEWPARAM(item, 0), 0);
  }
  Pump();
  // Each hook ran once with its own index: language 1, theme 5.
  EXPECT_EQ(languages, std::vector<int>{1});
  EXPECT_EQ(themes, std::vector<int>{5});
  EXPECT_EQ(n1, 1);
  // One command each turns the two toggles from unticked to ticked.
  EXPECT_TRUE(w.ItemChecked(kRecordRunsItem));
  EXPECT_TRUE(w.ItemChecked(kVerifyItem));
  const app::Settings s = w.CollectSettings();
  EXPECT_EQ(s.recordRuns, std::optional<bool>(true));
  EXPECT_EQ(s.verify, std::optional<bool>(true));
  // The free-space toggle was never held or ticked, so it stays absent.
  EXPECT_EQ(s.freeSpaceCheck, std::nullopt);
}

// Global because the subclass procedure has nowhere else to report. It is reset before each menu.
HMENU openedMenu = nullptr;

// Notes the first menu that opens over the window, and closes it.
LRESULT CALLBACK MenuWatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  // Only the first popup is recorded, so submenus opened afterwards cannot overwrite it.
  if (message == WM_INITMENUPOPUP && !openedMenu) {
    openedMenu = reinterpret_cast<HMENU>(wParam);
    // A shown popup menu runs its own loop until it is closed. The timer is killed on its first
    // tick and calls EndMenu inside that loop, so the test's SendMessageW returns. With no window,
    // SetTimer's returned id is the one passed to the callback.
    SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(nullptr, id);
      EndMenu();
    });
  }
  // Every message, the watched one included, continues to the window's own procedure.
  return DefSubclassProc(window, message, wParam, lParam);
}

TEST_F(MainWindow, RightClickOpensTheMenuOfWhatWasClicked) {
  // Subclass id 1, removed at the end so the watch does not outlive the test.
  SetWindowSubclass(w.Form, MenuWatch, 1, 0);
  // The control tells its parent (the system's default for a control
  // without a menu of its own).
  for (const auto& [control, menu] : {std::pair{w.CheckBox1, w.PopupMenu1}, std::pair{w.Label2, w.PopupMenu2},
                                      std::pair{w.CheckBox2, w.PopupMenu2}, std::pair{w.JvStatusBar1, w.PopupMenu2}}) {
    openedMenu = nullptr;
    RECT r;
    GetWindowRect(control, &r);
    // The point, in screen coordinates, lies 2 pixels inside the control's top-left corner.
    SendMessageW(control, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(control), MAKELPARAM(r.left + 2, r.top + 2));
    // CheckBox1 opens PopupMenu1; the label, CheckBox2 and the status bar open PopupMenu2.
    EXPECT_EQ(openedMenu, menu);
  }
  RemoveWindowSubclass(w.Form, MenuWatch, 1);
}

TEST_F(MainWindow, CapacityBoxIsRedAndTheListViewIsOwnerData) {
  const HDC dc = GetDC(w.Form);
  // The colour message is sent straight to the form with a real device context. The window's reply
  // sets the capacity box's text colour on that context.
  SendMessageW(w.Form, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w.JvCheckBox1));
  EXPECT_EQ(GetTextColor(dc), RGB(0xd0, 0, 0));
  // Reset to black so red left over from the first call cannot make the CheckBox4 check fail.
  SetTextColor(dc, RGB(0, 0, 0));
  SendMessageW(w.Form, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w.CheckBox4));
  EXPECT_NE(GetTextColor(dc), RGB(0xd0, 0, 0));
  ReleaseDC(w.Form, dc);
  // An owner-data list view holds no items itself; the window supplies them when asked.
  EXPECT_TRUE(GetWindowLongPtrW(w.JvListBox1, GWL_STYLE) & LVS_OWNERDATA);
  // The long-name list may be edited before it is saved.
  EXPECT_FALSE(GetWindowLongPtrW(w.Memo1, GWL_STYLE) & ES_READONLY);
  // The long-name list and Button4 and Button6 start hidden.
  EXPECT_FALSE(IsWindowVisible(w.Memo1));
  EXPECT_FALSE(IsWindowVisible(w.Button4));
  EXPECT_FALSE(IsWindowVisible(w.Button6));
  // The date pickers show the year first, in four digits.
  SYSTEMTIME day = Day(2020, 1, 2);
  SendMessageW(w.DateTimePicker1, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&day));
  // The picker's format puts the year first in four digits, with slashes.
  EXPECT_EQ(TextOf(w.DateTimePicker1), L"2020/01/02");
}

TEST_F(MainWindow, CloseAsksTheQueryThenRunsTheCloseSequence) {
  bool allow = false;
  int asked = 0, closed = 0;
  // Counts each call and answers with `allow` as it stands at that moment.
  w.closeQuery = [&] {
    ++asked;
    return allow;
  };
  w.closeHandler = [&] { ++closed; };
  // Kept in a local so IsWindow can test the handle after the form is destroyed.
  const HWND form = w.Form;
  SendMessageW(w.BitBtn1, BM_CLICK, 0, 0);
  Pump();
  // A refused close leaves the window alive and the close handler unrun.
  EXPECT_TRUE(IsWindow(form));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(closed, 0);
  // Its mnemonic, Alt+C, through the window's dialog navigation.
  SetFocus(w.CheckBox4);
  // In WM_SYSCHAR's lParam, bit 29 marks Alt held. The mnemonic reaches BitBtn1 only through
  // PreTranslate.
  PostMessageW(w.CheckBox4, WM_SYSCHAR, L'c', 0x20000001);
  Pump();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(closed, 0);
  // Once the query allows it, the close handler runs once and the window is destroyed.
  allow = true;
  SendMessageW(w.BitBtn1, BM_CLICK, 0, 0);
  Pump();
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(IsWindow(form));
}

// A pattern with a two-digit year is widened to four digits. One without a year falls back to
// yyyy/MM/dd.
TEST(StoredDate, PatternFormatAndParse) {
  EXPECT_EQ(StoredDatePattern(L"M/d/yy"), L"M/d/yyyy");
  EXPECT_EQ(StoredDatePattern(L"yyyy/MM/dd"), L"yyyy/MM/dd");
  EXPECT_EQ(StoredDatePattern(L"dd.MM"), L"yyyy/MM/dd");
  EXPECT_EQ(FormatStoredDate(L"yyyy/MM/dd", Day(2020, 1, 2)), "2020/01/02");
  EXPECT_EQ(FormatStoredDate(L"M/d/yyyy", Day(2020, 1, 2)), "1/2/2020");
  // Quoted text in the pattern is copied as it stands.
  EXPECT_EQ(FormatStoredDate(L"dd 'de' MM yyyy", Day(2020, 11, 2)), "02 de 11 2020");
  const auto parsed = ParseStoredDate(L"M/d/yyyy", "12/31/1999");
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(SameDay(*parsed, Day(1999, 12, 31)));
  // 29 February 2021 is no real day; wrong separators and empty text also give no date.
  EXPECT_FALSE(ParseStoredDate(L"yyyy/MM/dd", "2021/02/29"));
  EXPECT_FALSE(ParseStoredDate(L"yyyy/MM/dd", "2021-02-01"));
  EXPECT_FALSE(ParseStoredDate(L"yyyy/MM/dd", ""));
}

}  // namespace
}  // namespace tamberlo::winwindow
