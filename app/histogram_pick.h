// The histogram's chosen cut-offs: one day per date kind, first the dates
// ticked in the window's conditions, then the first day of the bar last
// clicked, which the window takes as its date condition.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "app/histogram.h"
#include "engine/conditions.h"

namespace tamberlo::app {

class HistogramPicks {
 public:
  // The ticked conditions of |dates| are the chosen days.
  explicit HistogramPicks(const engine::DateConditions& dates);

  std::optional<CalendarDay> Chosen(DateKind kind) const { return chosen_[static_cast<int>(kind)]; }
  // A click on bar |index| of |buckets| (the buckets of |kind| shown):
  // its first day becomes the chosen one, and the day to hand to the
  // window. Nothing while the walk still runs or outside the bars.
  std::optional<CalendarDay> Click(DateKind kind, const std::vector<HistogramBucket>& buckets, int index, bool walking);

 private:
  std::array<std::optional<CalendarDay>, kDateKinds> chosen_;
};

// The span a zoom shows, in the chart's own units: at least |least| wide
// and moved or cut back to lie within the bars' span [low, high].
template <typename T>
std::pair<T, T> ZoomSpan(T from, T to, T low, T high, T least) {
  least = std::min(least, high - low);
  if (to - from < least) {
    const T middle = from + (to - from) / 2;
    from = middle - least / 2;
    to = from + least;
  }
  if (from < low) to += low - from, from = low;
  if (to > high) from -= to - high, to = high;
  return {std::max(from, low), to};
}

}  // namespace tamberlo::app
