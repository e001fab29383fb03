// The dates of the settings file in the user's short date form (the
// locale's short date picture with a four-digit year), as the Qt window
// keeps them.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "app/histogram.h"

namespace tamberlo::winwindow {

// The user's short date picture ("yyyy/MM/dd", "M/d/yyyy") as the
// settings file's dates are written (app::StoredDatePicture).
std::wstring StoredDatePattern();
std::wstring StoredDatePattern(std::wstring_view localePicture);

// |day| written in |pattern| (d, dd, M, MM, y, yy, yyyy; quoted text and
// other characters as they stand).
std::string FormatStoredDate(std::wstring_view pattern, const SYSTEMTIME& day);
// The day |text| names in |pattern|; nothing when it does not match or is
// no day of the calendar.
std::optional<SYSTEMTIME> ParseStoredDate(std::wstring_view pattern, std::string_view text);

SYSTEMTIME Day(int year, int month, int day);
SYSTEMTIME Day(const app::CalendarDay& day);
app::CalendarDay CalendarDayOf(const SYSTEMTIME& day);

}  // namespace tamberlo::winwindow
