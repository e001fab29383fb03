/*
 * Computes the start days of the date conditions and the date form stored in the settings, moving
 * by months with the day clamped to the month's length.
 */
#include "app/condition_days.h"

#include <algorithm>

namespace tamberlo::app {

namespace {

int DaysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The Gregorian leap rule: 2024 and 2000 are leap years, 1900 is not. |month| must be from 1 to
  // 12.
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

CalendarDay AddMonths(const CalendarDay& day, int months) {
  // Months are counted as one index from year zero. 2024-01-31 plus one month gives index 24289,
  // which is February 2024, so the day becomes 29. 2024-01-15 minus three months gives October
  // 2023.
  const int index = day.year * 12 + (day.month - 1) + months;
  CalendarDay moved;
  moved.year = index / 12;
  moved.month = index % 12 + 1;
  moved.day = std::min(day.day, DaysIn(moved.year, moved.month));
  return moved;
}

std::string StoredDatePicture(std::string_view shortDatePicture) {
  std::string picture(shortDatePicture);
  if (picture.find("yyyy") == std::string::npos) {
    // Each search starts past the four letters just written, so "yy/MM/dd" becomes "yyyy/MM/dd"
    // without growing again.
    for (std::size_t yy = picture.find("yy"); yy != std::string::npos; yy = picture.find("yy", yy + 4)) {
      picture.replace(yy, 2, "yyyy");
    }
  }
  if (picture.find('y') == std::string::npos) picture = "yyyy/MM/dd";
  return picture;
}

CalendarDay DefaultCreatedDay(const CalendarDay& today) { return {today.year - 1, 1, 1}; }
CalendarDay DefaultModifiedDay(const CalendarDay& created) { return AddMonths(created, 6); }
CalendarDay DefaultAccessedDay(const CalendarDay& today) { return AddMonths(today, -3); }

}  // namespace tamberlo::app
