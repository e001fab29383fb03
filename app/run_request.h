// Everything a copy run needs, filled by a front end and carried out by
// RunTreeCopy (app/tree_copy.h): the folders, the conditions, the options
// read when the run starts, the free-space weighing, the audit, the
// counting walk, "since the last success" and its record.
#pragma once

#include <string>

#include "engine/conditions.h"
#include "engine/run_stop.h"

namespace tamberlo::app {

class SelectionAudit;

struct RunRequest {
  std::string source, destination;  // as typed
  // Read by the walk at every use: a front end's controls may change them
  // during the run.
  const engine::IRunConditions* conditions = nullptr;
  // Read when the run starts; these take the place of the conditions' own.
  engine::RunOptions options;
  // A capacity check also weighs the destination's free space (app/fit.h).
  bool weighFreeSpace = false;
  // The selection's record is kept here, also of a run that was stopped.
  SelectionAudit* audit = nullptr;
  // A counting walk first gives the progress its totals (not for a
  // capacity check, which is such a walk itself).
  bool countFirst = false;
  // Where a copy that completes with no problem is recorded as the pair's
  // last success; empty: not recorded.
  std::string recordFile;
  // The record's day selects (app/last_run.h), in place of the dates of
  // |conditions|; needs |recordFile|.
  bool sinceLastRun = false;
  // The run's own stop, cleared when the run starts and read by its walks;
  // none: the run cannot be stopped.
  engine::RunStop* stop = nullptr;
};

}  // namespace tamberlo::app
