// Local time through the system's own zone rules (the time-zone setting of
// Windows; TZ is not read).
#include "platform/localtime.h"

#include "platform/win32/wide.h"

namespace tamberlo::platform {

namespace {
constexpr int kMinYear = 1601;
constexpr int kMaxYear = 30827;
constexpr std::int64_t kTicksPerSecond = 10000000LL;

// Joins the two 32-bit halves into one signed count of 100-nanosecond ticks, so two readings can
// be subtracted directly.
std::int64_t Ticks(const FILETIME& t) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}
}  // namespace

// There is nothing to reload: every conversion asks the system for the zone rules in force at that
// moment.
void ReloadTimeZone() {}

std::optional<LocalDateTime> ToLocal(const Timespec& t) {
  const FILETIME utc = win32::ToFileTime(t);
  SYSTEMTIME utcFields{}, local{};
  // A null zone argument selects the currently active time zone. Any instant the system cannot
  // split into fields or shift into local time yields no result.
  if (t.sec < -11644473600LL || !::FileTimeToSystemTime(&utc, &utcFields) ||
      !::SystemTimeToTzSpecificLocalTime(nullptr, &utcFields, &local)) {
    return std::nullopt;
  }
  // Shifting by the zone offset can carry the local year past the bounds even when the UTC year
  // was inside them.
  if (local.wYear < kMinYear || local.wYear > kMaxYear) return std::nullopt;
  // The offset from the two calendar readings of one instant, both to the
  // millisecond, so that it comes out in whole seconds.
  FILETIME localTime{}, utcTime{};
  ::SystemTimeToFileTime(&local, &localTime);
  ::SystemTimeToFileTime(&utcFields, &utcTime);
  LocalDateTime out;
  out.year = local.wYear;
  out.month = local.wMonth;
  out.day = local.wDay;
  out.hour = local.wHour;
  out.minute = local.wMinute;
  out.second = local.wSecond;
  out.millisecond = static_cast<int>(t.nsec / 1000000u);
  out.hasOffset = true;
  // Both FILETIMEs come from whole-millisecond fields, so the tick difference divides evenly. For
  // example, local 14:30 against UTC 12:30 is 72,000,000,000 ticks, which gives 7200 seconds east
  // of UTC.
  out.utcOffset = static_cast<long>((Ticks(localTime) - Ticks(utcTime)) / kTicksPerSecond);
  return out;
}

std::optional<Timespec> FromLocal(const LocalDateTime& local) {
  if (!IsValidDate(local.year, local.month, local.day) || local.year < kMinYear || local.year > kMaxYear ||
      local.hour < 0 || local.hour > 23 || local.minute < 0 || local.minute > 59 || local.second < 0 ||
      local.second > 59 || local.millisecond < 0 || local.millisecond > 999) {
    return std::nullopt;
  }
  SYSTEMTIME fields{};
  fields.wYear = static_cast<WORD>(local.year);
  fields.wMonth = static_cast<WORD>(local.month);
  fields.wDay = static_cast<WORD>(local.day);
  fields.wHour = static_cast<WORD>(local.hour);
  fields.wMinute = static_cast<WORD>(local.minute);
  fields.wSecond = static_cast<WORD>(local.second);
  FILETIME asUtc{};
  // With an explicit offset, the fields are converted as if they were UTC and the offset is then
  // taken off. For example, 10:00 at +3600 becomes 09:00 UTC. The system zone rules play no part
  // here.
  if (local.hasOffset) {
    FILETIME localTime{};
    if (!::SystemTimeToFileTime(&fields, &localTime)) return std::nullopt;
    Timespec t = win32::FromFileTime(localTime);
    t.sec -= local.utcOffset;
    t.nsec = static_cast<std::uint32_t>(local.millisecond) * 1000000u;
    return t;
  }
  // Without an offset, the active zone's rules, daylight saving included, decide which UTC instant
  // the fields name.
  SYSTEMTIME utc{};
  if (!::TzSpecificLocalTimeToSystemTime(nullptr, &fields, &utc) || !::SystemTimeToFileTime(&utc, &asUtc)) {
    return std::nullopt;
  }
  Timespec t = win32::FromFileTime(asUtc);
  t.nsec = static_cast<std::uint32_t>(local.millisecond) * 1000000u;
  return t;
}

LocalDateTime Today() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  // Only the calendar date of the local clock is passed on.
  return LocalDay(now.wYear, now.wMonth, now.wDay);
}

// Milliseconds since system start, unaffected by changes to the wall clock.
std::uint64_t TickCountMs() { return ::GetTickCount64(); }

}  // namespace tamberlo::platform
