// The dates of the conditions in the settings file: their form, and the
// days the date pickers start from where the file holds no date (or none
// that reads as a day).
#pragma once

#include <string>
#include <string_view>

#include "app/histogram.h"

namespace tamberlo::app {

// |day| moved by |months|; its day of the month, or the last day of a
// shorter month.
CalendarDay AddMonths(const CalendarDay& day, int months);

// Created since January 1st of the year before |today|.
CalendarDay DefaultCreatedDay(const CalendarDay& today);
// Modified since six months after the created day the picker shows.
CalendarDay DefaultModifiedDay(const CalendarDay& created);
// Accessed since three months before |today|.
CalendarDay DefaultAccessedDay(const CalendarDay& today);

// The form of the dates in the settings file, from the user's short date
// picture (letters d, M, y as both toolkits write them): a two-digit year
// becomes four digits; a picture without a year gives "yyyy/MM/dd".
std::string StoredDatePicture(std::string_view shortDatePicture);

}  // namespace tamberlo::app
