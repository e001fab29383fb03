// The rules a front end used to decide itself, without widgets: the folder
// fields' events, the access switch's looks, the main window's geometry,
// the problem list's reasons and the histogram's picked day.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/condition_days.h"
#include "app/folder_fields.h"
#include "app/histogram_pick.h"
#include "app/history.h"
#include "app/layout.h"
#include "app/problem_reason.h"
#include "app/switch_looks.h"
#include "app/texts.h"
#include "app/themes.h"
#include "engine/walker.h"
#include "platform/localtime.h"
#include "test_util.h"

namespace tamberlo {
namespace {

namespace texts = app::texts;
using Strings = std::vector<std::string>;

// Two fields as plain strings, with the window's notice and Tree Copy.
class FakeFields : public app::IFolderFieldView {
 public:
  // Index 0 holds the source field and index 1 the destination field; every override below maps
  // its source flag the same way, so a test can seed or check either field directly by index.
  std::string text[2];
  Strings list[2];
  // -1 stands for no entry picked in the drop-down list, and FieldIndex hands it to the rules
  // unchanged.
  int index[2] = {-1, -1};
  std::string notice;
  bool treeCopy = true;
  // Reported through Running(); the "during a run" row sets it to show that a change during a run
  // leaves Tree Copy disabled even when both folders exist.
  bool running = false;

  std::string FieldText(bool source) const override { return text[source ? 0 : 1]; }
  Strings FieldList(bool source) const override { return list[source ? 0 : 1]; }
  int FieldIndex(bool source) const override { return index[source ? 0 : 1]; }
  void SetFieldText(bool source, const std::string& t) override { text[source ? 0 : 1] = t; }
  // Inserts before position at, so at 0 puts the text at the top of the history.
  void InsertEntry(bool source, int at, const std::string& t) override {
    Strings& l = list[source ? 0 : 1];
    l.insert(l.begin() + at, t);
  }
  // ASSERT_TRUE inside a void method returns only from this method on failure, so an out-of-range
  // removal is reported as a test failure and the erase is skipped.
  void RemoveEntry(bool source, int at) override {
    Strings& l = list[source ? 0 : 1];
    ASSERT_TRUE(at >= 0 && at < static_cast<int>(l.size())) << at;
    l.erase(l.begin() + at);
  }
  std::string Notice() const override { return notice; }
  void SetNotice(const std::string& t) override { notice = t; }
  void EnableTreeCopy(bool enabled) override { treeCopy = enabled; }
  bool Running() const override { return running; }
};

// kBrowsed stands for coming back from browsing, which the rules receive as TreeCopyBack.
enum class Event { kChange, kEnter, kDblClick, kExit, kCloseUp, kBrowsed };

// Maps each table event onto the one FolderFieldRules handler it stands for, so the case tables
// can list events as plain data.
void Send(app::FolderFieldRules& rules, Event event, bool source) {
  switch (event) {
    case Event::kChange: rules.Change(source); break;
    case Event::kEnter: rules.Enter(source); break;
    case Event::kDblClick: rules.DblClick(source); break;
    case Event::kExit: rules.Exit(source); break;
    case Event::kCloseUp: rules.CloseUp(source); break;
    case Event::kBrowsed: rules.TreeCopyBack(source); break;
  }
}

// The rules keep the history limit and the picked indexes in the globals PathLstMax, SrcLstIdx and
// DstLstIdx, which outlive a test; SetUp and TearDown put them back so a lowered limit or a
// leftover pick does not leak into the next test.
class FolderFieldRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app::PathLstMax = app::kPathLstMax;
    app::SrcLstIdx = app::DstLstIdx = 0;
  }
  void TearDown() override { SetUp(); }
  // A fresh temporary folder per test, whose path serves as the existing folder the change rows
  // type in.
  test::TempDir dir;
};

// The existence check and Tree Copy: what a change (or browsing) does to
// the notice and the button, for each field.
TEST_F(FolderFieldRulesTest, ChangeTable) {
  // missing names a child of the temporary folder that is never created, so it fails the existence
  // check.
  const std::string folder = dir.path(), missing = dir.path() + "/none";
  const std::string srcNotice = texts::kNoSourceNotice, dstNotice = texts::kNoDestinationNotice;
  struct Case {
    const char* name;
    Event event;
    bool source;
    // own is the text of the field the event is sent to, other that of the opposite field.
    std::string own, other, noticeBefore;
    bool treeCopyBefore, running;
    std::string noticeAfter;
    bool treeCopyAfter;
  };
  // Each row seeds the view, sends one event and checks notice and Tree Copy; e.g. "other still
  // missing" types a folder into the source while the destination is missing, so the destination's
  // notice stays and Tree Copy stays off.
  const Case cases[] = {
      {"missing source", Event::kChange, true, missing, folder, "", true, false, srcNotice, false},
      {"missing destination", Event::kChange, false, missing, folder, "", true, false, dstNotice, false},
      {"folder again", Event::kChange, true, folder, folder, srcNotice, false, false, "", true},
      {"emptied", Event::kChange, false, "", folder, dstNotice, false, false, "", true},
      {"other still missing", Event::kChange, true, folder, missing, dstNotice, false, false, dstNotice, false},
      {"other's notice stays", Event::kChange, true, folder, "", dstNotice, false, false, dstNotice, true},
      {"during a run", Event::kChange, true, folder, folder, srcNotice, false, true, "", false},
      {"browsed to a folder", Event::kBrowsed, false, folder, folder, dstNotice, false, false, "", true},
      {"browsing shows nothing", Event::kBrowsed, true, missing, folder, "", true, false, "", true},
      {"access note stays", Event::kChange, true, folder, folder, "note", true, false, "note", true},
  };
  // A new view and rules object per row keeps the rows apart; only the globals reset by the
  // fixture are shared.
  for (const Case& c : cases) {
    FakeFields view;
    app::FolderFieldRules rules(view);
    view.text[c.source ? 0 : 1] = c.own;
    view.text[c.source ? 1 : 0] = c.other;
    view.notice = c.noticeBefore;
    view.treeCopy = c.treeCopyBefore;
    view.running = c.running;
    Send(rules, c.event, c.source);
    EXPECT_EQ(view.notice, c.noticeAfter) << c.name;
    EXPECT_EQ(view.treeCopy, c.treeCopyAfter) << c.name;
    EXPECT_EQ(view.list[0], Strings{}) << c.name;  // no history at a change
  }
}

// The histories at Enter, double-click, leaving the field and the close-up.
TEST_F(FolderFieldRulesTest, HistoryEventTable) {
  // pickedIndex is what both fields' FieldIndex reports; srcLstIdxAfter is the value the rules
  // leave in the global SrcLstIdx.
  struct Case {
    const char* name;
    std::vector<std::pair<Event, bool>> events;  // event, source
    std::string text;                            // the source field's text before
    int pickedIndex;                             // where the source's list stands at a close-up
    Strings listAfter;
    std::string textAfter;
    int srcLstIdxAfter;
  };
  // Both fields start with this history, so the last check of each row can show the destination
  // list untouched by source events.
  const Strings start{"/a", "/b", "/c", "/d"};
  // "picked then emptied" traces a pick: a close-up at index 2 stores 2 in SrcLstIdx, then Enter
  // on an empty field deletes entry 2 ("/c") instead of entry 0. In "destination's pick is its
  // own" the destination's close-up leaves SrcLstIdx at 0, so entry 0 goes.
  const Case cases[] = {
      {"enter moves to the top", {{Event::kEnter, true}}, "/c", -1, {"/c", "/a", "/b", "/d"}, "/c", 0},
      {"double-click adds", {{Event::kDblClick, true}}, "/new", -1, {"/new", "/a", "/b", "/c", "/d"}, "/new", 0},
      {"leaving adds", {{Event::kExit, true}}, "/b", -1, {"/b", "/a", "/c", "/d"}, "/b", 0},
      {"leaving empty keeps", {{Event::kExit, true}}, "", -1, start, "", 0},
      {"enter empty deletes entry 0", {{Event::kEnter, true}}, "", -1, {"/b", "/c", "/d"}, "", 0},
      {"picked then emptied", {{Event::kCloseUp, true}, {Event::kEnter, true}}, "", 2, {"/a", "/b", "/d"}, "", 2},
      {"picked then double-click", {{Event::kCloseUp, true}, {Event::kDblClick, true}}, "", 3, {"/a", "/b", "/c"}, "",
       3},
      {"close-up with no entry keeps", {{Event::kCloseUp, true}, {Event::kEnter, true}}, "", -1, {"/b", "/c", "/d"},
       "", 0},
      {"destination's pick is its own", {{Event::kCloseUp, false}, {Event::kEnter, true}}, "", 1, {"/b", "/c", "/d"},
       "", 0},
  };
  for (const Case& c : cases) {
    // SetUp is called by hand for each row because the fixture runs it only once per test, and
    // earlier rows leave SrcLstIdx changed.
    SetUp();
    FakeFields view;
    app::FolderFieldRules rules(view);
    view.list[0] = view.list[1] = start;
    view.text[0] = c.text;
    view.index[0] = view.index[1] = c.pickedIndex;
    // Events run in table order: a close-up has to come before the Enter or double-click it
    // affects.
    for (auto [event, source] : c.events) Send(rules, event, source);
    EXPECT_EQ(view.list[0], c.listAfter) << c.name;
    EXPECT_EQ(view.text[0], c.textAfter) << c.name;
    EXPECT_EQ(app::SrcLstIdx, c.srcLstIdxAfter) << c.name;
    EXPECT_EQ(view.list[1], start) << c.name;
  }
}

// With the limit at 3, adding "/new" to {"/a","/b","/c"} drops the last entry. The limit is set
// after the rules are made, so they read it at the event.
TEST_F(FolderFieldRulesTest, FullListLosesItsLastEntryAndPickOutsideDeletesNothing) {
  FakeFields view;
  app::FolderFieldRules rules(view);
  app::PathLstMax = 3;
  view.list[0] = {"/a", "/b", "/c"};
  view.text[0] = "/new";
  rules.Enter(true);
  EXPECT_EQ(view.list[0], (Strings{"/new", "/a", "/b"}));
  // A pick beyond what the list holds now deletes nothing.
  app::SrcLstIdx = 7;
  // An empty field with a picked index deletes that entry; index 7 lies past the three entries, so
  // the list stays as it was.
  view.text[0].clear();
  rules.DblClick(true);
  EXPECT_EQ(view.list[0], (Strings{"/new", "/a", "/b"}));
}

// The switch's looks per class and language, and per step of the switch.
TEST(SwitchLooksTest, RefreshTable) {
  struct Case {
    app::AccessClass found;
    bool announce;
    int lang;
    const app::Text* caption;
    const app::Text* hint;  // nullptr: the hint stays
    const app::Text* message;
    bool capacityEnabled, accessDateUnticked;
    std::optional<bool> pickerEnabled;
    app::NoteChange note;
  };
  // In these rows a message appears only when announce is true, and the hint is set only when lang
  // is 1; the caption follows the class alone.
  const Case cases[] = {
      {app::AccessClass::kBlocked, false, 0, &texts::kBlockedCaption, nullptr, nullptr, false, true, std::nullopt,
       app::NoteChange::kClear},
      {app::AccessClass::kBlocked, true, 1, &texts::kBlockedCaption, &texts::kBlockedHint, &texts::kBlockedMessage,
       false, true, std::nullopt, app::NoteChange::kClear},
      {app::AccessClass::kReady, true, 0, &texts::kReadyCaption, nullptr, &texts::kReadyMessage, true, false, true,
       app::NoteChange::kAccessNote},
      {app::AccessClass::kReady, false, 1, &texts::kReadyCaption, &texts::kReadyHint, nullptr, true, false, true,
       app::NoteChange::kAccessNote},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.found) << " lang " << c.lang << " announce " << c.announce);
    const auto looks = app::RefreshLooks(c.found, c.announce, c.lang);
    ASSERT_TRUE(looks);
    EXPECT_EQ(looks->caption, std::string(c.caption->For(c.lang)));
    EXPECT_EQ(looks->hint, c.hint ? std::optional<std::string>(c.hint->For(c.lang)) : std::nullopt);
    EXPECT_EQ(looks->message, c.message ? std::optional<std::string>(c.message->For(c.lang)) : std::nullopt);
    // Every row that gives looks unticks the capacity check, whatever the class.
    EXPECT_TRUE(looks->capacityUnticked);
    EXPECT_EQ(looks->capacityEnabled, c.capacityEnabled);
    EXPECT_EQ(looks->accessDateUnticked, c.accessDateUnticked);
    EXPECT_EQ(looks->accessDateEnabled, c.pickerEnabled);
    EXPECT_EQ(looks->note, c.note);
    EXPECT_FALSE(looks->closeWindow);
  }
  // kNotAvailable and kError give no looks at all, so the window keeps what it shows.
  for (auto nothing : {app::AccessClass::kNotAvailable, app::AccessClass::kError}) {
    EXPECT_FALSE(app::RefreshLooks(nothing, true, 1));
  }
}

TEST(SwitchLooksTest, SwitchTable) {
  struct Case {
    bool towardsReady;
    app::SwitchAnswer answer;
    bool shown;
    const app::Text* caption;
    const app::Text* hint;
    std::optional<bool> capacityEnabled;
    bool accessDateUnticked, closes;
  };
  using A = app::SwitchAnswer;
  // kYes closes the window and shows the state switched to; kNo shows the state the switch started
  // from and keeps the window; kFailed and kUndoFailed give no looks. Only kYes towards blocked
  // unticks the access date.
  const Case cases[] = {
      {true, A::kYes, true, &texts::kReadyCaption, &texts::kReadyHint, std::nullopt, false, true},
      {true, A::kNo, true, &texts::kBlockedCaption, &texts::kBlockedHint, false, false, false},
      {false, A::kYes, true, &texts::kBlockedCaption, &texts::kBlockedHint, std::nullopt, true, true},
      {false, A::kNo, true, &texts::kReadyCaption, &texts::kReadyHint, std::nullopt, false, false},
      {true, A::kFailed, false, nullptr, nullptr, std::nullopt, false, false},
      {false, A::kUndoFailed, false, nullptr, nullptr, std::nullopt, false, false},
  };
  for (int lang : {0, 1}) {
    // The caption tells the direction; Japanese hints are set too (the
    // window hides them).
    EXPECT_TRUE(app::SwitchTowardsReady(texts::kBlockedCaption.For(lang), lang));
    EXPECT_FALSE(app::SwitchTowardsReady(texts::kReadyCaption.For(lang), lang));
    // A caption in the other language does not count, so the direction is told by the exact text
    // of this language.
    EXPECT_FALSE(app::SwitchTowardsReady(texts::kBlockedCaption.For(1 - lang), lang));
    EXPECT_EQ(app::SwitchValue(true), 0x80000001u);
    EXPECT_EQ(app::SwitchValue(false), 0x80000000u);
    // At the start of a switch towards ready the hint shows the blocked hint and the capacity box
    // is enabled; towards blocked the box is disabled and no caption is set yet.
    const app::SwitchLooks toReady = app::SwitchStartLooks(true, lang);
    EXPECT_EQ(toReady.hint, std::string(texts::kBlockedHint.For(lang)));
    EXPECT_EQ(toReady.capacityEnabled, true);
    const app::SwitchLooks toBlocked = app::SwitchStartLooks(false, lang);
    EXPECT_EQ(toBlocked.capacityEnabled, false);
    EXPECT_FALSE(toBlocked.caption);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "lang " << lang << " towards ready " << c.towardsReady << " answer "
                                      << static_cast<int>(c.answer));
      const auto looks = app::SwitchEndLooks(c.towardsReady, c.answer, lang);
      // has_value is asserted first, so the checks below never read an empty optional.
      ASSERT_EQ(looks.has_value(), c.shown);
      if (!looks) continue;
      EXPECT_EQ(looks->caption, std::string(c.caption->For(lang)));
      EXPECT_EQ(looks->hint, std::string(c.hint->For(lang)));
      EXPECT_EQ(looks->capacityEnabled, c.capacityEnabled);
      EXPECT_EQ(looks->accessDateUnticked, c.accessDateUnticked);
      EXPECT_EQ(looks->closeWindow, c.closes);
      EXPECT_FALSE(looks->message);
    }
  }
}

// Six combinations: only kind 0 ticked asks for a refresh and leaves the picker as it is; every
// other one sets the picker to the ticked state, and only kind 0 unticked clears the note.
TEST(SwitchLooksTest, DateBoxes) {
  for (int kind : {0, 1, 2}) {
    for (bool ticked : {false, true}) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " ticked " << ticked);
      const app::DateBoxLook look = app::DateBoxLooks(kind, ticked);
      const bool refresh = kind == 0 && ticked;
      EXPECT_EQ(look.refresh, refresh);
      EXPECT_EQ(look.pickerEnabled, refresh ? std::nullopt : std::optional<bool>(ticked));
      EXPECT_EQ(look.note, kind == 0 && !ticked ? app::NoteChange::kClear : app::NoteChange::kKeep);
    }
  }
}

// The window's places for a few client sizes.
TEST(LayoutTest, AnchoredPlaces) {
  namespace layout = app::layout;
  using R = layout::Rect;
  struct Case {
    const char* name;
    int width, height;
    R expected;
  };
  // BitBtn1 follows the right edge: 583 to 800 wide moves x from 495 to 712. JvListBox1 grows with
  // both edges (567x135 to 784x304) and at 10x100 shrinks to zero size. ComboBox1 at 700x431 grows
  // 117 wide and moves 100 down.
  const struct {
    const char* control;
    std::vector<Case> sizes;
  } table[] = {
      {"Label2", {{"design", 583, 331, {8, 8, 141, 17}}, {"larger", 900, 600, {8, 8, 141, 17}}}},
      {"BitBtn1", {{"design", 583, 331, {495, 3, 76, 24}}, {"wider", 800, 331, {712, 3, 76, 24}}}},
      {"JvListBox1",
       {{"design", 583, 331, {8, 33, 567, 135}},
        {"larger", 800, 500, {8, 33, 784, 304}},
        {"too small", 10, 100, {8, 33, 0, 0}}}},
      {"ComboBox1", {{"design", 583, 331, {102, 180, 404, 25}}, {"larger", 700, 431, {102, 280, 521, 25}}}},
      {"SpeedButton3", {{"larger", 700, 431, {648, 278, 40, 22}}}},
      {"DateTimePicker3", {{"larger", 700, 431, {460, 380, 92, 23}}}},
      {"JvStatusBar1", {{"smaller", 574, 262, {3, 239, 568, 20}}}},
  };
  for (const auto& row : table) {
    const layout::ControlPlace* place = layout::PlaceOf(row.control);
    ASSERT_NE(place, nullptr) << row.control;
    for (const Case& c : row.sizes) {
      EXPECT_EQ(layout::Anchored(*place, c.width, c.height), c.expected) << row.control << " " << c.name;
    }
  }
  // An unknown control name gives null; the main window holds 30 places in all.
  EXPECT_EQ(layout::PlaceOf("NoSuchControl"), nullptr);
  EXPECT_EQ(layout::MainWindowPlaces().size(), 30u);
  EXPECT_EQ(layout::RadioItemPlace(1), (R{108, 16, 96, 18}));
}

// A caption shrinks a pixel at a time until its widest line fits; not
// below 8 pixels.
TEST(LayoutTest, CaptionFitting) {
  namespace layout = app::layout;
  // Records every line and size measured, so the last check can show that lines are measured one
  // at a time.
  std::vector<std::pair<std::string, int>> measured;
  // Half the font size per character, as a plain measuring stand-in.
  auto measure = [&](std::string_view line, int pixels) {
    measured.emplace_back(std::string(line), pixels);
    return static_cast<int>(line.size()) * pixels / 2;
  };
  struct Case {
    const char* name;
    layout::CaptionKind kind;
    std::string caption;
    int width, iconWidth, designPixels, expected;
  };
  using K = layout::CaptionKind;
  // In "widest line", "longer line here" has 16 characters, so even at the 8-pixel floor it
  // measures 64, more than the 60-pixel field; fitting stops at the floor anyway.
  const Case cases[] = {
      {"fits as designed", K::kButton, "&Copy", 60, 0, 11, 11},           // 4 chars, room 50
      {"shrinks", K::kButton, "Tree &Copy now", 86, 0, 13, 11},           // 13 chars: 11*13/2=71 <= 76
      {"check box frame", K::kCheck, "Access date", 73, 0, 11, 9},        // room 51: 11*9/2=49
      {"icon takes room", K::kButton, "Close", 76, 16, 11, 11},           // room 46: 27
      {"icon and long text", K::kButton, "Close window", 76, 16, 11, 8},  // room 46: 12*8/2=48, floor 8
      {"widest line", K::kLabel, "ab\nlonger line here", 60, 0, 13, 8},
      {"label keeps &", K::kLabel, "a&b", 12, 0, 13, 8},
      {"date picker", K::kDatePicker, "ignored", 92, 0, 12, 12},  // "0000/00/00": 60 <= 68
  };
  for (const Case& c : cases) {
    // Buttons drop the & marker before measuring, labels keep it, and a date picker measures a
    // fixed pattern whatever its caption.
    const std::string text = layout::MeasuredCaption(c.kind, c.caption);
    // CaptionRoom takes the kind's frame and the icon off the width: a plain button 60 wide gives
    // 50, one 76 wide with a 16-pixel icon gives 46.
    const int room = layout::CaptionRoom(c.kind, c.width, c.iconWidth);
    EXPECT_EQ(layout::FitCaptionPixels(text, room, c.designPixels, measure), c.expected) << c.name;
  }
  EXPECT_EQ(layout::MeasuredCaption(K::kButton, "&Copy"), "Copy");
  EXPECT_EQ(layout::MeasuredCaption(K::kLabel, "a&b"), "a&b");
  EXPECT_EQ(layout::MeasuredCaption(K::kDatePicker, "x"), "0000/00/00");
  // Each line is measured on its own.
  measured.clear();
  // The trailing newline yields a third, empty line, and that one is measured too.
  layout::FitCaptionPixels("one\ntwo\n", 100, 10, measure);
  EXPECT_EQ(measured, (std::vector<std::pair<std::string, int>>{{"one", 10}, {"two", 10}, {"", 10}}));
}

// The reason a row of the problem list shows: the line it belongs to.
TEST(ConditionDaysTest, DefaultsWhereNoDayIsStored) {
  using app::CalendarDay;
  struct Case {
    CalendarDay today, created, modified, accessed;
  };
  // Created is 1 January of the year before today, modified six months after created, accessed
  // three months before today, clipped to the month: 2024-05-31 gives 2024-02-29.
  const Case cases[] = {
      {{2026, 12, 14}, {2025, 1, 1}, {2025, 7, 1}, {2026, 9, 14}},
      {{2024, 5, 31}, {2023, 1, 1}, {2023, 7, 1}, {2024, 2, 29}},  // a shorter month: its last day
      {{2023, 2, 15}, {2022, 1, 1}, {2022, 7, 1}, {2022, 11, 15}},  // back over the year's start
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::DefaultCreatedDay(c.today), c.created);
    EXPECT_EQ(app::DefaultModifiedDay(app::DefaultCreatedDay(c.today)), c.modified);
    EXPECT_EQ(app::DefaultAccessedDay(c.today), c.accessed);
  }
  // The settings file's form of a date, from the user's short date picture.
  EXPECT_EQ(app::StoredDatePicture("M/d/yy"), "M/d/yyyy");
  EXPECT_EQ(app::StoredDatePicture("dd.MM.yyyy"), "dd.MM.yyyy");
  EXPECT_EQ(app::StoredDatePicture("yy/MM/dd"), "yyyy/MM/dd");
  EXPECT_EQ(app::StoredDatePicture("dd MMM"), "yyyy/MM/dd");
  // Six months after a stored created day, clipped to the month.
  EXPECT_EQ(app::DefaultModifiedDay({2024, 8, 31}), (CalendarDay{2025, 2, 28}));
}

TEST(ProblemLinesTest, ReasonByRow) {
  app::ProblemLines lines;
  // With no lines added, no row has a reason.
  EXPECT_FALSE(lines.ReasonAt(0, 1));
  const std::string longPath = std::string(engine::kLongPathMark) + "/deep/path";
  const std::string failed = std::string(engine::kFailureMark) + "/src/file";
  // Add gives a line's first row; every row up to the next line's first row belongs to it, so rows
  // 2 and 3 resolve to the failed line and row 9 to the last one.
  lines.Add(0, longPath);
  lines.Add(1, failed);  // a name with two line breaks: rows 1 to 3
  // SetLastError gives its error to the line added just before it: EIO goes to the failed line,
  // EACCES to "/src/unreadable", and "/src/folder" keeps 0.
  lines.SetLastError(EIO);
  lines.Add(4, "/src/unreadable");
  lines.SetLastError(EACCES);
  lines.Add(5, "/src/folder");
  struct Case {
    int row;
    std::string line;
    int error;
  };
  const Case cases[] = {{0, longPath, 0}, {1, failed, EIO}, {3, failed, EIO}, {4, "/src/unreadable", EACCES},
                        {5, "/src/folder", 0}, {9, "/src/folder", 0}};
  for (int lang : {0, 1}) {
    for (const Case& c : cases) {
      EXPECT_EQ(lines.ReasonAt(c.row, lang), app::ProblemReason(c.line, c.error, lang)) << c.row << " " << lang;
    }
  }
  // Rows 2 and 4 belong to different lines with different errors, so their reasons differ.
  EXPECT_NE(*lines.ReasonAt(2, 1), *lines.ReasonAt(4, 1));
  lines.Clear();
  EXPECT_TRUE(lines.Empty());
  // After Clear, a row that had a reason has none.
  EXPECT_FALSE(lines.ReasonAt(3, 0));
}

// The histogram's chosen days: the ticked conditions first, then clicks.
TEST(HistogramPicksTest, ChosenAndClicked) {
  engine::DateConditions dates;
  dates.modified = {true, platform::LocalDay(2024, 5, 2)};
  dates.created = {false, platform::LocalDay(2020, 1, 1)};
  // Only a ticked condition gives a chosen day: modified is ticked, created holds a day but is
  // unticked.
  app::HistogramPicks picks(dates);
  EXPECT_FALSE(picks.Chosen(app::DateKind::kAccess));
  EXPECT_EQ(picks.Chosen(app::DateKind::kModified), (app::CalendarDay{2024, 5, 2}));
  EXPECT_FALSE(picks.Chosen(app::DateKind::kCreated));

  // Three weekly buckets; a click picks the first day of the bucket clicked.
  std::vector<app::HistogramBucket> buckets(3);
  buckets[0].first = {2023, 1, 2};
  buckets[1].first = {2023, 1, 9};
  buckets[2].first = {2023, 1, 16};
  struct Case {
    app::DateKind kind;
    int index;
    bool walking;
    std::optional<app::CalendarDay> picked;
  };
  // A click is ignored while the walk runs or when the index lies outside 0 to 2, and Chosen then
  // keeps its earlier value; the last row replaces the ticked 2024-05-02 with 2023-01-16.
  const Case cases[] = {
      {app::DateKind::kCreated, 1, true, std::nullopt},  // the walk still runs
      {app::DateKind::kCreated, 3, false, std::nullopt},
      {app::DateKind::kCreated, -1, false, std::nullopt},
      {app::DateKind::kCreated, 1, false, app::CalendarDay{2023, 1, 9}},
      {app::DateKind::kModified, 2, false, app::CalendarDay{2023, 1, 16}},
  };
  for (const Case& c : cases) {
    // before is read first so the check below can show that an ignored click changes nothing.
    const auto before = picks.Chosen(c.kind);
    EXPECT_EQ(picks.Click(c.kind, buckets, c.index, c.walking), c.picked) << c.index;
    EXPECT_EQ(picks.Chosen(c.kind), c.picked ? c.picked : before) << c.index;
  }
  // Clicks on other kinds leave access without a chosen day.
  EXPECT_FALSE(picks.Chosen(app::DateKind::kAccess));
}

// The themes' colour table (painted by the Windows window) holds the colours
// of the Qt window's style sheets, rule by rule, so the two cannot drift.
std::string StyleSheetColour(const std::string& sheet, const std::string& selector, const std::string& property) {
  // A newline before both sheet and selector lets the first rule match and keeps a selector from
  // matching inside a longer one, e.g. "QLabel {" inside "QStatusBar QLabel {".
  const std::string head = "\n" + selector + " {";
  // The offset found in the prefixed text is, in the sheet itself, the selector's first character;
  // the body starts head.size() - 1 characters later, just past the "{".
  const std::size_t rule = ("\n" + sheet).find(head);
  // A readable complaint instead of a colour makes the comparison fail with a message naming the
  // missing rule.
  if (rule == std::string::npos) return "no rule " + selector;
  const std::size_t end = sheet.find('}', rule);
  const std::string body = sheet.substr(rule + head.size() - 1, end - (rule + head.size() - 1));
  // "property: value;" at the start of a declaration.
  std::size_t at = 0;
  while ((at = body.find(property + ":", at)) != std::string::npos) {
    // A match counts only at the body's start or after a space or ";", so searching "color:" skips
    // the tail of "background-color:".
    if (at == 0 || body[at - 1] == ' ' || body[at - 1] == ';') break;
    ++at;
  }
  if (at == std::string::npos) return "no " + property + " in " + selector;
  // The value runs from after the colon up to the next ";", leading spaces included; the "#"
  // search below skips them.
  std::string value = body.substr(at + property.size() + 1, body.find(';', at) - (at + property.size() + 1));
  // A gradient paints with its middle stop.
  if (const std::size_t stop = value.find("stop:0.5 "); stop != std::string::npos) value = value.substr(stop + 9, 7);
  const std::size_t hash = value.find('#');
  // A value without "#" is returned whole, so a mismatch shows it in the failure message.
  return hash == std::string::npos ? value : value.substr(hash, 7);
}

// Formats a 0xRRGGBB value as lowercase "#rrggbb"; eight bytes hold "#", six digits and the
// terminator.
std::string Hex(std::uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(colour));
  return text;
}

TEST(ThemeColours, AreTheStyleSheetsColours) {
  struct Place {
    const char* selector;
    const char* property;
    // A pointer to member lets one table name which colour of a theme each selector and property
    // must match.
    std::uint32_t app::ThemeColours::*field;
  };
  const char* const kFields = "QLineEdit, QComboBox, QDateEdit, QPlainTextEdit, QListView";
  const Place places[] = {
      {"QWidget", "background-color", &app::ThemeColours::window},
      {"QWidget", "color", &app::ThemeColours::text},
      {"QWidget:disabled", "color", &app::ThemeColours::disabledText},
      {"QPushButton, QToolButton", "background-color", &app::ThemeColours::button},
      {"QPushButton, QToolButton", "color", &app::ThemeColours::buttonText},
      {"QPushButton, QToolButton", "border", &app::ThemeColours::buttonBorder},
      {"QPushButton:disabled, QToolButton:disabled", "background-color", &app::ThemeColours::buttonDisabled},
      {"QPushButton:disabled, QToolButton:disabled", "color", &app::ThemeColours::buttonDisabledText},
      {kFields, "background-color", &app::ThemeColours::field},
      {kFields, "color", &app::ThemeColours::fieldText},
      {kFields, "border", &app::ThemeColours::fieldBorder},
      {"QPlainTextEdit#Memo1", "background-color", &app::ThemeColours::memo},
      {"QPlainTextEdit#Memo1", "color", &app::ThemeColours::memoText},
      {"QListView::item:selected", "background-color", &app::ThemeColours::selection},
      {"QListView::item:selected", "color", &app::ThemeColours::selectionText},
      {"QStatusBar QLabel", "background-color", &app::ThemeColours::status},
      {"QStatusBar QLabel", "color", &app::ThemeColours::statusText},
      {"QStatusBar QLabel", "border", &app::ThemeColours::statusBorder},
      {"QGroupBox", "border", &app::ThemeColours::groupBorder},
      {"QCheckBox#JvCheckBox1", "color", &app::ThemeColours::capacity},
      {"QCheckBox#JvCheckBox1:disabled", "color", &app::ThemeColours::capacityDisabled},
  };
  // Entry 0 is unstyled and has no sheet; themes 1 to 5 are checked, and 6 and -1 give null.
  ASSERT_FALSE(app::kThemeColours[0].styled);
  EXPECT_EQ(app::ThemeColoursFor(6), nullptr);
  EXPECT_EQ(app::ThemeColoursFor(-1), nullptr);
  int dark = 0;
  for (int n = 1; n <= 5; ++n) {
    const app::ThemeColours& theme = *app::ThemeColoursFor(n);
    ASSERT_TRUE(theme.styled);
    // Each styled theme names its .qss under shell/themes in the source tree.
    const std::string sheet =
        test::ReadFile(std::string(TAMBERLO_SOURCE_DIR) + "/shell/themes/" + theme.resource + ".qss");
    ASSERT_FALSE(sheet.empty()) << theme.resource;
    for (const Place& place : places) {
      EXPECT_EQ(Hex(theme.*place.field), StyleSheetColour(sheet, place.selector, place.property))
          << theme.resource << ": " << place.selector << " " << place.property;
    }
    // A bool adds as 0 or 1, so dark counts the dark themes; exactly one of the five is dark.
    dark += app::IsDarkTheme(theme);
  }
  EXPECT_TRUE(app::IsDarkTheme(*app::ThemeColoursFor(2)));  // "ダーク"
  EXPECT_EQ(dark, 1);
}

}  // namespace
}  // namespace tamberlo
