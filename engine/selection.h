// Which files a walk selects: the date conditions, then the exclusions by
// name, read from the run's conditions as each file is judged (a change the
// user makes during a run applies from the next file on). A new condition
// on files is decided here and named in Verdict (engine/sink.h).
#pragma once

#include <string_view>

#include "engine/conditions.h"
#include "engine/judge.h"
#include "engine/sink.h"
#include "platform/fs.h"

namespace tamberlo::engine {

class Selection {
 public:
  explicit Selection(const IRunConditions& conditions) : conditions_(conditions) {}

  // Judges the dates of the file |name| in |dir|. |known|: its attributes
  // when the listing read them already (|knownError|: why they could not
  // be read), else null and they are read here. |attributes| receives them.
  JudgeResult JudgeDates(platform::DirRef dir, const char* name, const platform::FileAttributes* known, int knownError,
                         platform::FileAttributes& attributes) const;

  // What decides the file |name| whose dates were judged: unreadable, left
  // out by date, left out because the run is being stopped (|stopped|,
  // looked at only for a file whose dates pass), by name, or selected.
  Verdict Decide(std::string_view name, const JudgeResult& judged, bool stopped) const;

 private:
  const IRunConditions& conditions_;
};

}  // namespace tamberlo::engine
