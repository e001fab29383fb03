/*
 * Converts between seconds-plus-nanoseconds times and broken-down local date-times using the C
 * library's zone rules, and supplies today's date and a coarse monotonic millisecond counter.
 * ToLocal takes the UTC offset from tm_gmtoff and rejects years outside a fixed range. FromLocal
 * applies that offset when hasOffset is set, and otherwise lets mktime resolve the zone and
 * daylight saving. ReloadTimeZone reruns tzset so that later conversions pick up changed zone
 * settings.
 */
#include "platform/localtime.h"

#include <time.h>

namespace tamberlo::platform {

namespace {
constexpr int kMinYear = 1601;
constexpr int kMaxYear = 30827;
}  // namespace

void ReloadTimeZone() { tzset(); }

std::optional<LocalDateTime> ToLocal(const Timespec& t) {
  time_t sec = static_cast<time_t>(t.sec);
  struct tm tm{};
  if (!localtime_r(&sec, &tm)) return std::nullopt;
  int year = tm.tm_year + 1900;
  if (year < kMinYear || year > kMaxYear) return std::nullopt;
  LocalDateTime out;
  out.year = year;
  out.month = tm.tm_mon + 1;
  out.day = tm.tm_mday;
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  // A leap second (tm_sec 60) is clamped to 59, which keeps the field inside the 0..59 range that
  // FromLocal accepts.
  out.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  // Nanoseconds are truncated, not rounded: 999999999 ns gives 999 ms.
  out.millisecond = static_cast<int>(t.nsec / 1000000u);
  out.hasOffset = true;
  out.utcOffset = tm.tm_gmtoff;
  return out;
}

std::optional<Timespec> FromLocal(const LocalDateTime& local) {
  if (!IsValidDate(local.year, local.month, local.day) || local.hour < 0 || local.hour > 23 ||
      local.minute < 0 || local.minute > 59 || local.second < 0 || local.second > 59 ||
      local.millisecond < 0 || local.millisecond > 999) {
    return std::nullopt;
  }
  struct tm tm{};
  tm.tm_year = local.year - 1900;
  tm.tm_mon = local.month - 1;
  tm.tm_mday = local.day;
  tm.tm_hour = local.hour;
  tm.tm_min = local.minute;
  tm.tm_sec = local.second;
  time_t sec;
  if (local.hasOffset) {
    // With an explicit offset the fields are read as UTC and the offset is subtracted, so 12:00 at
    // +3600 gives 11:00 UTC.
    sec = timegm(&tm) - local.utcOffset;
  } else {
    // The -1 lets mktime decide whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    sec = mktime(&tm);
    if (sec == static_cast<time_t>(-1)) {
      // -1 is also 1969-12-31 23:59:59 UTC; tell the two apart.
      struct tm check{};
      time_t minus1 = -1;
      if (!localtime_r(&minus1, &check) || check.tm_year != local.year - 1900 || check.tm_mday != local.day) {
        return std::nullopt;
      }
    }
  }
  return Timespec{static_cast<std::int64_t>(sec), static_cast<std::uint32_t>(local.millisecond) * 1000000u};
}

LocalDateTime Today() {
  time_t now = time(nullptr);
  struct tm tm{};
  localtime_r(&now, &tm);
  return LocalDay(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

std::uint64_t TickCountMs() {
  // Like the system's tick count, coarse (a few milliseconds) and cheap
  // enough to ask once per entry.
  struct timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

}  // namespace tamberlo::platform
