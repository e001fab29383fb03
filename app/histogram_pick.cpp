/*
 * Keeps one chosen cut-off day per date kind. The constructor seeds it from the ticked date
 * conditions, and Click replaces one kind's choice with the first day of a clicked bar.
 */
#include "app/histogram_pick.h"

namespace tamberlo::app {

HistogramPicks::HistogramPicks(const engine::DateConditions& dates) {
  // Ordered like DateKind, so |kind| indexes both arrays; unticked kinds stay empty.
  const engine::DateCondition* byKind[] = {&dates.access, &dates.modified, &dates.created};
  for (int kind = 0; kind < kDateKinds; ++kind) {
    const engine::DateCondition& d = *byKind[kind];
    if (d.checked) chosen_[kind] = CalendarDay{d.since.year, d.since.month, d.since.day};
  }
}

std::optional<CalendarDay> HistogramPicks::Click(DateKind kind, const std::vector<HistogramBucket>& buckets, int index,
                                                 bool walking) {
  if (walking || index < 0 || index >= static_cast<int>(buckets.size())) return std::nullopt;
  const CalendarDay day = buckets[static_cast<std::size_t>(index)].first;
  chosen_[static_cast<int>(kind)] = day;
  return day;
}

}  // namespace tamberlo::app
