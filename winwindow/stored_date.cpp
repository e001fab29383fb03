// The settings file's dates on Windows (winwindow/stored_date.h).
#include "winwindow/stored_date.h"

#include <cwctype>

#include "app/condition_days.h"
#include "winwindow/wide.h"

namespace tamberlo::winwindow {

namespace {

// Days in |month| (1 to 12) of |year| under the Gregorian leap rules: 2000 and 2024 give February
// 29 days, and 1900 gives 28.
int DaysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Calls |field| for each run of d, M or y (letter, run length) and
// |literal| for every other character of |pattern|, quotes removed.
template <typename Field, typename Literal>
void Walk(std::wstring_view pattern, Field field, Literal literal) {
  // A quote opens literal text that runs up to the next quote. With no closing quote the rest of
  // the pattern is literal, and two quotes in a row yield nothing.
  for (std::size_t i = 0; i < pattern.size();) {
    const wchar_t c = pattern[i];
    if (c == L'\'') {
      std::size_t end = pattern.find(L'\'', i + 1);
      if (end == std::wstring_view::npos) end = pattern.size();
      for (std::size_t k = i + 1; k < end; ++k) literal(pattern[k]);
      i = end + 1;
      continue;
    }
    // Any other character is counted as a run of equal characters, so "yyyy" reaches |field| once,
    // with run 4.
    std::size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    if (c == L'd' || c == L'M' || c == L'y') {
      field(c, static_cast<int>(run));
    } else if (c != L'g') {  // the era is left out
      for (std::size_t k = 0; k < run; ++k) literal(c);
    }
    i += run;
  }
}

}  // namespace

std::wstring StoredDatePattern(std::wstring_view picture) {
  return Wide(app::StoredDatePicture(Narrow(picture)));
}

std::wstring StoredDatePattern() {
  wchar_t picture[80] = {};
  // GetLocaleInfoW returns 0 when it fails, and this fixed pattern is used instead.
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, picture, 80) == 0) return L"yyyy/MM/dd";
  return StoredDatePattern(picture);
}

std::string FormatStoredDate(std::wstring_view pattern, const SYSTEMTIME& day) {
  std::wstring out;
  Walk(
      pattern,
      [&](wchar_t letter, int run) {
        // Day and month get two digits from runs of two or more and as few as they need otherwise:
        // day 7 is "07" under dd and "7" under d. Under y or yy the year keeps its last two digits
        // at the run's width, so 2005 is "5" under y and "05" under yy. Three or more y give at
        // least four digits.
        int value = letter == L'd' ? day.wDay : letter == L'M' ? day.wMonth : day.wYear;
        int width = run >= 2 ? 2 : 1;
        if (letter == L'y') {
          if (run <= 2) value %= 100;
          width = run <= 2 ? run : 4;
        }
        std::wstring digits = std::to_wstring(value);
        if (digits.size() < static_cast<std::size_t>(width)) digits.insert(0, width - digits.size(), L'0');
        out += digits;
      },
      [&](wchar_t c) { out += c; });
  return Narrow(out);
}

std::optional<SYSTEMTIME> ParseStoredDate(std::wstring_view pattern, std::string_view text) {
  const std::wstring wide = Wide(text);
  std::size_t at = 0;
  bool ok = true;
  int year = -1, month = -1, dayOfMonth = -1;
  Walk(
      pattern,
      [&](wchar_t letter, int run) {
        if (!ok) return;
        // Up to four digits are taken whatever the run length, so "d" accepts "12" and "yy"
        // accepts "2024".
        const std::size_t begin = at;
        while (at < wide.size() && std::iswdigit(wide[at]) && at - begin < 4) ++at;
        if (at == begin) {
          ok = false;
          return;
        }
        int value = std::stoi(std::wstring(wide.substr(begin, at - begin)));
        // Only a one- or two-digit year read under y or yy is moved into this century: "24"
        // becomes 2024, while "2024" stays as read.
        if (letter == L'y' && run <= 2 && at - begin <= 2) value += 2000;
        (letter == L'd' ? dayOfMonth : letter == L'M' ? month : year) = value;
      },
      [&](wchar_t c) {
        if (!ok) return;
        if (at < wide.size() && wide[at] == c) {
          ++at;
        } else {
          ok = false;
        }
      });
  // Text left over after the pattern fails the match. The year must lie in SYSTEMTIME's range of
  // 1601 to 30827, and the day must exist, so 2023-02-29 is rejected.
  if (!ok || at != wide.size() || year < 1601 || year > 30827 || month < 1 || month > 12 || dayOfMonth < 1 ||
      dayOfMonth > DaysIn(year, month)) {
    return std::nullopt;
  }
  return Day(year, month, dayOfMonth);
}

SYSTEMTIME Day(int year, int month, int day) {
  // Value-initialised, so the time-of-day and weekday fields stay zero.
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(year);
  t.wMonth = static_cast<WORD>(month);
  t.wDay = static_cast<WORD>(day);
  return t;
}

SYSTEMTIME Day(const app::CalendarDay& day) { return Day(day.year, day.month, day.day); }

app::CalendarDay CalendarDayOf(const SYSTEMTIME& day) { return {day.wYear, day.wMonth, day.wDay}; }

}  // namespace tamberlo::winwindow
