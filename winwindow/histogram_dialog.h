// The date histogram dialog of the Extras menu, painted with GDI: files or
// bytes of the source tree per day, week or month of one date kind, with
// the running total; a click on a bar hands its first day to the window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/histogram.h"
#include "engine/conditions.h"

namespace tamberlo::winwindow {

class Win32Dialogs;

struct HistogramRequest {
  std::string sourceFolder;  // UTF-8
  int langNum = 0;
  // A bar clicked: its first day and the date kind shown.
  std::function<void(app::DateKind kind, const app::CalendarDay& day)> picked;
  // The destination (UTF-8; its free space gives the fit mark, and a
  // destination inside the source is passed over as a run passes it).
  std::string destinationFolder;
  // The window's exclusion boxes and date conditions (the ticked days are
  // the chosen cut-offs marked at first); its language is |langNum|.
  engine::FixedConditions conditions;
};

// Shows the dialog modally over |owner|; it walks the source once shown
// (Stop or closing ends the walk after the current entry).
void ShowHistogramDialog(HWND owner, Win32Dialogs& dialogs, const HistogramRequest& request);

// The chart's control id in the dialog, and what it shows: the bars in
// its client pixels, each with the bucket it stands for (the highest of
// the buckets that share a pixel column).
inline constexpr int kHistogramChartId = 206;
struct HistogramBarShown {
  RECT rect;
  int bucket;
  app::CalendarDay first;
  std::uint64_t files, bytes;
};
std::vector<HistogramBarShown> HistogramBars(HWND chart);

}  // namespace tamberlo::winwindow
