// The application layer, without widgets: the Tree Copy command, the
// last-access state, the settings value, the history rules, the setting's
// text form, the long-name list file and the store the lists keep paths in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/chunked_list.h"
#include "app/history.h"
#include "app/ini_file.h"
#include "app/last_access.h"
#include "app/last_run.h"
#include "app/long_name_list.h"
#include "app/results.h"
#include "app/settings.h"
#include "app/text_blocks.h"
#include "app/tree_copy.h"
#include "app_fakes.h"
#include "platform/codepage.h"
#include "platform/text_file.h"
#include "test_util.h"

namespace tamberlo {
namespace {

using test::FakeStore;
using test::RecordingView;
using test::ScriptedAsk;
namespace fs = std::filesystem;

// ---- The Tree Copy command ----

// Counts the long-name lines into the view, as a front end's list does.
class ViewSink : public test::RecordingSink {
 public:
  explicit ViewSink(RecordingView& view) : view_(view) {}
  void AddLongName(std::string_view line) override {
    test::RecordingSink::AddLongName(line);
    ++view_.longNames;
  }

 private:
  RecordingView& view_;
};

struct Folders {
  std::string source, destination;
};
// A run of the folders with |conditions| (and their options), reported to
// |sink| and stopped by the sink's stop.
app::TreeCopyResult RunCopy(const Folders& folders, RecordingView& view, test::RecordingSink& sink,
                            const engine::FixedConditions& conditions, app::IAskUser& ask, app::LastAccessState& state,
                            const std::string& recordFile = std::string()) {
  app::RunRequest request;
  request.source = folders.source;
  request.destination = folders.destination;
  request.conditions = &conditions;
  request.options = conditions;
  request.recordFile = recordFile;
  request.stop = &sink.stop;
  view.sink = &sink;
  return app::RunTreeCopy(request, view, ask, state);
}

class TreeCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetLegacyCodePage(932);
    src = dir / "src";
    dst = dir / "dst";
    fs::create_directories(src);
    fs::create_directories(dst);
    test::WriteFile(src + "/a.txt", "a");
    conditions.dates.modified = {true, platform::LocalDay(2000, 1, 1)};
  }
  app::TreeCopyResult Run() { return RunCopy({src, dst}, view, sink, conditions, ask, state); }

  test::TempDir dir;
  std::string src, dst;
  RecordingView view;
  ViewSink sink{view};
  engine::FixedConditions conditions;
  ScriptedAsk ask;
  FakeStore store;
  app::LastAccessState state{store, ask};
};

TEST_F(TreeCopyTest, AFailedFolderCheckShowsItsTextAndWalksNothing) {
  struct Case {
    std::string source, destination;
    const char* text;
  } cases[] = {
      {"", "", "転送フォルダーを設定してください"},
      {"", "/tmp", "転送元フォルダーを設定してください"},
      {"/tmp", "", "転送先フォルダーを設定してください"},
      {"/tmp", "/tmp", "転送元と転送先が同じフォルダーです"},
  };
  for (const Case& c : cases) {
    RecordingView v;
    ViewSink s(v);
    EXPECT_EQ(RunCopy({c.source, c.destination}, v, s, conditions, ask, state), app::TreeCopyResult::kCheckFailed);
    EXPECT_EQ(v.calls, (std::vector<std::string>{"begin", "check failed"})) << c.text;
    EXPECT_EQ(v.shown, std::vector<std::string>{c.text});
    EXPECT_TRUE(s.processed.empty());
  }
}

TEST_F(TreeCopyTest, StepsInOrderWithTheEndReportOfModeAbortAndList) {
  struct Case {
    bool capacity, abort, listed;
    const char* report;
  } cases[] = {
      {false, false, false, "コピー処理が完了しました"},
      {true, false, false, "チェックが完了しました"},
      {true, false, true, "チェックが完了しました\r\nコピーできなかったファイルあるいは\r\n長いファイル名のリストがあります"},
      {true, true, false, "チェックを中断しました"},
  };
  for (const Case& c : cases) {
    RecordingView v;
    ViewSink s(v);
    v.capacityCheck = conditions.capacityCheck = c.capacity;
    if (c.listed && !test::MakeLink("/nonexistent/target", src + "/dangling")) GTEST_SKIP() << test::kNoLinks;
    if (c.abort) s.onProcessed = [&s](std::string_view) { s.stop.Raise(); };
    s.stop.Raise();  // a stop left by an earlier run is cleared
    const app::TreeCopyResult result = RunCopy({src, dst}, v, s, conditions, ask, state);
    EXPECT_EQ(result, c.abort ? app::TreeCopyResult::kAborted : app::TreeCopyResult::kCompleted);
    EXPECT_EQ(v.calls, (std::vector<std::string>{"begin", "walk", "walked", "report", "caption Tamberlo", "finish"}));
    EXPECT_EQ(v.shown, std::vector<std::string>{c.report});
    EXPECT_TRUE(ask.confirmations.empty());  // no access date ticked
    fs::remove(src + "/dangling");
  }
  EXPECT_EQ(test::ReadFile(dst + "/a.txt"), "a");  // the copy run wrote, the checks did not
}

// One rule for every front end: a copy that completes with no problem
// line, and with the front end's outputs whole, is the pair's last
// success; a capacity check, a stopped run or a problem is not.
TEST_F(TreeCopyTest, RecordsOnlyACleanCompletedCopy) {
  struct Case {
    const char* name;
    bool capacity, abort, problem, outputsFailed, recorded;
  } cases[] = {
      {"clean copy", false, false, false, false, true},
      {"capacity check", true, false, false, false, false},
      {"stopped", false, true, false, false, false},
      {"a problem line", false, false, true, false, false},
      {"an output not whole", false, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir settings;
    const std::string record = settings / "LastRuns.txt";
    RecordingView v;
    ViewSink s(v);
    v.capacityCheck = conditions.capacityCheck = c.capacity;
    v.outputsFailed = c.outputsFailed;
    if (c.problem && !test::MakeLink("/nonexistent/target", src + "/dangling")) GTEST_SKIP() << test::kNoLinks;
    if (c.abort) s.onProcessed = [&s](std::string_view) { s.stop.Raise(); };
    RunCopy({src, dst}, v, s, conditions, ask, state, record);
    EXPECT_EQ(app::LastSuccessfulRun(record, src, dst).has_value(), c.recorded);
    EXPECT_EQ(v.calls.back(), "finish");
    fs::remove(src + "/dangling");
  }
}

TEST_F(TreeCopyTest, ContinueQuestionRestoresTheInitialValueWhenTheUserIsDone) {
  struct Case {
    bool capacity, answer;
    std::uint32_t initial;
    bool restore;
  } cases[] = {
      {true, true, 0x80000001u, false},   // check, yes
      {false, false, 0x80000000u, true},  // copy, no, differs
      {false, false, 0x80000001u, false},  // copy, no, equal
      {true, false, 0u, true},            // check, no, initial 0
  };
  for (const Case& c : cases) {
    RecordingView v;
    ViewSink s(v);
    ScriptedAsk a;
    FakeStore st;
    app::LastAccessState la(st, a);
    la.pause = [](int) {};
    v.accessDate = true;
    v.capacityCheck = conditions.capacityCheck = c.capacity;
    la.OrgNDisLAUpd = c.initial;
    la.CrntNDisLAUpd = 0x80000001u;
    a.answers = {c.answer};
    RunCopy({src, dst}, v, s, conditions, a, la);
    ASSERT_EQ(a.confirmations.size(), 1u);
    EXPECT_EQ(a.confirmations[0], c.capacity ? "引き続きコピー処理を\r\n実行しますか?"
                                               : "引き続きコピー処理あるいは\r\nチェックを実行しますか?");
    EXPECT_EQ(la.PCShutDownFlg, c.restore);
    if (c.restore) {
      EXPECT_EQ(st.writes, std::vector<std::uint32_t>{c.initial == 0 ? 0x80000000u : c.initial});
      EXPECT_EQ(la.OrgNDisLAUpd, c.initial);  // a copy was written, not the field
      EXPECT_EQ(a.messages, std::vector<std::string>{"プログラムを終了後\r\nPCを再起動します"});
      EXPECT_EQ(la.CrntNDisLAUpd, 0x80000001u);
    } else {
      EXPECT_TRUE(st.writes.empty());
      EXPECT_TRUE(a.messages.empty());
    }
    EXPECT_EQ(v.calls.back(), "finish");  // the buttons come back after the question
  }
}

// The restore at the end of an access-date run announces a restart only
// when its write changed the store: a store that cannot be opened (no
// record folder on Linux, a registry key the user may not write on
// Windows) or that already holds the initial value restores nothing, and
// nothing is promised, nothing is due at close, and the access-date box is
// saved as it is.
TEST_F(TreeCopyTest, RestoreAnnouncesARestartOnlyWhenItChangedTheStore) {
  struct Case {
    const char* name;
    bool openable;
    std::optional<std::uint32_t> held;  // what the store holds before the run
    std::uint32_t initial, start;
    bool announced;
  } cases[] = {
      {"not opened, nothing readable", false, std::nullopt, 0x80000000u, 0u, false},
      {"not opened, a value readable", false, 0x80000001u, 0x80000000u, 0x80000001u, false},
      {"already holds the initial value", true, 0x80000000u, 0x80000000u, 0u, false},
      {"changed", true, 0x80000001u, 0x80000000u, 0x80000001u, true},
      {"changed, nothing readable before", true, std::nullopt, 0x80000002u, 0u, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingView v;
    ViewSink s(v);
    ScriptedAsk a;
    FakeStore st;
    st.openable = c.openable;
    if (c.held) st.Holds(*c.held);
    app::LastAccessState la(st, a);
    la.pause = [](int) {};
    v.accessDate = true;
    la.OrgNDisLAUpd = c.initial;
    la.CrntNDisLAUpd = c.start;
    a.answers = {false};  // not going on
    RunCopy({src, dst}, v, s, conditions, a, la);
    EXPECT_EQ(a.confirmations.size(), 1u);
    EXPECT_EQ(a.messages, c.announced ? std::vector<std::string>{"プログラムを終了後\r\nPCを再起動します"}
                                      : std::vector<std::string>{});
    EXPECT_EQ(la.PCShutDownFlg, c.announced);
    EXPECT_EQ(la.RestartOffered(), c.announced);
    EXPECT_EQ(la.AccessDateSavedUnticked(), c.announced);
    // The close query finds the same: nothing more is due.
    la.CloseQuery();
    EXPECT_EQ(la.RestartOffered(), c.announced);
    EXPECT_TRUE(a.errors.empty());
    EXPECT_EQ(v.calls.back(), "finish");
  }
}

TEST_F(TreeCopyTest, TextsAreInTheLanguageOfTheMomentTheyAreShown) {
  // A language chosen during the run (before the relaunch) applies to the
  // end report.
  sink.onProcessed = [this](std::string_view) { conditions.langNum = 1; };
  Run();
  EXPECT_EQ(view.shown, std::vector<std::string>{"Copy process completed"});
}

TEST_F(TreeCopyTest, ClosingDuringTheRunSkipsReportAndQuestion) {
  view.closing = true;
  view.accessDate = true;
  Run();
  EXPECT_EQ(view.calls, (std::vector<std::string>{"begin", "walk", "walked", "caption Tamberlo", "finish"}));
  EXPECT_TRUE(ask.confirmations.empty());
}

TEST_F(TreeCopyTest, AFrontEndThatCannotTakeTheRunWalksNothing) {
  view.takesRun = false;
  EXPECT_EQ(Run(), app::TreeCopyResult::kNotStarted);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"begin", "walk", "finish"}));
  EXPECT_FALSE(fs::exists(dst + "/a.txt"));
}

// ---- The last-access state ----

class LastAccessTest : public ::testing::Test {
 protected:
  void SetUp() override { state.pause = [this](int ms) { paused.push_back(ms); }; }
  FakeStore store;
  ScriptedAsk ask;
  app::LastAccessState state{store, ask};
  std::vector<int> paused;
};

TEST_F(LastAccessTest, RefreshClassesAndWhatItTakes) {
  using RO = lastaccess::ReadOutcome;
  struct Case {
    RO read;
    bool changeFlag, announce;
    app::AccessClass found;
    std::uint32_t org, crnt;
  } cases[] = {
      {{RO::kNotAvailable, 0, {}}, true, false, app::AccessClass::kNotAvailable, 7, 9},
      {{RO::kError, 0, "NtfsDisableLastAccessUpdate: broken"}, true, false, app::AccessClass::kError, 7, 9},
      {{RO::kValue, 0x80000000u, {}}, false, false, app::AccessClass::kBlocked, 7, 0x80000000u},
      {{RO::kValue, 0x80000002u, {}}, true, true, app::AccessClass::kBlocked, 0x80000002u, 9},
      {{RO::kValue, 0u, {}}, false, true, app::AccessClass::kBlocked, 7, 9},
      {{RO::kValue, 0x80000003u, {}}, true, false, app::AccessClass::kReady, 0x80000003u, 0x80000003u},
      {{RO::kValue, 0xFFFFFFFFu, {}}, false, true, app::AccessClass::kReady, 7, 9},
      {{RO::kValue, 1u, {}}, false, true, app::AccessClass::kReady, 7, 9},
  };
  for (const Case& c : cases) {
    store.read = c.read;
    state.OrgNDisLAUpd = 7;
    state.CrntNDisLAUpd = 9;
    state.OrgNDisLAUpdChgFlg = c.changeFlag;
    state.OrgNDisLAUpdKnownFlg = false;
    ask.errors.clear();
    EXPECT_EQ(state.Refresh(c.announce), c.found) << c.read.value;
    EXPECT_EQ(state.OrgNDisLAUpd, c.org);
    EXPECT_EQ(state.CrntNDisLAUpd, c.crnt);
    EXPECT_EQ(state.OrgNDisLAUpdKnownFlg, c.org != 7);
    EXPECT_EQ(ask.errors.size(), c.found == app::AccessClass::kError ? 1u : 0u);
  }
}

TEST_F(LastAccessTest, SwitchWritesWaitsAsksAndUndoes) {
  enum class Store { kWritable, kFailing, kNotOpened };
  struct Case {
    std::uint32_t value, start;
    bool answer;
    Store store;
    app::SwitchAnswer result;
    std::vector<std::uint32_t> writes;
    std::uint32_t startAfter;
    bool restart;
    std::vector<std::string> messages;
  } cases[] = {
      {0x80000001u, 0x80000000u, true, Store::kWritable, app::SwitchAnswer::kYes, {0x80000001u}, 0x80000000u, true, {}},
      {0x80000001u, 0x80000000u, false, Store::kWritable, app::SwitchAnswer::kNo, {0x80000001u, 0x80000000u},
       0x80000000u, false, {"元の状態に戻しました"}},
      // A start value of 0 (nothing readable at start) is written as
      // 0x80000000, in the field too.
      {0x80000000u, 0u, false, Store::kWritable, app::SwitchAnswer::kNo, {0x80000000u, 0x80000000u}, 0x80000000u,
       false, {"元の状態に戻しました"}},
      {0x80000000u, 0x80000001u, true, Store::kFailing, app::SwitchAnswer::kFailed, {}, 0x80000001u, false, {}},
      // A store that cannot be opened (no record folder, no right to the
      // registry key) takes nothing: no restart is offered for it.
      {0x80000001u, 0x80000000u, true, Store::kNotOpened, app::SwitchAnswer::kFailed, {}, 0x80000000u, false,
       {"アクセス制御の設定に書き込めませんでした\r\n何も変更していません"}},
  };
  for (const Case& c : cases) {
    FakeStore st;
    ScriptedAsk a;
    app::LastAccessState la(st, a);
    la.pause = [](int) {};
    st.failWrites = c.store == Store::kFailing;
    st.openable = c.store != Store::kNotOpened;
    la.CrntNDisLAUpd = c.start;
    a.answers = {c.answer};
    EXPECT_EQ(la.Switch(c.value, 0), c.result);
    EXPECT_EQ(st.writes, c.writes);
    EXPECT_EQ(la.CrntNDisLAUpd, c.startAfter);
    EXPECT_EQ(la.PCShutDownFlg, c.restart);
    EXPECT_EQ(a.messages, c.messages);
    EXPECT_EQ(a.confirmations.size(), c.store == Store::kWritable ? 1u : 0u);
    EXPECT_EQ(a.errors.size(), c.store == Store::kFailing ? 1u : 0u);
  }
  // The English notice.
  FakeStore st;
  st.openable = false;
  ScriptedAsk a;
  app::LastAccessState la(st, a);
  la.pause = [](int) {};
  EXPECT_EQ(la.Switch(0x80000001u, 1), app::SwitchAnswer::kFailed);
  EXPECT_EQ(a.messages, std::vector<std::string>{"The access control setting could not be written.\r\nNothing was changed."});
}

TEST_F(LastAccessTest, CloseQueryWritesADifferingInitialValueBack) {
  struct Case {
    std::uint32_t org, crnt;
    bool failWrites;
    std::vector<std::uint32_t> writes;
    bool restart;
  } cases[] = {
      {0x80000001u, 0x80000001u, false, {}, false},
      {0x80000001u, 0x80000000u, false, {0x80000001u}, true},
      {0u, 0x80000001u, false, {0x80000000u}, true},  // a 0 is written as 0x80000000; the field keeps 0
      {0x80000001u, 0x80000000u, true, {}, false},   // shown, and the window still closes
  };
  for (const Case& c : cases) {
    FakeStore st;
    ScriptedAsk a;
    app::LastAccessState la(st, a);
    std::vector<int> p;
    la.pause = [&p](int ms) { p.push_back(ms); };
    st.failWrites = c.failWrites;
    la.OrgNDisLAUpd = c.org;
    la.CrntNDisLAUpd = c.crnt;
    la.CloseQuery();
    EXPECT_EQ(st.writes, c.writes);
    EXPECT_EQ(la.PCShutDownFlg, c.restart);
    EXPECT_EQ(la.OrgNDisLAUpd, c.org);
    EXPECT_EQ(p, c.restart ? std::vector<int>{500} : std::vector<int>{});
    EXPECT_EQ(a.errors.size(), c.failWrites ? 1u : 0u);
  }
}

// The close query's restore makes the restart due (and the access-date
// box saved unticked) only when it changed the store.
TEST_F(LastAccessTest, CloseQueryWithAStoreThatCannotBeOpenedMakesNothingDue) {
  struct Case {
    bool openable;
    std::optional<std::uint32_t> held;
    bool due;
  } cases[] = {
      {false, std::nullopt, false}, {false, 0x80000001u, false}, {true, 0x80000002u, false}, {true, 0x80000001u, true}};
  for (const Case& c : cases) {
    FakeStore st;
    ScriptedAsk a;
    st.openable = c.openable;
    if (c.held) st.Holds(*c.held);
    app::LastAccessState la(st, a);
    la.pause = [](int) {};
    la.OrgNDisLAUpd = 0x80000002u;
    la.CrntNDisLAUpd = 0;
    la.CloseQuery();
    EXPECT_EQ(la.PCShutDownFlg, c.due) << c.openable;
    EXPECT_EQ(la.AccessDateSavedUnticked(), c.due) << c.openable;
    EXPECT_TRUE(a.messages.empty() && a.errors.empty());
  }
}

// An initial value chosen in the dialog makes the restart due; a close
// whose write of it reaches no store (gone since the dialog's OK) takes that
// back, as nothing would come into force.
TEST_F(LastAccessTest, InitialValueChosenButNotWrittenRestartsNothing) {
  for (const bool openable : {true, false}) {
    FakeStore st;
    ScriptedAsk a;
    app::LastAccessState la(st, a);
    la.pause = [](int) {};
    la.OrgNDisLAUpd = la.CrntNDisLAUpd = 0x80000000u;
    ASSERT_EQ(la.AcceptInitialValue("80000001", 0x80000000u, 0), app::InitialValueResult::kChanged);
    st.openable = openable;
    la.CloseQuery();
    EXPECT_EQ(la.PCShutDownFlg, openable) << openable;
    EXPECT_EQ(st.writes, openable ? std::vector<std::uint32_t>{0x80000001u} : std::vector<std::uint32_t>{});
  }
}

// OK with another value while the store cannot be written (a user who is no
// administrator, no record at all): the value would never be written, so no
// restart is promised or made due; the user is told why, and the initial
// value stays as it was and is not saved. The value shown and a text that is
// no number are answered as with any store.
TEST_F(LastAccessTest, InitialValueTheStoreCannotTakeChangesNothing) {
  struct Case {
    const char* text;
    int lang;
    bool readable;  // the store holds a value the user may read
    app::InitialValueResult result;
    const char* said;
    bool error;
  } cases[] = {
      {"80000001", 0, true, app::InitialValueResult::kNotWritable,
       "アクセス制御の設定は管理者だけが変更できます\r\n初期値は変更していません", false},
      {"80000003", 1, false, app::InitialValueResult::kNotWritable,
       "Only an administrator can change the access control setting.\r\nThe initial value was not changed.", false},
      {"0", 1, true, app::InitialValueResult::kNotWritable,
       "Only an administrator can change the access control setting.\r\nThe initial value was not changed.", false},
      {"80000002", 0, true, app::InitialValueResult::kUnchanged, nullptr, false},
      {"xyz", 1, true, app::InitialValueResult::kNotANumber, "'0xxyz' is not a valid integer value", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FakeStore st;
    st.openable = false;
    if (c.readable) st.Holds(0x80000002u);
    ScriptedAsk a;
    app::LastAccessState la(st, a);
    la.pause = [](int) {};
    la.Reset();
    la.TakeStoredInitialValue(0x80000002u);
    la.ForgetStartValue();
    la.Refresh(false);
    EXPECT_EQ(la.AcceptInitialValue(c.text, 0x80000002u, c.lang), c.result);
    EXPECT_EQ(la.OrgNDisLAUpd, 0x80000002u);
    EXPECT_FALSE(la.PCShutDownFlg);
    EXPECT_FALSE(la.OrgNDisLAUpdChgFlg);
    EXPECT_FALSE(la.InitialValueToSave());
    const std::vector<std::string> said = c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{};
    EXPECT_EQ(c.error ? a.errors : a.messages, said);
    EXPECT_TRUE((c.error ? a.messages : a.errors).empty());
    // At close: nothing to restore (readable) or nothing written, no restart.
    la.CloseQuery();
    EXPECT_FALSE(la.PCShutDownFlg);
    EXPECT_FALSE(la.RestartOffered());
    EXPECT_FALSE(la.AccessDateSavedUnticked());
    EXPECT_TRUE(st.writes.empty());
  }
}

TEST_F(LastAccessTest, InitialValueDialogOk) {
  struct Case {
    const char* text;
    std::uint32_t shown;
    app::InitialValueResult result;
    std::uint32_t org;
    int lang;
    const char* said;
  } cases[] = {
      {"80000001", 0x80000000u, app::InitialValueResult::kChanged, 0x80000001u, 0, "プログラムの終了後\r\nPCを再起動します"},
      {"8000000a", 0x80000000u, app::InitialValueResult::kChanged, 0x8000000Au, 1, "Restart PC\r\nafter the program finishesす"},
      {"80000000", 0x80000000u, app::InitialValueResult::kUnchanged, 0x80000000u, 0, nullptr},
      {"FFFFFFFF", 0u, app::InitialValueResult::kChanged, 0xFFFFFFFFu, 0, "プログラムの終了後\r\nPCを再起動します"},
      {"", 0x80000000u, app::InitialValueResult::kNotANumber, 0x80000000u, 0, "'0x' は有効な整数値ではありません"},
      {"100000000", 0x80000000u, app::InitialValueResult::kNotANumber, 0x80000000u, 1,
       "'0x100000000' is not a valid integer value"},
      {"8000000G", 0x80000000u, app::InitialValueResult::kNotANumber, 0x80000000u, 0,
       "'0x8000000G' は有効な整数値ではありません"},
      {" 1", 0x80000000u, app::InitialValueResult::kNotANumber, 0x80000000u, 0, "'0x 1' は有効な整数値ではありません"},
      {"xyz", 0x80000000u, app::InitialValueResult::kNotANumber, 0x80000000u, 0, "'0xxyz' は有効な整数値ではありません"},
      {"-1", 0x80000000u, app::InitialValueResult::kNotANumber, 0x80000000u, 0, "'0x-1' は有効な整数値ではありません"},
  };
  for (const Case& c : cases) {
    FakeStore st;
    ScriptedAsk a;
    app::LastAccessState la(st, a);
    la.OrgNDisLAUpd = c.shown;
    EXPECT_EQ(la.AcceptInitialValue(c.text, c.shown, c.lang), c.result) << c.text;
    EXPECT_EQ(la.OrgNDisLAUpd, c.org);
    const bool changed = c.result == app::InitialValueResult::kChanged;
    EXPECT_EQ(la.PCShutDownFlg, changed);
    EXPECT_EQ(la.OrgNDisLAUpdChgFlg, changed);
    EXPECT_EQ(la.InitialValueToSave(), changed);
    const std::vector<std::string>& said = c.result == app::InitialValueResult::kNotANumber ? a.errors : a.messages;
    EXPECT_EQ(said, c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{});
    EXPECT_TRUE(st.writes.empty());  // the dialog never touches the store
  }
}

TEST_F(LastAccessTest, RestartOfferedOnlyWhenThisRunChangedTheStore) {
  store.Holds(0x80000000u);
  state.PCShutDownFlg = true;
  EXPECT_FALSE(state.RestartOffered());  // the dialog's OK alone writes nothing
  std::uint32_t value = 0x80000000u;
  state.Write(value);
  EXPECT_FALSE(state.RestartOffered());  // written, but the same value
  value = 0x80000001u;
  state.Write(value);
  EXPECT_TRUE(state.RestartOffered());
  state.PCShutDownFlg = false;
  EXPECT_FALSE(state.RestartOffered());
}

TEST_F(LastAccessTest, StartUpTakesTheStoredInitialValueOrMarksItForTheStore) {
  state.TakeStoredInitialValue(0x80000002u);
  EXPECT_EQ(state.OrgNDisLAUpd, 0x80000002u);
  EXPECT_FALSE(state.OrgNDisLAUpdChgFlg);
  state.Reset();
  state.TakeStoredInitialValue(std::nullopt);
  EXPECT_EQ(state.OrgNDisLAUpd, 0u);
  EXPECT_TRUE(state.OrgNDisLAUpdChgFlg);
  EXPECT_FALSE(state.InitialValueToSave());  // nothing known until a refresh reads one
  store.Holds(0x80000003u);
  state.ForgetStartValue();
  state.Refresh(false);
  EXPECT_TRUE(state.InitialValueToSave());
  EXPECT_EQ(state.OrgNDisLAUpd, 0x80000003u);
}

// ---- The settings value ----

TEST(SettingsValue, ReadTable) {
  struct Case {
    const char* file;
    void (*check)(const app::SettingsRead&);
  } cases[] = {
      {"", [](const app::SettingsRead& r) {
         const app::Settings& s = r.settings;
         EXPECT_EQ(std::tie(s.left, s.top, s.width, s.height), std::make_tuple(50, 50, 640, 480));
         EXPECT_EQ(s.theme, 0);
         EXPECT_EQ(s.jobs, 0);
         EXPECT_EQ(s.lang, 0);
         EXPECT_EQ(s.mode, 0);
         EXPECT_EQ(s.boxes, (std::array<bool, 6>{false, false, false, false, false, true}));
         EXPECT_FALSE(s.initialValue);
         EXPECT_EQ(s.createDate, std::optional<std::string>(""));
         EXPECT_FALSE(r.badInitialValue);
       }},
      {"[condition]\nPMode=5\nChkBx6=0\nchkbx1=7\nNDisLAUpd=99999999\n", [](const app::SettingsRead& r) {
         EXPECT_EQ(r.settings.mode, 1);
         EXPECT_TRUE(r.settings.boxes[0]);
         EXPECT_FALSE(r.settings.boxes[5]);
         EXPECT_FALSE(r.settings.initialValue);
       }},
      {"[Condition]\nPMode=-3\nNDisLAUpd=\nSFolder=/a b\nAccessDate=1/2/2024\n", [](const app::SettingsRead& r) {
         EXPECT_EQ(r.settings.mode, -1);
         EXPECT_FALSE(r.settings.initialValue);
         EXPECT_EQ(r.settings.sourceFolder, "/a b");
         EXPECT_EQ(r.settings.accessDate, std::optional<std::string>("1/2/2024"));
       }},
      {"[Condition]\nNDisLAUpd=80000002\n", [](const app::SettingsRead& r) {
         EXPECT_EQ(r.settings.initialValue, std::optional<std::uint32_t>(0x80000002u));
       }},
      // A value that is no number ends the reading: the dates stay unread.
      {"[Condition]\nNDisLAUpd=zz\nCreateDate=1/1/2020\n", [](const app::SettingsRead& r) {
         EXPECT_EQ(r.badInitialValue, std::optional<std::string>("zz"));
         EXPECT_FALSE(r.settings.createDate);
         EXPECT_FALSE(r.settings.accessDate);
       }},
      // The program's own section, wherever it stands in the file.
      {"[Extras]\nJobs=3\n[Condition]\nTheme=2\n", [](const app::SettingsRead& r) {
         EXPECT_EQ(r.settings.jobs, 3);
         EXPECT_EQ(r.settings.theme, 2);
       }},
      // The copy toggles: held only where the file names them.
      {"[Extras]\nSkipSame=1\nVerify=0\n", [](const app::SettingsRead& r) {
         EXPECT_EQ(r.settings.skipSame, std::optional<bool>(true));
         EXPECT_EQ(r.settings.verify, std::optional<bool>(false));
       }},
      {"[Condition]\nTheme=2\n", [](const app::SettingsRead& r) {
         EXPECT_FALSE(r.settings.skipSame);
         EXPECT_FALSE(r.settings.verify);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    c.check(app::ReadSettings(app::IniFile("/nonexistent/t.ini", c.file)));
  }
}

TEST(SettingsValue, WriteReadsBackAndKeepsTheInitialValueUnlessAsked) {
  test::TempDir dir;
  const std::string path = dir / "tamberlo.ini";
  test::WriteFile(path, "[Condition]\r\nNDisLAUpd=80000003\r\n");
  app::Settings s;
  s.left = -20;
  s.width = 800;
  s.theme = 3;
  s.lang = 1;
  s.sourceFolder = "/src";
  s.destinationFolder = "/dst";
  s.mode = -1;
  s.boxes = {true, false, true, false, true, false};
  s.initialValue = 0x80000001u;
  s.createDate = "2024/01/01";
  s.modifyDate = "2024/07/01";
  s.accessDate = "2024/10/01";
  {
    app::IniFile ini(path);
    app::WriteSettings(ini, s, false);
  }
  app::SettingsRead back = app::ReadSettings(app::IniFile(path));
  EXPECT_EQ(back.settings.initialValue, std::optional<std::uint32_t>(0x80000003u));  // untouched
  back.settings.initialValue = s.initialValue;
  EXPECT_EQ(std::tie(back.settings.left, back.settings.width, back.settings.theme, back.settings.lang),
            std::tie(s.left, s.width, s.theme, s.lang));
  EXPECT_EQ(back.settings.sourceFolder, s.sourceFolder);
  EXPECT_EQ(back.settings.destinationFolder, s.destinationFolder);
  EXPECT_EQ(back.settings.mode, s.mode);
  EXPECT_EQ(back.settings.boxes, s.boxes);
  EXPECT_EQ(back.settings.accessDate, s.accessDate);
  {
    app::IniFile ini(path);
    app::WriteSettings(ini, s, true);
  }
  EXPECT_NE(test::ReadFile(path).find("NDisLAUpd=80000001\r\n"), std::string::npos);
  // Toggles never set leave the file without them; set ones come back.
  EXPECT_EQ(test::ReadFile(path).find("SkipSame"), std::string::npos);
  s.verify = true;
  {
    app::IniFile ini(path);
    app::WriteSettings(ini, s, true);
  }
  back = app::ReadSettings(app::IniFile(path));
  EXPECT_EQ(back.settings.verify, std::optional<bool>(true));
  EXPECT_FALSE(back.settings.skipSame);
}

// ---- The history rules ----

std::vector<std::string> Numbered(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back("/p" + std::to_string(i));
  return out;
}

TEST(HistoryRules, AddTable) {
  struct Case {
    const char* name;
    std::vector<std::string> list;
    std::string text;
    std::size_t size;
    const char* present;  // an entry that must still be there (or nullptr)
    const char* gone;     // an entry that must be gone (or nullptr)
  } cases[] = {
      {"entry 5 moves to the top", Numbered(10), "/p5", 10, nullptr, nullptr},
      {"20 and a new one: the 20th goes", Numbered(20), "/new", 20, nullptr, "/p19"},
      {"20 and one already there: only the old copy goes", Numbered(20), "/p12", 20, "/p19", nullptr},
      {"a case difference is another entry", {"/Data"}, "/data", 2, "/Data", nullptr},
      {"a longer list shrinks by one per commit", Numbered(25), "/x", 25, "/p24", "/p19"},
      {"an empty list", {}, "/a", 1, nullptr, nullptr},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::AddToHistory(c.list, c.text);
    EXPECT_EQ(c.list.size(), c.size);
    EXPECT_EQ(c.list.front(), c.text);
    EXPECT_EQ(std::count(c.list.begin(), c.list.end(), c.text), 1);
    if (c.present) {
      EXPECT_NE(std::find(c.list.begin(), c.list.end(), c.present), c.list.end());
    }
    if (c.gone) {
      EXPECT_EQ(std::find(c.list.begin(), c.list.end(), c.gone), c.list.end());
    }
  }
}

TEST(HistoryRules, ChangesAreReportedForTheDropDownList) {
  std::vector<std::string> list = Numbered(20);
  app::HistoryChange change = app::AddToHistory(list, "/p3");
  EXPECT_EQ(change.duplicateRemoved, 4);  // index after the insertion
  EXPECT_EQ(change.overflowRemoved, -1);
  change = app::AddToHistory(list, "/new");
  EXPECT_EQ(change.duplicateRemoved, -1);
  EXPECT_EQ(change.overflowRemoved, 20);
  // Only the first later copy goes.
  std::vector<std::string> twice{"/a", "/b", "/a", "/a"};
  EXPECT_EQ(app::RemoveHistoryDuplicate(4, twice), 2);
  EXPECT_EQ(twice, (std::vector<std::string>{"/a", "/b", "/a"}));
}

TEST(HistoryRules, DeleteByIndex) {
  struct Case {
    int index;
    bool removed;
  } cases[] = {{0, true}, {5, true}, {6, false}, {-1, false}};
  for (const Case& c : cases) {
    std::vector<std::string> list = Numbered(6);
    EXPECT_EQ(app::DeleteHistoryEntry(list, c.index), c.removed) << c.index;
    EXPECT_EQ(list.size(), c.removed ? 5u : 6u);
  }
}

// ---- The setting's text form ----

TEST(SettingValueText, FormatAndParse) {
  EXPECT_EQ(lastaccess::FormatSettingValue(0x80000003u), "80000003");
  EXPECT_EQ(lastaccess::FormatSettingValue(0), "00000000");
  EXPECT_EQ(lastaccess::FormatSettingValue(0xabcdef01u), "ABCDEF01");
  struct Case {
    const char* text;
    std::optional<std::uint32_t> value;
  } cases[] = {
      {"80000001", 0x80000001u}, {"ffffffff", 0xFFFFFFFFu}, {"1", 1u},         {"", std::nullopt},
      {"0x1", std::nullopt},     {"123456789", std::nullopt}, {"-1", std::nullopt}, {"8000 0001", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(lastaccess::ParseSettingValue(c.text), c.value) << c.text;
}

// ---- The long-name list file ----

TEST(LongNameListFile, EncodeTable) {
  platform::SetLegacyCodePage(932);
  struct Case {
    std::string text, bytes;
  } cases[] = {
      {"", ""},
      {"one", "one\r\n"},
      {"one\ntwo\n", "one\r\ntwo\r\n\r\n"},
      {"\xe3\x81\x82", "\x82\xa0\r\n"},  // あ in Shift-JIS
  };
  for (const Case& c : cases) EXPECT_EQ(app::EncodeLongNameList(c.text), c.bytes) << c.text;
  EXPECT_EQ(app::LongNameListLine("x --- 9"), "x --- 9\r\n");
}

// The markers and names survive in either code page: a list whose every
// line the legacy code page holds stays in it; one line it cannot hold
// makes the whole file UTF-8 with a byte-order mark. Read back as the
// settings file is read, the text is the one written.
TEST(LongNameListFile, FormKeepsEveryLine) {
  const std::string failed = "\xe3\x80\x90S\xe3\x80\x91/d/a.bin", longPath = "\xe3\x80\x90" "C\xe3\x80\x91/d/x";
  const std::string cafe = "/d/caf\xc3\xa9 --- 12", japanese = "/d/\xe8\xb3\x87\xe6\x96\x99 --- 9";
  const std::string rawShiftJis = "/d/\x8E\x91\x97\xBF --- 9";  // a name's own Shift-JIS bytes
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  struct Case {
    int codePage;
    std::vector<std::string> lines;
    bool utf8;
  } cases[] = {
      {1252, {failed}, true},
      {1252, {cafe, longPath}, true},
      {1252, {cafe, "/d/plain --- 7"}, false},
      {1252, {japanese}, true},
      {932, {failed, longPath, japanese}, false},
      {932, {rawShiftJis, failed}, false},
      {932, {japanese, cafe}, true},  // no e-acute in Shift-JIS
  };
  for (const Case& c : cases) {
    platform::SetLegacyCodePage(c.codePage);
    std::string text;
    for (const std::string& line : c.lines) text += (text.empty() ? "" : "\n") + line;
    const std::string bytes = app::EncodeLongNameList(text);
    SCOPED_TRACE(c.codePage);
    SCOPED_TRACE(text);
    EXPECT_EQ(bytes.starts_with(kMark), c.utf8);
    const platform::DecodedText back = platform::DecodeTextFile(bytes, true);
    EXPECT_EQ(back.encoding, c.utf8 ? platform::TextEncoding::kUtf8Bom : platform::TextEncoding::kNoMark);
    const std::vector<std::string> read = platform::SplitLines(back.utf8);
    std::vector<std::string> shown;
    for (const std::string& line : c.lines) shown.push_back(platform::DisplayText(line));
    EXPECT_EQ(read, shown);
    std::string legacy;
    for (const std::string& line : c.lines) legacy += platform::ToLegacy(line) + "\r\n";
    if (!c.utf8) {
      EXPECT_EQ(bytes, legacy);
    }
  }
  platform::SetLegacyCodePage(932);
}

TEST(LongNameListFile, SavedWholeAndNeverThroughALink) {
  test::TempDir dir;
  const std::string path = dir / "p.txt", target = dir / "target.txt";
  EXPECT_EQ(app::SaveLongNameList(path, "a\r\n"), 0);
  EXPECT_EQ(test::ReadFile(path), "a\r\n");
  EXPECT_EQ(app::SaveLongNameList(path, ""), 0);  // an empty list is an empty file
  EXPECT_EQ(test::ReadFile(path), "");
  test::WriteFile(target, "kept");
  if (!test::MakeLink(target, dir / "link.txt")) GTEST_SKIP() << test::kNoLinks;
  EXPECT_EQ(app::SaveLongNameList(dir / "link.txt", "b\r\n"), ELOOP);
  EXPECT_EQ(test::ReadFile(target), "kept");
  EXPECT_EQ(app::SaveLongNameList(dir / "no-such-folder/x.txt", "c"), ENOENT);
  EXPECT_TRUE(test::NoTemporaryFiles(dir.path()));
}

// ---- The result area's figures ----

TEST(ResultFigures, StatusLineAndFontSize) {
  struct Case {
    std::size_t count;
    std::int64_t bytes;
    char point;
    std::optional<std::string> text;
  } cases[] = {
      {3, 3 * 1048576, '.', "  files:3 / 3.00      (MB)"},
      {1, 1, '.', "  files:1 / 0.00      (MB)"},  // a small total is no 0.0: the panel is written
      {0, 0, '.', std::nullopt},                   // 0.0 MB: the panel keeps its text
      {2, 1572864, ',', "  files:2 / 1,50      (MB)"},
  };
  for (const Case& c : cases) EXPECT_EQ(app::StatusFigures(c.count, c.bytes, c.point), c.text) << c.bytes;
  EXPECT_EQ(app::StatusFontSizeFor(96), 11);
  EXPECT_EQ(app::StatusFontSizeFor(120), 11);
  EXPECT_EQ(app::StatusFontSizeFor(144), 8);
  EXPECT_STREQ(app::NotesFileName(0), "$TmbrlMemo.txt");
  EXPECT_STREQ(app::NotesFileName(1), "$TmbrlMemo_ENU.txt");
}

// Every text comes back byte for byte whatever its separators, its
// neighbours and its size, and compares equal only to itself.
TEST(TextBlocksTest, TextsComeBackWholeAndCompareExactly) {
  const std::string big(3 << 20, 'x');  // larger than a block
  const std::vector<std::string> texts = {
      "/src/a/one.txt", "/src/a/two.txt", "/src/b/one.txt", "/src/a/three.txt",  // folders change and come back
      "", "no separator", "/", "/src/a/",                                        // no name, nothing at all
      "C:\\src\\win.txt", "/src/back\\slash", "/src/a/one.txt",                 // either system's separator
      "/src/\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88/\x83\x65.txt",                  // UTF-8 and legacy bytes
      std::string("/src/nul\0byte", 13), "/src/" + big, big, "/src/a/after-big.txt"};
  app::TextBlocks blocks;
  std::vector<app::TextBlocks::Ref> refs;
  for (const std::string& text : texts) refs.push_back(blocks.Add(text));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(blocks.Text(refs[i]), texts[i]);
    EXPECT_EQ(blocks.Length(refs[i]), texts[i].size());
    for (std::size_t j = 0; j < texts.size(); ++j) EXPECT_EQ(blocks.Equals(refs[i], texts[j]), texts[i] == texts[j]);
  }
  // Given apart, a folder and a name come back as one text.
  const app::TextBlocks::Ref apart = blocks.Add("/src/a/", "four.txt");
  EXPECT_EQ(blocks.Text(apart), "/src/a/four.txt");
  EXPECT_TRUE(blocks.Equals(apart, "/src/a/four.txt"));
  // Same length, one byte apart, in the folder and in the name.
  EXPECT_FALSE(blocks.Equals(refs[0], "/src/b/one.txt"));
  EXPECT_FALSE(blocks.Equals(refs[0], "/src/a/onf.txt"));
  blocks.Clear();
  EXPECT_EQ(blocks.Text(blocks.Add("/again/x")), "/again/x");
}

// Many texts fill the small first block and several large ones after it;
// each comes back whole, also after the blocks have moved to another owner.
TEST(TextBlocksTest, ManyTextsAcrossBlocksComeBackWholeAfterAMove) {
  app::TextBlocks blocks;
  std::vector<app::TextBlocks::Ref> refs;
  auto text = [](std::size_t i) { return "/src/" + std::to_string(i / 100) + "/file-" + std::to_string(i) + ".txt"; };
  constexpr std::size_t kTexts = 400000;  // about 6 MiB of names
  for (std::size_t i = 0; i < kTexts; ++i) refs.push_back(blocks.Add(text(i)));
  app::TextBlocks moved = std::move(blocks);
  for (std::size_t i = 0; i < kTexts; ++i) {
    if (moved.Text(refs[i]) != text(i)) FAIL() << "text " << i << " came back as " << moved.Text(refs[i]);
  }
}

// Elements keep their place and value across the small first chunk and the
// large ones after it, the list moves whole, and each element is destroyed
// once.
TEST(ChunkedListTest, ElementsStayInPlaceAcrossChunksAndAreDestroyedOnce) {
  static int alive = 0;
  struct Counted {
    Counted() { ++alive; }
    ~Counted() { --alive; }
    std::size_t value = 0;
    char padding[24] = {};
  };
  using List = app::ChunkedList<Counted>;
  const std::size_t count = List::kFirst + 2 * List::kChunk + 3;
  {
    List list;
    std::vector<const Counted*> places;
    for (std::size_t i = 0; i < count; ++i) {
      list.emplace_back().value = i;
      if (i % 997 == 0 || i + 1 == List::kFirst || i == List::kFirst || i + 1 == count) places.push_back(&list.back());
    }
    EXPECT_EQ(alive, static_cast<int>(count));
    List moved = std::move(list);
    EXPECT_TRUE(list.empty());
    ASSERT_EQ(moved.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
      if (moved[i].value != i) FAIL() << "element " << i << " holds " << moved[i].value;
    }
    for (const Counted* place : places) EXPECT_EQ(&moved[place->value], place);
    moved.clear();
    EXPECT_EQ(alive, 0);
    moved.emplace_back().value = 7;
    EXPECT_EQ(moved[0].value, 7u);
  }
  EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace tamberlo
