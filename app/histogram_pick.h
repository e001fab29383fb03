// The histogram's chosen cut-offs: one day per date kind, first the dates
// ticked in the window's conditions, then the first day of the bar last
// clicked, which the window takes as its date condition.
#pragma once

#include <array>
#include <optional>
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

}  // namespace tamberlo::app
