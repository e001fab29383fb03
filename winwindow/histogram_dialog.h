// The date histogram dialog of the Extras menu, painted with GDI: files or
// bytes of the source tree per day, week or month of one date kind, with
// the running total; a click on a bar hands its first day to the window.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "app/histogram.h"

namespace tamberlo::winwindow {

class Win32Dialogs;

struct HistogramRequest {
  std::string sourceFolder;  // UTF-8
  int langNum = 0;
  // A bar clicked: its first day and the date kind shown.
  std::function<void(app::DateKind kind, const app::CalendarDay& day)> picked;
};

// Shows the dialog modally over |owner|.
void ShowHistogramDialog(HWND owner, Win32Dialogs& dialogs, const HistogramRequest& request);

}  // namespace tamberlo::winwindow
