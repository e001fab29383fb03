// The main window's start-up, close, relaunch and notes files, decided in
// the application layer: driven through recording views on a real settings
// folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/start_close.h"
#include "app_fakes.h"
#include "lastaccess/access_control.h"
#include "test_util.h"

namespace tamberlo {
namespace {

namespace fs = std::filesystem;
using Log = std::vector<std::string>;

// The user, writing what was shown into the log of the calls.
class LoggingAsk : public app::IAskUser {
 public:
  // Keeps a reference to the shared call log, so the log must outlive this object; in SessionTest
  // the log member is declared before ask, so it is constructed first.
  explicit LoggingAsk(Log& log) : log_(log) {}
  // Each Confirm takes the front answer off this queue; once the queue is empty Confirm returns
  // true, so a test that scripts no answers gets Yes to every question.
  std::deque<bool> answers;  // empty: Yes
  void ShowMessage(std::string_view text) override { log_.push_back("message " + std::string(text)); }
  // The question is logged before the answer is chosen, so it appears in the log even when the
  // scripted answer is No.
  bool Confirm(std::string_view text) override {
    log_.push_back("confirm " + std::string(text));
    if (answers.empty()) return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ShowError(std::string_view text) override { log_.push_back("error " + std::string(text)); }

 private:
  Log& log_;
};

// Writes access-control calls into the same log as the window, so a test can check their order
// against the view calls; FormCloseQuery here always agrees to the close.
class LoggingAccess : public lastaccess::IAccessControl {
 public:
  explicit LoggingAccess(Log& log) : log_(log) {}
  // The announce flag is logged as "refresh 1" or "refresh 0"; every start-up expectation below
  // reads "refresh 0".
  void RefreshAccessControlState(bool announce) override { log_.push_back(announce ? "refresh 1" : "refresh 0"); }
  bool FormCloseQuery() override {
    log_.push_back("close query");
    return true;
  }
  void RestartComputer() override { log_.push_back("restart"); }

 private:
  Log& log_;
};

// Any field other than kSource is named "destination".
const char* FieldName(app::FolderField field) { return field == app::FolderField::kSource ? "source" : "destination"; }

// Joins the items with "|" and puts none before the first; {"/one", "/two"} gives "/one|/two", and
// an empty list gives "".
std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : "|") + item;
  return out;
}

// A main window that records every call of the three views.
class RecordingWindow : public app::IStartUpView, public app::ICloseView, public app::IRelaunchView {
 public:
  explicit RecordingWindow(Log& log) : log_(log) {}

  // LangNum returns langNum, and ApplyLanguage and KeepLangNum overwrite it, so a test sets it to
  // choose the language the session sees as in force.
  int langNum = 0, styleNum = 0;
  // themeApplies is ApplyTheme's answer, running decides whether StopRunThen takes over, and
  // closes is CloseWindow's answer.
  bool themeApplies = true, running = false, closes = true;
  // The span is {left, width}; nullopt stands for a desktop whose extent is not known.
  std::optional<app::HorizontalSpan> desktop = app::HorizontalSpan{0, 1920};
  // PlaceWindow widens any requested width to at least this. With Left=1500 and Width=100 the
  // window takes 590, ending at 2090 past the 1920 desktop, and the expected "left 1330" equals
  // 1920 minus 590.
  int minimumWidth = 590;
  app::SettingsPaths paths;
  app::Settings applied, collected;
  std::string sourceText, destinationText;
  std::vector<std::string> sourceItems{"/s1", "/s2"}, destinationItems{"/d1"};
  // Set by StopRunThen; RelaunchTable calls it to play the end of a run.
  std::function<void()> afterRun;

  void ResetState() override { log_.push_back("reset"); }
  void SetSettingsPaths(const app::SettingsPaths& p) override {
    paths = p;
    log_.push_back("paths");
  }
  // Logs the requested place but returns the span the window really takes: the same left, with the
  // width raised to minimumWidth.
  app::HorizontalSpan PlaceWindow(int left, int top, int width, int height) override {
    log_.push_back("place " + std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(width) + " " +
                   std::to_string(height));
    return {left, std::max(width, minimumWidth)};
  }
  bool ApplyTheme(int n) override {
    styleNum = n;
    log_.push_back("theme " + std::to_string(n));
    return themeApplies;
  }
  std::optional<app::HorizontalSpan> VirtualDesktop() const override { return desktop; }
  void MoveWindowLeft(int left) override { log_.push_back("left " + std::to_string(left)); }
  void ApplyLanguage(int n) override {
    langNum = n;
    log_.push_back("language " + std::to_string(n));
  }
  // The folder strings are copied into the field texts, so FolderText later returns what the
  // settings said, and the history expectations show that text as the edit text.
  void ApplySettings(const app::Settings& settings) override {
    applied = settings;
    sourceText = settings.sourceFolder;
    destinationText = settings.destinationFolder;
    log_.push_back("settings");
  }
  void FinishStartUp(std::string_view title) override { log_.push_back("finish " + std::string(title)); }
  std::string FolderText(app::FolderField field) const override {
    return field == app::FolderField::kSource ? sourceText : destinationText;
  }
  void ShowHistory(app::FolderField field, const app::HistoryShown& history) override {
    log_.push_back(std::string("history ") + FieldName(field) + " [" + Joined(history.items) + "] " +
                   std::to_string(history.currentIndex) + " " + history.editText);
  }

  int LangNum() const override { return langNum; }
  void UntickAccessDate() override { log_.push_back("untick"); }
  // A const member can still push to the log because log_ is a reference; only the reference, not
  // the vector, is const here.
  app::Settings CollectSettings() const override {
    log_.push_back("collect");
    return collected;
  }
  std::vector<std::string> HistoryItems(app::FolderField field) const override {
    log_.push_back(std::string("items ") + FieldName(field));
    return field == app::FolderField::kSource ? sourceItems : destinationItems;
  }

  void KeepLangNum(int n) override {
    langNum = n;
    log_.push_back("keep language " + std::to_string(n));
  }
  void KeepStyleNum(int n) override {
    styleNum = n;
    log_.push_back("keep theme " + std::to_string(n));
  }
  // With no run going it returns false and logs nothing, so the session carries on at once;
  // otherwise it keeps the continuation and reports that the rest is deferred.
  bool StopRunThen(std::function<void()> then) override {
    if (!running) return false;
    log_.push_back("stop run");
    afterRun = std::move(then);
    return true;
  }
  bool CloseWindow() override {
    log_.push_back("close");
    return closes;
  }
  void ReleaseInstanceLock() override { log_.push_back("release"); }
  void StartNewInstance() override { log_.push_back("start"); }
  void EndMessageLoop() override { log_.push_back("quit"); }

 private:
  Log& log_;
};

// Members are built in declaration order: dir before folder, log before the objects that hold it,
// and store and storeAsk before lastAccess, which takes both.
class SessionTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string folder = dir / "A/Vellmoor/Ostrel(x64)";
  Log log;
  LoggingAsk ask{log};
  LoggingAccess access{log};
  test::FakeStore store;
  test::ScriptedAsk storeAsk;
  app::LastAccessState lastAccess{store, storeAsk};
  RecordingWindow window{log};

  // Creates the settings folder and the program's bin folder; the override folder is left missing,
  // and tests remove it between cases.
  void SetUp() override {
    fs::create_directories(folder);
    fs::create_directories(dir / "bin");
  }
  // The expected settingsFolder equals folder, the first entry of the four-entry list, so the
  // start-up takes that one here.
  app::ProgramPlaces Places() {
    return {dir / "bin/tamberlo", {folder, dir / "B", dir / "bin/config", {}}, dir / "override/Locales"};
  }
  std::string Ini() const { return test::ReadFile(folder + "/tamberlo.ini"); }
  void WriteIni(const std::string& text) { test::WriteFile(folder + "/tamberlo.ini", text); }
};

TEST_F(SessionTest, FirstStartRunsEveryStepInOrder) {
  // The list is written with three leading bytes and CRLF endings; the expected "history source
  // [/one|/two]" shows that reading strips both.
  test::WriteFile(folder + "/$SrcPathLst.Txt", "\xEF\xBB\xBF/one\r\n/two\r\n");
  app::Session session(ask, lastAccess, access, Places());
  // Set before start-up so the test can show FormCreate clears it.
  lastAccess.PCShutDownFlg = true;  // left from nothing: the start-up resets it
  session.FormCreate(window);
  // With no settings file every value is a default: place 50 50 640 480, theme 0 and language 0.
  // Source has entries and no folder text, so entry 0 is selected; the destination list has no
  // file, so it shows [] with index -1.
  EXPECT_EQ(log, (Log{"reset", "paths", "place 50 50 640 480", "theme 0", "left 50", "language 0", "settings",
                      "refresh 0", "finish Tamberlo", "history source [/one|/two] 0 ", "history destination [] -1 "}));
  // The application path is the program file's folder, with a trailing slash.
  EXPECT_EQ(window.paths.applicationPath, dir / "bin/");
  EXPECT_EQ(window.paths.settingsFolder, folder);
  EXPECT_EQ(window.paths.iniFile, folder + "/tamberlo.ini");
  EXPECT_EQ(session.Paths().iniFile, window.paths.iniFile);
  EXPECT_FALSE(lastAccess.PCShutDownFlg);
  EXPECT_TRUE(lastAccess.OrgNDisLAUpdChgFlg);  // no stored initial value
  // Both notes files, whatever the language.
  for (int lang : {0, 1}) {
    EXPECT_EQ(test::ReadFile(folder + "/" + app::NotesFileName(lang)), std::string(app::CarriedNotes(lang)));
  }
}

// Each case: the settings file and the window, what the start-up shows and
// where it ends.
TEST_F(SessionTest, StartUpTable) {
  // Each case fixes the settings text, an optional language override, the theme result and the
  // desktop; expected starts after "reset" and "paths".
  struct Case {
    const char* name;
    std::string ini;
    const char* languageOverride;
    bool themeApplies;
    std::optional<app::HorizontalSpan> desktop;
    Log expected;  // from "place" on
  };
  const Case cases[] = {
      {"stored place, theme, English override, folder text kept",
       "[Window]\r\nLeft=1500\r\nTop=-7\r\nWidth=100\r\nHeight=100\r\n[Condition]\r\nTheme=5\r\nSFolder=/typed\r\n",
       "ENU", true, app::HorizontalSpan{0, 1920},
       {"place 1500 -7 100 100", "theme 5", "left 1330", "language 1", "settings", "refresh 0", "finish Tamberlo",
        "history source [/one] -1 /typed", "history destination [] -1 "}},
      {"left of the desktop, no desktop known", "[Window]\r\nLeft=-3000\r\n", "", true, std::nullopt,
       {"place -3000 50 640 480", "theme 0", "language 0", "settings", "refresh 0", "finish Tamberlo",
        "history source [/one] 0 ", "history destination [] -1 "}},
      {"a desktop left of 0", "[Window]\r\nLeft=-1000\r\n", "", true, app::HorizontalSpan{-1920, 3840},
       {"place -1000 50 640 480", "theme 0", "left -1000", "language 0", "settings", "refresh 0", "finish Tamberlo",
        "history source [/one] 0 ", "history destination [] -1 "}},
      {"a look that cannot be applied", "[Condition]\r\nTheme=3\r\nLang=1\r\n", "", false,
       app::HorizontalSpan{0, 1920},
       {"place 50 50 640 480", "theme 3", "error Style 3 could not be applied", "left 50", "language 1", "settings",
        "refresh 0", "finish Tamberlo", "history source [/one] 0 ", "history destination [] -1 "}},
      {"an initial value that is no number ends the reading", "[Condition]\r\nNDisLAUpd=zz\r\n", "", true,
       app::HorizontalSpan{0, 1920},
       {"place 50 50 640 480", "theme 0", "left 50", "language 0", "settings",
        "error '0xzz' は有効な整数値ではありません"}},
      {"the same in English", "[Condition]\r\nNDisLAUpd=1G\r\nLang=1\r\n", "", true, app::HorizontalSpan{0, 1920},
       {"place 50 50 640 480", "theme 0", "left 50", "language 1", "settings",
        "error '0x1G' is not a valid integer value"}},
  };
  // A bad NDisLAUpd value ends the start-up right after "settings", with no refresh, title or
  // history, and the error shows the value behind "0x" in the language read from Lang. The window
  // and lastAccess carry over between cases; only themeApplies and desktop are set again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    WriteIni(c.ini);
    // Rewritten each case, with LF endings and no leading bytes, so the source history is always
    // the single entry "/one".
    test::WriteFile(folder + "/$SrcPathLst.Txt", "/one\n");
    // Removes any override a previous case wrote, so only this case's languageOverride is in
    // force.
    fs::remove_all(dir / "override");
    // A non-empty override code is stored for the program path; "ENU" turns language 1 on even
    // though the settings file has no Lang.
    if (*c.languageOverride) {
      app::LanguageOverrideStore(Places().languageOverrideFile).Write(dir / "bin/tamberlo", c.languageOverride);
    }
    window.themeApplies = c.themeApplies;
    window.desktop = c.desktop;
    app::Session session(ask, lastAccess, access, Places());
    session.FormCreate(window);
    // Guards the begin() + 2 below, which would be undefined on a log shorter than two entries.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(Log(log.begin() + 2, log.end()), c.expected);
  }
}

// No file and an empty file both give an empty HistoryShown, even when there is text. With no text
// entry 0 is selected; a text not in the list gives index -1 and stays as the edit text.
TEST(HistoryToShowTest, Table) {
  using Entries = std::optional<std::vector<std::string>>;
  struct Case {
    const char* name;
    Entries entries;
    std::string text;
    app::HistoryShown shown;
  } const cases[] = {
      {"no file: empty, whatever the settings said", std::nullopt, "/typed", {}},
      {"an empty file", std::vector<std::string>{}, "/typed", {}},
      {"no text: entry 0 selected", std::vector<std::string>{"/a", "/b"}, "", {{"/a", "/b"}, 0, ""}},
      {"a text not in the list stays", std::vector<std::string>{"/a"}, "/typed", {{"/a"}, -1, "/typed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares whole HistoryShown values, so items, index and edit text must all match.
    EXPECT_EQ(app::HistoryToShow(c.entries, c.text), c.shown);
  }
}

// Each case: whether the run changed the store (the restart is offered),
// the answer to the question, whether the settings file can be written.
TEST_F(SessionTest, CloseTable) {
  // expected lists the calls after FormCreate; error lines are cut down to "error" before they are
  // compared.
  struct Case {
    const char* name;
    bool changed;
    int lang;
    bool yes;
    bool writable;
    Log expected;
  };
  const Case cases[] = {
      {"nothing due", false, 0, true, true, {"collect", "items source", "items destination"}},
      {"restart due, Yes", true, 0, true, true,
       {"untick", "collect", "items source", "items destination", "confirm PCを再起動しますか？", "restart"}},
      {"restart due, No", true, 0, false, true,
       {"untick", "collect", "items source", "items destination", "confirm PCを再起動しますか？"}},
      {"restart due, English", true, 1, true, true,
       {"untick", "collect", "items source", "items destination", "confirm Restart the PC now?", "restart"}},
      {"settings cannot be written: the sequence ends there", true, 0, true, false, {"untick", "collect", "error"}},
      {"settings cannot be written, nothing due", false, 0, true, false, {"collect", "error"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty settings folder, so no settings file or list from an earlier
    // case remains.
    fs::remove_all(folder);
    fs::create_directories(folder);
    app::Session session(ask, lastAccess, access, Places());
    // FormCreate runs first so the session knows its file paths. The settings file it may leave is
    // then removed, so the close has to write it anew.
    session.FormCreate(window);
    fs::remove(folder + "/tamberlo.ini");
    // A folder at the settings file's name makes writing the file fail.
    if (!c.writable) fs::create_directories(folder + "/tamberlo.ini");  // a folder the file cannot replace
    lastAccess.PCShutDownFlg = true;
    // The second value differs from the third only in the changed cases, and only those cases
    // expect "untick" and the restart question.
    lastAccess.NDisLAUpdWrites = {true, c.changed ? 0x80000000u : 0x80000001u, 0x80000001u};
    ask.answers = {c.yes};
    // The language in force picks the question's wording: 0 Japanese, 1 English.
    window.langNum = c.lang;
    window.collected.sourceFolder = "/from/the/field";
    // Clears the start-up's calls so only the close sequence is compared.
    log.clear();
    session.FormClose(window);
    Log seen = log;
    for (std::string& line : seen) {
      // Only the prefix is kept, because the rest of the message comes from the system.
      if (line.rfind("error ", 0) == 0) line = "error";  // the system's words
    }
    EXPECT_EQ(seen, c.expected);
    // When the write works, the settings file holds the collected source folder and both lists are
    // written from the window's items, with leading bytes and CRLF. When it fails, the sequence
    // stops at "error", before the items are read, and neither list file appears.
    if (c.writable) {
      EXPECT_NE(Ini().find("SFolder=/from/the/field\r\n"), std::string::npos);
      EXPECT_EQ(test::ReadFile(folder + "/$SrcPathLst.Txt"), "\xEF\xBB\xBF/s1\r\n/s2\r\n");
      EXPECT_EQ(test::ReadFile(folder + "/$DstPathLst.Txt"), "\xEF\xBB\xBF/d1\r\n");
    } else {
      EXPECT_FALSE(fs::exists(folder + "/$SrcPathLst.Txt"));
      EXPECT_FALSE(fs::exists(folder + "/$DstPathLst.Txt"));
    }
  }
}

// The close query goes straight to the access control and returns its answer, with no window call.
TEST_F(SessionTest, CloseQueryAsksTheAccessControl) {
  app::Session session(ask, lastAccess, access, Places());
  EXPECT_TRUE(session.FormCloseQuery());
  EXPECT_EQ(log, Log{"close query"});
}

// Each case: the language in force, the choice, a run going, whether the
// window closes; what follows and what the override store holds.
TEST_F(SessionTest, RelaunchTable) {
  struct Case {
    const char* name;
    int lang;
    std::function<void(app::Session&, app::IRelaunchView&)> choose;
    bool running, closes;
    Log expected;
    std::string stored;  // the override afterwards
  };
  // The three entry points are wrapped in one function type, so each case can hold its own choice;
  // theme(n) captures n by value.
  const auto lang0 = [](app::Session& s, app::IRelaunchView& v) { s.LANG0Click(v); };
  const auto lang1 = [](app::Session& s, app::IRelaunchView& v) { s.LANG1Click(v); };
  const auto theme = [](int n) { return [n](app::Session& s, app::IRelaunchView& v) { s.ThemeExecute(v, n); }; };
  // The tail of every relaunch: close the window, release the instance lock, start a new instance,
  // end the message loop.
  const Log relaunch{"close", "release", "start", "quit"};
  // Appends the relaunch tail to the given head; head is taken by value, so each case gets its own
  // copy.
  auto then = [&](Log head) {
    head.insert(head.end(), relaunch.begin(), relaunch.end());
    return head;
  };
  const Case cases[] = {
      {"Japanese in force", 0, lang0, false, true, {}, ""},
      {"English in force", 1, lang1, false, true, {}, ""},
      {"to English", 0, lang1, false, true,
       then({"keep language 1", "message 言語変更を有効にするためプログラムを再起動します"}), "ENU"},
      {"to Japanese, from a stored 2", 2, lang0, false, true,
       then({"keep language 0", "message Restart the program for the language change to take effect"}), "JPN"},
      {"the theme in force relaunches all the same", 0, theme(0), false, true,
       then({"keep theme 0", "message スタイル変更を有効にするためプログラムを再起動します"}), ""},
      {"a theme in English", 1, theme(4), false, true,
       then({"keep theme 4", "message Restart the program for style changes to take effect"}), ""},
      {"a close that is refused starts nothing", 0, theme(2), false, false,
       {"keep theme 2", "message スタイル変更を有効にするためプログラムを再起動します", "close"}, ""},
      {"during a run: the run stops first", 0, lang1, true, true,
       {"keep language 1", "message 言語変更を有効にするためプログラムを再起動します", "stop run"}, "ENU"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    // Removed each case, so stored reflects only this case; an empty string means nothing was
    // stored. Choosing the language already in force logs nothing and stores nothing, while a
    // theme choice relaunches even when it is the current one.
    fs::remove_all(dir / "override");
    window.langNum = c.lang;
    window.running = c.running;
    window.closes = c.closes;
    // A fresh session for each case, on the same window, whose langNum, running and closes were
    // just set.
    app::Session session(ask, lastAccess, access, Places());
    c.choose(session, window);
    EXPECT_EQ(log, c.expected);
    EXPECT_EQ(app::LanguageOverrideStore(Places().languageOverrideFile).Read(dir / "bin/tamberlo"), c.stored);
    // During a run the relaunch stops at "stop run", yet the override is already stored; calling
    // the kept continuation with the run over yields exactly the relaunch tail.
    if (c.running) {
      // The run's last step: the relaunch goes on from there.
      ASSERT_TRUE(window.afterRun);
      window.running = false;
      log.clear();
      window.afterRun();
      EXPECT_EQ(log, relaunch);
    }
  }
}

// Counts Reboot calls and returns the scripted outcome.
class Restarter : public lastaccess::IRestarter {
 public:
  Outcome outcome = Outcome::kRequested;
  int calls = 0;
  Outcome Reboot() override {
    ++calls;
    return outcome;
  }
};

// The writer returns whether the line was written. When lines can be written, each failure line
// goes out and all of them come back as one error joined by newlines. When the first write fails,
// a single prefixed error names that line and no further line is tried; kRequested writes and
// reports nothing.
TEST(RestartComputerTest, Table) {
  using Outcome = lastaccess::IRestarter::Outcome;
  struct Case {
    const char* name;
    Outcome outcome;
    bool output;  // standard output takes the lines
    std::vector<std::string> written, errors;
  } const cases[] = {
      {"requested", Outcome::kRequested, true, {}, {}},
      {"no login manager", Outcome::kNoLoginManager, true, {"OpenProcessToken", "ExitWindowsEx ERROR"},
       {"OpenProcessToken\nExitWindowsEx ERROR"}},
      {"not permitted", Outcome::kNotPermitted, true, {"AdjustTokenPrivileges ERROR", "ExitWindowsEx ERROR"},
       {"AdjustTokenPrivileges ERROR\nExitWindowsEx ERROR"}},
      {"refused, no standard output", Outcome::kRefused, false, {}, {"I/O error 105: ExitWindowsEx ERROR"}},
      {"the first line cannot be written", Outcome::kNoLoginManager, false, {}, {"I/O error 105: OpenProcessToken"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restarter restarter;
    restarter.outcome = c.outcome;
    test::ScriptedAsk ask;
    std::vector<std::string> written;
    app::RestartComputer(
        restarter,
        [&](const std::string& line) {
          if (c.output) written.push_back(line);
          return c.output;
        },
        ask);
    EXPECT_EQ(restarter.calls, 1);
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(ask.errors, c.errors);
    // Restart failures are reported only as errors, never as plain messages.
    EXPECT_TRUE(ask.messages.empty());
  }
}

// Language 0 has its own file name; 1, and also 2, take the _ENU name. The carried texts must
// match the files under the source folder given by TAMBERLO_SOURCE_DIR.
TEST(NotesFilesTest, CarriedFilesAreTheSourceFiles) {
  EXPECT_EQ(app::NotesFileName(0), std::string("$TmbrlMemo.txt"));
  EXPECT_EQ(app::NotesFileName(1), std::string("$TmbrlMemo_ENU.txt"));
  EXPECT_EQ(app::NotesFileName(2), std::string("$TmbrlMemo_ENU.txt"));
  for (int lang : {0, 1}) {
    EXPECT_EQ(std::string(app::CarriedNotes(lang)),
              test::ReadFile(std::string(TAMBERLO_SOURCE_DIR) + "/app/notes/" + app::NotesFileName(lang)));
  }
  EXPECT_NE(app::CarriedNotes(0), app::CarriedNotes(1));
}

// What stands at a notes file's name is left alone: an edited copy, a link
// (not followed), a folder. Only a missing name gets the carried file.
TEST(NotesFilesTest, InstallWritesOnlyMissingFiles) {
  // A plain TEST, so it makes its own temporary folder.
  test::TempDir dir;
  const std::string folder = dir / "settings";
  fs::create_directories(folder);
  // ja is the language 0 notes file and en the language 1 file.
  const std::string ja = folder + "/" + app::NotesFileName(0), en = folder + "/" + app::NotesFileName(1);
  // An empty jaAfter means the carried text is expected, and "<link>" means the link check is made
  // instead. An ASSERT inside a plant lambda only returns from the lambda.
  struct Case {
    const char* name;
    std::function<void()> plant;
    std::string jaAfter;  // "" : the carried file
  } const cases[] = {
      {"both missing", [] {}, ""},
      {"an edited copy stays", [&] { test::WriteFile(ja, "mine\n"); }, "mine\n"},
      {"a link is not followed", [&] { ASSERT_TRUE(test::MakeLink(dir / "elsewhere", ja)); }, "<link>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // fs::remove deletes a link itself, not its target, so each case starts with both names
    // missing.
    fs::remove(ja);
    fs::remove(en);
    c.plant();
    app::InstallNotesFiles(folder);
    // en is always missing before the install, so it always gets the carried English text.
    EXPECT_EQ(test::ReadFile(en), std::string(app::CarriedNotes(1)));
    if (c.jaAfter == "<link>") {
      EXPECT_TRUE(fs::is_symlink(ja));
      // The link's target never comes into being, which shows the install did not write through
      // the link.
      EXPECT_FALSE(fs::exists(dir / "elsewhere"));
    } else {
      EXPECT_EQ(test::ReadFile(ja), c.jaAfter.empty() ? std::string(app::CarriedNotes(0)) : c.jaAfter);
      // lstat does not follow links, so this checks that a plain regular file now stands at the
      // name.
      struct stat st {};
      ASSERT_EQ(::lstat(ja.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
    }
  }
}

}  // namespace
}  // namespace tamberlo
