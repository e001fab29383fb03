// The date histogram: buckets by local day, week and month on the real file
// system, the exclusions as a run applies them, the stop, and the command
// line's table.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "app/histogram.h"
#include "cli/run.h"
#include "cli_capture.h"
#include "engine/walker.h"
#include "platform/codepage.h"
#include "test_util.h"

namespace tamberlo {
namespace {

using app::CalendarDay;
using app::DateKind;
using app::HistogramStep;

struct Row {
  CalendarDay first;
  std::uint64_t files, bytes, bytesFrom;
  friend bool operator==(const Row&, const Row&) = default;
};

std::vector<Row> Rows(const app::Histogram& h, DateKind kind) {
  std::vector<Row> rows;
  for (const auto& b : h.buckets[static_cast<int>(kind)]) rows.push_back({b.first, b.files, b.bytes, b.bytesFrom});
  return rows;
}

void PrintTo(const Row& r, std::ostream* os) {
  *os << app::DayText(r.first) << " " << r.files << " " << r.bytes << " " << r.bytesFrom;
}

// Four files stamped around midnight and the daylight-saving changes of
// Berlin (UTC+1 in winter, +2 in summer); all read on one day.
class HistogramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetLegacyCodePage(932);
    src = dir / "src";
    const struct {
      const char* name;
      std::size_t size;
      std::int64_t mtime;
    } files[] = {
        {"a", 1, 1711839599},      // 2024-03-30 23:59:59 +01:00
        {"sub/b", 2, 1711839600},  // 2024-03-31 00:00:00 +01:00 (a Sunday)
        {"sub/c", 4, 1711924200},  // 2024-04-01 00:30:00 +02:00 (with the winter offset still 03-31)
        {"d", 8, 1729981800},      // 2024-10-27 00:30:00 +02:00, the night the clocks go back
    };
    for (const auto& f : files) {
      test::WriteFile(src + "/" + f.name, std::string(f.size, 'x'));
      test::SetTimes(src + "/" + f.name, 1714564800, f.mtime);  // read 2024-05-01 12:00 UTC
    }
  }

  app::Histogram Build(HistogramStep step, const std::string& destination = "") {
    engine::RunStop stop;
    return app::BuildHistogram(src, destination, conditions, step, stop);
  }

  test::TempDir dir;
  std::string src;
  engine::FixedConditions conditions;
  test::ScopedTimeZone zone{"Europe/Berlin"};
};

TEST_F(HistogramTest, BucketsByLocalDayWeekAndMonth) {
  const struct {
    HistogramStep step;
    std::vector<Row> modified;
  } cases[] = {
      {HistogramStep::kDay,
       {{{2024, 3, 30}, 1, 1, 15}, {{2024, 3, 31}, 1, 2, 14}, {{2024, 4, 1}, 1, 4, 12}, {{2024, 10, 27}, 1, 8, 8}}},
      {HistogramStep::kWeek, {{{2024, 3, 25}, 2, 3, 15}, {{2024, 4, 1}, 1, 4, 12}, {{2024, 10, 21}, 1, 8, 8}}},
      {HistogramStep::kMonth, {{{2024, 3, 1}, 2, 3, 15}, {{2024, 4, 1}, 1, 4, 12}, {{2024, 10, 1}, 1, 8, 8}}},
  };
  const app::Histogram byDay = Build(HistogramStep::kDay);
  for (const auto& c : cases) {
    const app::Histogram walked = Build(c.step);
    EXPECT_EQ(Rows(walked, DateKind::kModified), c.modified) << static_cast<int>(c.step);
    // Regrouping the days gives what a walk by the step counts.
    EXPECT_EQ(Rows(app::Regroup(byDay, c.step), DateKind::kModified), c.modified) << static_cast<int>(c.step);
    EXPECT_EQ(Rows(walked, DateKind::kAccess), (std::vector<Row>{{app::BucketStart({2024, 5, 1}, c.step), 4, 15, 15}}));
    EXPECT_EQ(walked.files, 4u);
    EXPECT_EQ(walked.bytes, 15u);
    EXPECT_FALSE(walked.aborted);
    // Every file is either in a created-date bucket or undated there
    // (file systems without birth times).
    std::uint64_t created = walked.undated[static_cast<int>(DateKind::kCreated)];
    for (const auto& b : walked.buckets[static_cast<int>(DateKind::kCreated)]) created += b.files;
    EXPECT_EQ(created, 4u);
  }
}

TEST_F(HistogramTest, ExclusionsUnreadableFilesAndTheDestinationAsARunHasThem) {
  test::WriteFile(dir / "src/Thumbs.db", std::string(100, 't'));
  test::WriteFile(dir / "src/dst/copied", std::string(1000, 'c'));
  ::symlink("nowhere", (dir / "src/dangling").c_str());
  const struct {
    bool keepThumbs;
    std::string destination;
    std::uint64_t files, bytes;
  } cases[] = {
      {false, "", 5, 1015},
      {true, "", 6, 1115},
      {false, dir / "src/dst", 4, 15},  // the destination inside the source is not walked
  };
  for (const auto& c : cases) {
    conditions.skipThumbnailCaches = !c.keepThumbs;
    const app::Histogram h = Build(HistogramStep::kDay, c.destination);
    EXPECT_EQ(h.files, c.files) << c.keepThumbs << c.destination;
    EXPECT_EQ(h.bytes, c.bytes) << c.keepThumbs << c.destination;
    EXPECT_EQ(h.unreadable, 1u);
  }
}

// Each walk has its own stop. A copy runs whole on a thread of its own
// while the histogram's walk is in hand: stopping either one leaves the
// other to finish.
TEST_F(HistogramTest, StopEndsItsOwnWalkOnlyNotACopyBesideIt) {
  for (int i = 0; i < 50; ++i) test::WriteFile(dir / ("src/many/f" + std::to_string(i)), "y");
  engine::FixedConditions copyConditions;
  copyConditions.dates.modified = {true, platform::LocalDay(2000, 1, 1)};
  const std::string dst = dir / "dst";
  const std::uint64_t allCounted = Build(HistogramStep::kDay).files;
  test::RecordingSink whole;
  test::fs::create_directories(dst);
  engine::CopySubTree(src, dst, copyConditions, whole, whole.stop);
  ASSERT_GT(whole.processed.size(), 10u);
  for (bool stopHistogram : {true, false}) {
    SCOPED_TRACE(stopHistogram ? "the histogram stopped" : "the copy stopped");
    test::fs::remove_all(dst);
    test::fs::create_directories(dst);
    test::RecordingSink copy;
    if (!stopHistogram) copy.onProcessed = [&copy](std::string_view) { copy.stop.Raise(); };
    engine::RunStop histogramStop;
    int ticks = 0;
    const app::Histogram h = app::BuildHistogram(src, "", conditions, HistogramStep::kDay, histogramStop, [&] {
      if (++ticks != 3) return;
      if (stopHistogram) histogramStop.Raise();
      std::thread([&] { engine::CopySubTree(src, dst, copyConditions, copy, copy.stop); }).join();
    });
    EXPECT_EQ(h.aborted, stopHistogram);
    EXPECT_EQ(copy.stop.Raised(), !stopHistogram);
    if (stopHistogram) {
      EXPECT_LT(h.files, allCounted);
      EXPECT_EQ(copy.processed, whole.processed);
    } else {
      EXPECT_EQ(h.files, allCounted);
      EXPECT_EQ(copy.processed.size(), 1u);
    }
  }
}

using test::Captured;
using test::RunCli;

TEST_F(HistogramTest, CommandLineTable) {
  const std::string none = dir / "none";
  const struct {
    std::vector<const char*> args;
    int status;
    std::string modifiedRows;  // the table's modified-date lines
    std::string err;
  } cases[] = {
      {{"--histogram", "month", src.c_str()},
       cli::kDone,
       "modified\t2024-03-01\t2\t3\t15\nmodified\t2024-04-01\t1\t4\t12\nmodified\t2024-10-01\t1\t8\t8\n",
       ""},
      {{"--histogram", "day", "--lang", "en", src.c_str(), none.c_str()},
       cli::kDone,
       "modified\t2024-03-30\t1\t1\t15\nmodified\t2024-03-31\t1\t2\t14\nmodified\t2024-04-01\t1\t4\t12\n"
       "modified\t2024-10-27\t1\t8\t8\n",
       ""},
      {{"--histogram", "hour", src.c_str()},
       cli::kUsage,
       "",
       "tamberlo-cli: --histogram takes day, week or month, not 'hour'\nTry 'tamberlo-cli --help'.\n"},
      {{"--histogram", "week", "--lang", "en", none.c_str()},
       cli::kUsage,
       "",
       "tamberlo-cli: There is no source folder: " + none + "\n"},
  };
  for (const auto& c : cases) {
    const Captured run = RunCli(c.args);
    EXPECT_EQ(run.status, c.status) << c.args[1];
    EXPECT_EQ(run.err, c.err) << c.args[1];
    if (c.status != cli::kDone) continue;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), "kind\tdate\tfiles\tbytes\tcumulative\n");
    std::string modified;
    for (std::size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1) {
      if (run.out.compare(at, 9, "modified\t") == 0) modified += run.out.substr(at, end + 1 - at);
    }
    EXPECT_EQ(modified, c.modifiedRows) << c.args[1];
    EXPECT_NE(run.out.find("access\t2024-05-01\t4\t15\t15\n"), std::string::npos) << run.out;
  }
  // A file that cannot be read: the table without it, and status 1.
  ::symlink("nowhere", (dir / "src/dangling").c_str());
  const Captured unreadable = RunCli({"--histogram", "day", src.c_str()});
  EXPECT_EQ(unreadable.status, cli::kDoneWithProblems);
  EXPECT_EQ(unreadable.err, "tamberlo-cli: files that could not be read, not counted: 1\n");
}

}  // namespace
}  // namespace tamberlo
