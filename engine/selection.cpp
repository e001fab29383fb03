/*
 * Decides whether a walk selects a file: JudgeDates judges the run's date conditions on attributes
 * the listing already read, reading them itself only when none were given, and Decide ranks the
 * outcome as unreadable, then date, then stopped, then name exclusion, then selected.
 */
#include "engine/selection.h"

#include "engine/names.h"

namespace tamberlo::engine {

JudgeResult Selection::JudgeDates(platform::DirRef dir, const char* name, const platform::FileAttributes* known,
                                  int knownError, platform::FileAttributes& attributes) const {
  if (!known) return JudgeFileDates(dir, name, conditions_.Dates(), attributes);
  // A known read error comes back with no verdict and |attributes| left untouched, so Decide
  // answers kUnreadable.
  if (knownError) {
    JudgeResult judged;
    judged.error = knownError;
    return judged;
  }
  attributes = *known;
  return JudgeAttributes(attributes, conditions_.Dates());
}

Verdict Selection::Decide(std::string_view name, const JudgeResult& judged, bool stopped) const {
  if (judged.error) return Verdict::kUnreadable;
  if (!judged.verdict) return Verdict::kDate;
  // The order matters: a file whose dates fail is still reported as kDate, not kStopped, while the
  // run is being stopped.
  if (stopped) return Verdict::kStopped;
  const Exclusions exclusions{conditions_.SkipExecutables(), conditions_.SkipTemporaryNames(),
                              conditions_.SkipThumbnailCaches()};
  if (IsExcludedName(name, exclusions)) return Verdict::kExcludedName;
  return Verdict::kSelected;
}

}  // namespace tamberlo::engine
