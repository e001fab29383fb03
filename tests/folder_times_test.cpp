#include <gtest/gtest.h>

#include <vector>

#include "engine/folder_times.h"
#include "platform/fs.h"
#include "test_util.h"

namespace tamberlo::engine {
namespace {

using platform::Timespec;

TEST(FolderTimes, FileTimeConversions) {
  EXPECT_EQ(TimespecToFileTime({0, 0}), 116444736000000000ULL);
  EXPECT_EQ(TimespecToFileTime({-11644473600LL, 0}), 0u);
  EXPECT_EQ(TimespecToFileTime({-11644473601LL, 0}), 0u);  // before 1601: no file time
  Timespec t{1700000000, 123456700};
  EXPECT_EQ(FileTimeToTimespec(TimespecToFileTime(t)), t);
}

// Round trip of instants through local time, in zones and seasons where a
// naive conversion back shifts by the daylight-saving difference. On
// Windows, where TZ is not read, in the table's zone the process was
// started in, else in the system's own zone.
TEST(FolderTimes, RoundTripIsExactToTheMillisecond) {
  std::vector<const char*> zones;
  for (const char* zone : {"Europe/Berlin", "America/New_York", "Asia/Tokyo", "UTC"}) {
    if (test::ScopedTimeZone::Runs(zone)) zones.push_back(zone);
  }
  if (zones.empty()) zones.push_back("the system's zone");
  for (const char* zone : zones) {
    test::ScopedTimeZone tz(zone);
    const std::int64_t instants[] = {
        test::UtcSeconds(2024, 7, 1, 12),   // summer
        test::UtcSeconds(2024, 1, 1, 12),   // winter
        test::UtcSeconds(2024, 11, 3, 5, 15),  // 01:15 in New York, first pass of the repeated hour
        test::UtcSeconds(2024, 11, 3, 6, 15),  // 01:15 again
        test::UtcSeconds(2024, 10, 27, 0, 15),  // 02:15 in Berlin, first pass
        test::UtcSeconds(2024, 10, 27, 1, 15),  // 02:15 again
        test::UtcSeconds(1969, 12, 31),
    };
    for (std::int64_t s : instants) {
      Timespec t{s, 987654321};
      auto local = platform::ToLocal(t);
      ASSERT_TRUE(local) << zone << " " << s;
      FileTime back = DateToFileTime(*local);
      EXPECT_EQ(FileTimeToTimespec(back), (Timespec{s, 987000000})) << zone << " " << s;
    }
  }
}

TEST(FolderTimes, DateWithoutOffsetUsesTheZoneRule) {
  if (!test::ScopedTimeZone::Runs("Europe/Berlin")) GTEST_SKIP() << test::ScopedTimeZone::NotHere("Europe/Berlin");
  test::ScopedTimeZone tz("Europe/Berlin");
  platform::LocalDateTime summerNoon = platform::LocalDay(2024, 7, 1);
  summerNoon.hour = 12;
  EXPECT_EQ(FileTimeToTimespec(DateToFileTime(summerNoon)).sec, test::UtcSeconds(2024, 7, 1, 10));  // 10:00 UTC
  platform::LocalDateTime bad = platform::LocalDay(2024, 2, 30);
  EXPECT_EQ(DateToFileTime(bad), 0u);
}

TEST(FolderTimes, ReadAndSetOnRealFolders) {
  // In any zone: the months are those of noon UTC on the two days.
  test::ScopedTimeZone tz("Europe/Berlin");
  test::TempDir dir;
  std::filesystem::create_directories(dir / "src");
  std::filesystem::create_directories(dir / "dst");
  const std::int64_t winter = test::UtcSeconds(2024, 2, 1, 12), summer = test::UtcSeconds(2024, 7, 1, 12);
  test::SetTimes(dir / "src", summer, winter, 123456789);
  FolderTimes times;
  ASSERT_EQ(ReadFolderTimes(platform::OpenDirPath(dir.path()), "src", times), 0);
  EXPECT_EQ(times.lastWrite.month, 2);
  EXPECT_EQ(times.lastAccess.month, 7);
  EXPECT_EQ(times.lastAccess.millisecond, 123);
  platform::DirHandle fd = platform::OpenDirPath(dir / "dst");
  SetFolderTimes(fd, times);
  platform::FileAttributes set;
  ASSERT_EQ(platform::ReadAttributesOfPath(dir / "dst", set), 0);
  EXPECT_EQ(set.lastWrite.sec, winter);
  EXPECT_EQ(set.lastAccess.sec, summer);
  EXPECT_EQ(set.lastWrite.nsec, 123000000u);  // milliseconds kept, the rest dropped
}

}  // namespace
}  // namespace tamberlo::engine
