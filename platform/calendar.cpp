// Calendar days, the same on every system.
#include "platform/localtime.h"

namespace tamberlo::platform {

LocalDateTime LocalDay(int year, int month, int day) {
  LocalDateTime d;
  d.year = year;
  d.month = month;
  d.day = day;
  return d;
}

bool IsValidDate(int year, int month, int day) {
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: 2024 and 2000 are leap years, while 1900, which is divisible by 100 but not by
  // 400, is not.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // February of a leap year gets 29 days; a day of 0 or below was already refused above.
  int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= last;
}

}  // namespace tamberlo::platform
