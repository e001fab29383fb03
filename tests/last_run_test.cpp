// Since the last successful run: the record of each pair, written only by a
// run that completed with no problem line, and the dates it selects.
#include <gtest/gtest.h>

#include <ctime>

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
  explicit ScopedConfigHome(const std::string& folder) {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old, hadOld_ = true;
    test::SetVariable("XDG_CONFIG_HOME", folder.c_str());
  }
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
  const struct {
    const char* what;
    std::optional<std::int64_t> recorded;  // before the run
    bool problem, check;
    int status;
    std::string files;  // the end report's count line
    bool recordedNow;   // the record holds this run's start afterwards
    bool noRecordMessage;
  } cases[] = {
      {"first run: a message, nothing selected by it", std::nullopt, false, false, cli::kDone, "files: 0 / 0.00 (MB)",
       true, true},
      {"since a day to come: nothing", kYear2100, false, false, cli::kDone, "files: 0 / 0.00 (MB)", true, false},
      {"since 2020: everything", kYear2020, false, false, cli::kDone, "files: 2 / 0.00 (MB)", true, false},
      {"a problem line: not recorded", kYear2020, true, false, cli::kDoneWithProblems, "files: 2 / 0.00 (MB)", false,
       false},
      {"a capacity check: not recorded", kYear2020, false, true, cli::kDone, "files: 2 / 0.00 (MB)", false, false},
  };
  for (const auto& c : cases) {
    platform::SetLegacyCodePage(932);
    test::TempDir dir;
    ScopedConfigHome home(dir / "config");
    const std::string src = dir / "src", dst = dir / "dst";
    test::WriteFile(src + "/a.txt", "a");
    test::WriteFile(src + "/sub/b.txt", "b");
    test::SetTimes(src + "/a.txt", kYear2020, kYear2020);
    if (c.problem) ::symlink("nowhere", (src + "/dangling").c_str());
    std::filesystem::create_directories(dst);
    const std::string record = app::DefaultCandidates(std::string()).perUser + "/" + app::kLastRunFile;
    // Another pair's record is kept as it is.
    ASSERT_EQ(app::RecordSuccessfulRun(record, dir / "other", dst, 42), 0);
    if (c.recorded) {
      ASSERT_EQ(app::RecordSuccessfulRun(record, src, dst + "/", *c.recorded), 0);
    }

    const std::int64_t before = std::time(nullptr);
    std::vector<const char*> args{"--since-last-run", "--lang", "en", src.c_str(), dst.c_str()};
    if (c.check) args.insert(args.begin(), "--check");
    const test::Captured run = test::RunCli(args);
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_NE(run.out.find(c.files), std::string::npos) << c.what << "\n" << run.out;
    EXPECT_EQ(run.err.find("no successful run of these folders is recorded yet") != std::string::npos,
              c.noRecordMessage)
        << c.what << "\n"
        << run.err;
    // "./" forms and a trailing '/' name the same pair.
    const auto after = app::LastSuccessfulRun(record, src + "/.", dst);
    if (c.recordedNow) {
      ASSERT_TRUE(after) << c.what;
      EXPECT_GE(*after, before) << c.what;
    } else {
      EXPECT_EQ(after, c.recorded) << c.what;
    }
    EXPECT_EQ(app::LastSuccessfulRun(record, dir / "other", dst), std::optional<std::int64_t>(42)) << c.what;
  }
}

TEST(LastRunTest, NamesWithLineBreaksAndTabsKeepTheirOwnRecords) {
  test::TempDir dir;
  const std::string record = dir / "LastRuns.txt";
  const std::string odd = dir / "a\tb\nc%", plain = dir / "a";
  ASSERT_EQ(app::RecordSuccessfulRun(record, odd, plain, 1), 0);
  ASSERT_EQ(app::RecordSuccessfulRun(record, plain, odd, 2), 0);
  EXPECT_EQ(app::LastSuccessfulRun(record, odd, plain), std::optional<std::int64_t>(1));
  EXPECT_EQ(app::LastSuccessfulRun(record, plain, odd), std::optional<std::int64_t>(2));
  EXPECT_EQ(app::LastSuccessfulRun(record, plain, plain), std::nullopt);
  // A record is the pair's day as the date conditions compare it: midnight, local.
  test::ScopedTimeZone zone("Asia/Tokyo");
  EXPECT_EQ(app::DayOfRun(1714575600)->Fields(), platform::LocalDay(2024, 5, 2).Fields());  // 2024-05-02 00:00 JST
  EXPECT_EQ(app::DayOfRun(1714575599)->Fields(), platform::LocalDay(2024, 5, 1).Fields());
}

}  // namespace
}  // namespace tamberlo
