// Since the last successful run: the record of each pair, written only by a
// run that completed with no problem line, and the dates it selects.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

#include "app/last_run.h"
#include "app/settings_paths.h"
#include "cli_capture.h"
#include "platform/codepage.h"
#include "test_util.h"

namespace tamberlo {
namespace {

// XDG_CONFIG_HOME of the test's own: the record goes there.
class ScopedConfigHome {
 public:
  // Keeps the earlier value, if there was one, before pointing XDG_CONFIG_HOME at the test's
  // folder; hadOld_ tells an empty earlier value apart from no variable at all, so the destructor
  // can put back exactly what was there.
  explicit ScopedConfigHome(const std::string& folder) {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old, hadOld_ = true;
    test::SetVariable("XDG_CONFIG_HOME", folder.c_str());
  }
  // Runs on every scope exit, including an ASSERT that leaves a case early. It unsets the variable
  // when there was none, so later tests never see this case's folder.
  ~ScopedConfigHome() {
    if (hadOld_)
      test::SetVariable("XDG_CONFIG_HOME", old_.c_str());
    else
      test::SetVariable("XDG_CONFIG_HOME", nullptr);
  }

 private:
  std::string old_;
  bool hadOld_ = false;
};

constexpr std::int64_t kYear2100 = 4102444800;  // 2100-01-01 00:00 UTC
constexpr std::int64_t kYear2020 = 1577880000;  // 2020-01-01 12:00 UTC

TEST(LastRunTest, RecordedOnlyAfterACopyWithNoProblem) {
  // What stands in the record before the run.
  enum class Before { kNone, kSeconds, kHugeFile, kLongLine };
  // Each row sets up the record, runs the command line once with --since-last-run, and states the
  // exit status, the count line, the message and whether the record now holds this run's start.
  const struct {
    const char* what;
    Before before;
    std::int64_t recorded;  // kSeconds
    const char* since;      // --modified-since given, or null
    bool problem, check;
    int status;
    // Null means nothing is run: standard output must stay empty and dst/sub must never be made.
    const char* files;    // the end report's count line; null: no run
    bool recordedNow;     // the record holds this run's start afterwards
    const char* message;  // on standard error
  } cases[] = {
      {"first run, no date given: refused", Before::kNone, 0, nullptr, false, false, cli::kUsage, nullptr, false,
       "No successful copy of these folders is recorded yet: nothing is run"},
      {"first run, a date given: it selects", Before::kNone, 0, "2021-01-01", false, false, cli::kDone,
       "files: 1 / 0.00 (MB)", true, "No successful copy of these folders is recorded yet: the other date"},
      {"a record in the future, no date: refused", Before::kSeconds, kYear2100, nullptr, false, false, cli::kUsage,
       nullptr, false, "is in the future and cannot be used: nothing is run"},
      {"a record in the future, a date given", Before::kSeconds, kYear2100, "2021-01-01", false, false, cli::kDone,
       "files: 1 / 0.00 (MB)", true, "is in the future and cannot be used: the other date"},
      {"a record that is no date: refused", Before::kSeconds, -9000000000000000000, nullptr, false, false,
       cli::kUsage, nullptr, false, "is not a date and cannot be used: nothing is run"},
      {"since 2020: everything", Before::kSeconds, kYear2020, nullptr, false, false, cli::kDone,
       "files: 2 / 0.00 (MB)", true, nullptr},
      {"since 2020 in place of a date given", Before::kSeconds, kYear2020, "2021-01-01", false, false, cli::kDone,
       "files: 2 / 0.00 (MB)", true, nullptr},
      {"a problem line: not recorded", Before::kSeconds, kYear2020, nullptr, true, false, cli::kDoneWithProblems,
       "files: 2 / 0.00 (MB)", false, nullptr},
      {"a capacity check: not recorded", Before::kSeconds, kYear2020, nullptr, false, true, cli::kDone,
       "files: 2 / 0.00 (MB)", false, nullptr},
      {"a 2 GiB record file: refused, not read", Before::kHugeFile, 0, nullptr, false, false, cli::kUsage, nullptr,
       false, "is too large for a record of runs (4 MiB at most, 64 KiB a line): nothing is run"},
      {"a 2 GiB record file, a date given: not recorded", Before::kHugeFile, 0, "2021-01-01", false, false,
       cli::kDone, "files: 1 / 0.00 (MB)", false, "the other date conditions select this run; this run is not recorded"},
      {"a line beyond 64 KiB: refused", Before::kLongLine, 0, nullptr, false, false, cli::kUsage, nullptr, false,
       "is too large for a record of runs"},
  };
  // Every row gets a new folder and config home, so no record carries over from one row to the
  // next.
  for (const auto& c : cases) {
    platform::SetLegacyCodePage(932);
    test::TempDir dir;
    ScopedConfigHome home(dir / "config");
    const std::string src = dir / "src", dst = dir / "dst";
    test::WriteFile(src + "/a.txt", "a");
    test::WriteFile(src + "/sub/b.txt", "b");
    // a.txt is dated kYear2020 and b.txt keeps the time it was written. A 2021 date therefore
    // selects one file, while a record of kYear2020 selects both, because a record counts from the
    // start of its local day.
    test::SetTimes(src + "/a.txt", kYear2020, kYear2020);
    // The dangling link gives the run a problem line and the kDoneWithProblems status, so the
    // record must stay as it was.
    if (c.problem) ::symlink("nowhere", (src + "/dangling").c_str());
    std::filesystem::create_directories(dst);
    // The record's path as the program finds it under the scoped config home.
    const std::string record = app::DefaultCandidates(std::string()).perUser + "/" + app::kLastRunFile;
    // Another pair's record is kept as it is.
    ASSERT_EQ(app::RecordSuccessfulRun(record, dir / "other", dst, 42), 0);
    if (c.before == Before::kSeconds) {
      // Written with a trailing '/', while the run is given plain dst: both must name one pair for
      // the record to be used.
      ASSERT_EQ(app::RecordSuccessfulRun(record, src, dst + "/", c.recorded), 0);
    }
    // Enlarges the record in place to 2 GiB without writing its bytes. The run must neither read
    // it nor replace it, and the kHugeFile branch checks that its size is unchanged.
    if (c.before == Before::kHugeFile) std::filesystem::resize_file(record, std::uintmax_t{2} << 30);
    if (c.before == Before::kLongLine) {
      // Appends a line of 70000 characters, above the 64 KiB line limit, after lines that are
      // otherwise valid.
      std::ofstream(record, std::ios::app) << "1\t" << std::string(70000, 'x') << "\n";
    }
    // The huge file is never read into memory; its size is compared instead.
    const std::string recordBefore = c.before == Before::kHugeFile ? std::string() : test::ReadFile(record);

    // Taken before the run, so a start that this run recorded can be no earlier than this value.
    const std::int64_t before = std::time(nullptr);
    std::vector<const char*> args{"--since-last-run", "--lang", "en", src.c_str(), dst.c_str()};
    // Options go in at the front, so the source and destination stay the last two arguments.
    if (c.check) args.insert(args.begin(), "--check");
    if (c.since) args.insert(args.begin(), {"--modified-since", c.since});
    const test::Captured run = test::RunCli(args);
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
    if (c.files) {
      EXPECT_NE(run.out.find(c.files), std::string::npos) << c.what << "\n" << run.out;
    } else {
      EXPECT_EQ(run.out, "") << c.what;
      EXPECT_FALSE(std::filesystem::exists(dst + "/sub")) << c.what;
    }
    if (c.message) {
      EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << "\n" << run.err;
    } else {
      // Without an expected message, standard error must not mention the record at all.
      EXPECT_EQ(run.err.find("record"), std::string::npos) << c.what << "\n" << run.err;
    }
    if (c.recordedNow) {
      // "./" forms and a trailing '/' name the same pair.
      const auto after = app::LastSuccessfulRun(record, src + "/.", dst);
      ASSERT_TRUE(after) << c.what;
      EXPECT_GE(*after, before) << c.what;
      EXPECT_EQ(app::LastSuccessfulRun(record, dir / "other", dst), std::optional<std::int64_t>(42)) << c.what;
    } else if (c.before == Before::kHugeFile) {
      EXPECT_EQ(std::filesystem::file_size(record), std::uintmax_t{2} << 30) << c.what;
    } else {
      // Any record that was not rewritten must match its earlier bytes exactly.
      EXPECT_EQ(test::ReadFile(record), recordBefore) << c.what;  // untouched
    }
  }
}

// The window's "Since last success" and the command line read the record
// alike: a start later than now, or one that is no day, is not a last run.
TEST(LastRunTest, FindTellsAnUnusableRecordFromNone) {
  test::TempDir dir;
  const std::string record = dir / "LastRuns.txt";
  using State = app::LastRunRecord::State;
  // With no file at all the state is kNone, not kUnreadable.
  EXPECT_EQ(app::FindLastRun(record, dir / "a", dir / "b", kYear2020).state, State::kNone);
  ASSERT_EQ(app::RecordSuccessfulRun(record, dir / "a", dir / "b", kYear2020), 0);
  // The fourth argument is the present time: a start equal to it is usable, while one second
  // later, as in the next call, counts as in the future.
  EXPECT_EQ(app::FindLastRun(record, dir / "a", dir / "b", kYear2020).state, State::kUsable);
  const app::LastRunRecord early = app::FindLastRun(record, dir / "a", dir / "b", kYear2020 - 1);
  EXPECT_EQ(early.state, State::kUnusable);
  EXPECT_TRUE(early.future);
  EXPECT_NE(app::LastRunRecordProblem(early, record, 0).find("未来"), std::string::npos);
  // The same source with another destination has no record, which is different from an unusable
  // one.
  EXPECT_EQ(app::FindLastRun(record, dir / "a", dir / "c", kYear2020).state, State::kNone);
  // Recording refuses to replace a file it could not read (the other pairs' records are in it).
  std::filesystem::resize_file(record, app::kLastRunFileMax + 1);
  EXPECT_EQ(app::FindLastRun(record, dir / "a", dir / "b", kYear2020).state, State::kUnreadable);
  EXPECT_EQ(app::RecordSuccessfulRun(record, dir / "a", dir / "b", kYear2100), EFBIG);
  EXPECT_EQ(std::filesystem::file_size(record), app::kLastRunFileMax + 1);
}

TEST(LastRunTest, NamesWithLineBreaksAndTabsKeepTheirOwnRecords) {
  test::TempDir dir;
  const std::string record = dir / "LastRuns.txt";
  // Each name in one pair is the other pair's plain name. Each lookup must find its own start and
  // (plain, plain) must find none, so the tab, line break and '%' neither split a line nor join
  // two records.
  const std::string odd = dir / "a\tb\nc%", plain = dir / "a";
  ASSERT_EQ(app::RecordSuccessfulRun(record, odd, plain, 1), 0);
  ASSERT_EQ(app::RecordSuccessfulRun(record, plain, odd, 2), 0);
  EXPECT_EQ(app::LastSuccessfulRun(record, odd, plain), std::optional<std::int64_t>(1));
  EXPECT_EQ(app::LastSuccessfulRun(record, plain, odd), std::optional<std::int64_t>(2));
  EXPECT_EQ(app::LastSuccessfulRun(record, plain, plain), std::nullopt);
  // A record is the pair's day as the date conditions compare it: midnight, local.
  test::ScopedTimeZone zone("Asia/Tokyo");
  EXPECT_EQ(app::DayOfRun(1714575600)->Fields(), platform::LocalDay(2024, 5, 2).Fields());  // 2024-05-02 00:00 JST
  // One second before local midnight still belongs to the previous day.
  EXPECT_EQ(app::DayOfRun(1714575599)->Fields(), platform::LocalDay(2024, 5, 1).Fields());
}

}  // namespace
}  // namespace tamberlo
