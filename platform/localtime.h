// Local time in the current zone (TZ honoured), with millisecond calendar
// fields. File times are compared and converted here; g++ 12 has no
// std::chrono zones, so this rests on localtime_r/timegm.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <tuple>

namespace tamberlo::platform {

// A point in time as the file system stores it: seconds and nanoseconds
// since 1970-01-01 UTC.
struct Timespec {
  std::int64_t sec = 0;
  std::uint32_t nsec = 0;
  friend bool operator==(const Timespec&, const Timespec&) = default;
};

// Calendar fields in local time, to the millisecond. |utcOffset| is the
// zone's offset (seconds east of UTC) in force at that moment; it makes the
// conversion back exact even inside the repeated hour of a daylight-saving
// change. Values built from a date alone carry no offset.
struct LocalDateTime {
  int year = 1601, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  bool hasOffset = false;
  long utcOffset = 0;

  auto Fields() const { return std::tie(year, month, day, hour, minute, second, millisecond); }
  // Compares the calendar fields only, as a local clock reads them.
  friend bool operator<(const LocalDateTime& a, const LocalDateTime& b) { return a.Fields() < b.Fields(); }
  friend bool operator>=(const LocalDateTime& a, const LocalDateTime& b) { return !(a < b); }
};

// Re-reads the TZ variable (call after changing it).
void ReloadTimeZone();

// UTC instant -> local calendar fields (milliseconds truncated). Empty when
// the time lies outside 1601..30827 or the zone conversion fails.
std::optional<LocalDateTime> ToLocal(const Timespec& t);

// Local calendar fields -> UTC instant. Uses the recorded offset when there
// is one; otherwise the zone's rule for that local time. Empty on failure.
std::optional<Timespec> FromLocal(const LocalDateTime& local);

// Midnight local time of a calendar day, as a value to compare with.
LocalDateTime LocalDay(int year, int month, int day);

// True when year/month/day name a real day of the Gregorian calendar.
bool IsValidDate(int year, int month, int day);

// Today's date in local time.
LocalDateTime Today();

// Monotonic milliseconds, as a tick count (coarse: a few milliseconds).
std::uint64_t TickCountMs();

}  // namespace tamberlo::platform
