// The days the date pickers start from where the settings file holds no
// date (or none that reads as a day).
#pragma once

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

}  // namespace tamberlo::app
