#include <gtest/gtest.h>

#include <cerrno>
#include <tuple>

#include "engine/judge.h"
#include "test_util.h"

namespace tamberlo::engine {
namespace {

using platform::FileAttributes;
using platform::LocalDay;
using platform::Timespec;
using test::LocalSeconds;

// A fake file whose three times lie on given local days.
FileAttributes FileOn(std::int64_t access, std::int64_t modified, std::int64_t created) {
  FileAttributes a;
  a.size = 1234;
  a.lastAccess = {access, 0};
  a.lastWrite = {modified, 0};
  a.creation = {created, 0};
  a.hasCreation = true;
  return a;
}

DateConditions Conditions(bool access, bool modified, bool created, int combine) {
  DateConditions c;
  c.access = {access, LocalDay(2024, 5, 1)};
  c.modified = {modified, LocalDay(2024, 5, 1)};
  c.created = {created, LocalDay(2024, 5, 1)};
  c.combine = CombineOfIndex(combine);  // the radio group's index
  return c;
}

TEST(JudgeFileDates, VerdictTable) {
  if (!test::ScopedTimeZone::Runs("Asia/Tokyo")) GTEST_SKIP() << test::ScopedTimeZone::NotHere("Asia/Tokyo");
  test::ScopedTimeZone zone("Asia/Tokyo");
  const std::int64_t after = LocalSeconds(2024, 6, 1), before = LocalSeconds(2024, 4, 1);
  // The file passes access and modified, fails created.
  FileAttributes file = FileOn(after, after, before);
  struct Case {
    bool access, modified, created;
    int combine;
    bool verdict;
  } cases[] = {
      {true, true, true, 0, false},  // and: one fails
      {true, true, false, 0, true},    {true, false, true, 0, false},
      {false, true, true, 0, false},   {true, false, false, 0, true},
      {false, false, true, 0, false},  {false, false, false, 0, false},  // nothing ticked: nothing selected
      {true, true, true, 1, true},                                       // or: one holds
      {false, false, true, 1, false},  {false, true, true, 1, true},
      {false, false, false, 1, false}, {true, true, false, -1, false},  // no item selected
      {true, true, false, 2, false},
  };
  for (const auto& c : cases) {
    JudgeResult r = JudgeAttributes(file, Conditions(c.access, c.modified, c.created, c.combine));
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.verdict, c.verdict) << c.access << c.modified << c.created << " index " << c.combine;
    EXPECT_EQ(r.size, 1234u);
  }
}

TEST(JudgeFileDates, DayBoundaryIsLocalMidnight) {
  if (!test::ScopedTimeZone::Runs("Asia/Tokyo")) GTEST_SKIP() << test::ScopedTimeZone::NotHere("Asia/Tokyo");
  test::ScopedTimeZone zone("Asia/Tokyo");
  DateConditions c = Conditions(true, false, false, 0);
  const std::int64_t midnight = LocalSeconds(2024, 5, 1);
  FileAttributes onTheDay = FileOn(midnight, 0, 0);
  FileAttributes justBefore = FileOn(midnight - 1, 0, 0);
  justBefore.lastAccess.nsec = 999999999;  // 23:59:59.999999999 the day before
  EXPECT_TRUE(JudgeAttributes(onTheDay, c).verdict);
  EXPECT_FALSE(JudgeAttributes(justBefore, c).verdict);
}

TEST(JudgeFileDates, SummerTimeIsComparedWithTheSummerOffset) {
  if (!test::ScopedTimeZone::Runs("Europe/Berlin")) GTEST_SKIP() << test::ScopedTimeZone::NotHere("Europe/Berlin");
  test::ScopedTimeZone zone("Europe/Berlin");
  DateConditions c;
  c.modified = {true, LocalDay(2024, 7, 15)};
  // 2024-07-14 22:30 UTC is 00:30 on the 15th in Berlin (CEST, UTC+2), but
  // would still be the 14th with the winter offset.
  const std::int64_t utc = test::UtcSeconds(2024, 7, 14, 22, 30);
  EXPECT_TRUE(JudgeAttributes(FileOn(0, utc, 0), c).verdict);
  EXPECT_FALSE(JudgeAttributes(FileOn(0, utc - 3600, 0), c).verdict);  // 23:30 on the 14th
}

TEST(JudgeFileDates, MidnightThatDoesNotExistStillWorks) {
  // Santiago moved clocks from 00:00 to 01:00 on 2022-09-11, and under
  // today's rule does so on the first Sunday of September (2026-09-06):
  // those days have no local midnight. A file from 01:00 that day passes;
  // one from 23:59 the day before does not. Windows (wine at least) converts
  // every year by the zone's present rule, which has no 2022: that day is
  // checked where the zone's history is read (Linux).
  if (!test::ScopedTimeZone::Runs("America/Santiago"))
    GTEST_SKIP() << test::ScopedTimeZone::NotHere("America/Santiago");
  test::ScopedTimeZone zone("America/Santiago");
  const struct {
    int year, month, day;
    bool presentRule;
  } days[] = {{2022, 9, 11, false}, {2026, 9, 6, true}};
  for (const auto& d : days) {
    if (!d.presentRule && !test::ScopedTimeZone::Applies()) continue;
    DateConditions c;
    c.modified = {true, LocalDay(d.year, d.month, d.day)};
    const std::int64_t oneAm = LocalSeconds(d.year, d.month, d.day, 1, 0, 0);
    EXPECT_TRUE(JudgeAttributes(FileOn(0, oneAm, 0), c).verdict) << d.year;
    EXPECT_FALSE(JudgeAttributes(FileOn(0, oneAm - 60, 0), c).verdict) << d.year;
  }
}

// Every half hour for three days either side of the cut-off, in zones far
// east and west, across a daylight-saving change and a missing midnight,
// the verdict is the local clock's: what the conversion to local time says,
// also where the judgement takes a shortcut.
TEST(JudgeFileDates, VerdictFollowsTheLocalClockAroundTheCutOff) {
  const struct {
    const char* zone;
    int year, month, day;
  } cases[] = {
      {"Asia/Tokyo", 2024, 5, 1},       {"Pacific/Kiritimati", 2024, 5, 1}, {"Etc/GMT+12", 2024, 5, 1},
      {"Europe/Berlin", 2024, 3, 31},   {"Europe/Berlin", 2024, 10, 27},    {"America/Santiago", 2022, 9, 11},
      {"XXX-24:59:59", 2024, 5, 1},     {"YYY+24:59:59", 2024, 5, 1},       {"UTC", 1970, 1, 1},
      {"America/Santiago", 2026, 9, 6},
  };
  int ran = 0;
  for (const auto& c : cases) {
    if (!test::ScopedTimeZone::Runs(c.zone)) continue;
    ++ran;
    test::ScopedTimeZone zone(c.zone);
    DateConditions conditions;
    conditions.modified = {true, LocalDay(c.year, c.month, c.day)};
    const std::int64_t middle = test::UtcSeconds(c.year, c.month, c.day);
    for (std::int64_t t = middle - 3 * 86400; t <= middle + 3 * 86400; t += 1800) {
      const auto local = platform::ToLocal({t, 0});
      ASSERT_TRUE(local);
      const bool onOrAfter = std::make_tuple(local->year, local->month, local->day) >= std::make_tuple(c.year, c.month, c.day);
      EXPECT_EQ(JudgeAttributes(FileOn(0, t, 0), conditions).verdict, onOrAfter) << c.zone << " at " << t;
    }
  }
  if (ran == 0) GTEST_SKIP() << test::ScopedTimeZone::NotHere("one of the table's zones");
}

TEST(JudgeFileDates, ErrorsOnlyFromCheckedConditions) {
  if (!test::ScopedTimeZone::Runs("UTC")) GTEST_SKIP() << test::ScopedTimeZone::NotHere("UTC");
  test::ScopedTimeZone zone("UTC");
  FileAttributes noBirth = FileOn(LocalSeconds(2024, 6, 1), LocalSeconds(2024, 6, 1), 0);
  noBirth.hasCreation = false;
  EXPECT_EQ(JudgeAttributes(noBirth, Conditions(true, true, false, 0)).error, 0);
  EXPECT_EQ(JudgeAttributes(noBirth, Conditions(false, false, true, 1)).error, ENODATA);

  FileAttributes ancient = FileOn(-12000000000LL, LocalSeconds(2024, 6, 1), 0);  // year 1589
  EXPECT_EQ(JudgeAttributes(ancient, Conditions(false, true, false, 0)).error, 0);
  EXPECT_EQ(JudgeAttributes(ancient, Conditions(true, false, false, 0)).error, EOVERFLOW);
}

TEST(JudgeFileDates, ReadsRealFiles) {
  test::TempDir dir;
  test::WriteFile(dir / "f.txt", "12345");
  test::SetTimes(dir / "f.txt", LocalSeconds(2020, 1, 1), LocalSeconds(2024, 6, 1));
  platform::FileAttributes attributes;
  const platform::DirHandle at = platform::OpenDirPath(dir.path());
  JudgeResult r = JudgeFileDates(at, "f.txt", Conditions(false, true, false, 0), attributes);
  EXPECT_EQ(r.error, 0);
  EXPECT_TRUE(r.verdict);
  EXPECT_EQ(r.size, 5u);
  r = JudgeFileDates(at, "missing", Conditions(false, true, false, 0), attributes);
  EXPECT_EQ(r.error, ENOENT);
}

}  // namespace
}  // namespace tamberlo::engine
