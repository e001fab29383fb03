// The Tree Copy command, once for every front end: the flags, the folder
// checks, the walk, the end report, the continue question and the restore
// of the last-access setting, in that order. The front end shows; it makes
// no decision of its own.
#pragma once

#include <string>
#include <string_view>

#include "app/ask_user.h"
#include "app/fit.h"
#include "app/last_access.h"
#include "app/run_request.h"
#include "engine/messages.h"
#include "engine/sink.h"
#include "engine/walker.h"

namespace tamberlo::app {

// What a front end shows of a run. The walk itself reports through the
// engine's sink (the view's, behind the recipe's own) and reads the
// request's conditions.
class ITreeCopyView {
 public:
  virtual ~ITreeCopyView() = default;
  // Steps 1 to 3: the abort control shown and enabled, TotalSizeNum 0, the
  // processed list back in view, the long-name list emptied.
  virtual void BeginCommand() = 0;
  // A folder check failed with |text|: the text is shown, the abort
  // control disabled (it stays visible).
  virtual void ShowCheckFailure(std::string_view text) = 0;
  // Step 5: Tree Copy and the close control disabled, the processed list
  // emptied. False: the front end cannot take the run (nothing is walked,
  // FinishRun still follows).
  virtual bool BeginWalk() = 0;
  // The walk has returned: what it changed is shown in full.
  virtual void EndWalk() = 0;
  // The front end is closing: no report and no question.
  virtual bool CloseRequested() const = 0;
  // Read when the walk has ended (a change during the run counts).
  virtual bool CapacityCheck() const = 0;
  virtual bool AccessDateTicked() const = 0;
  virtual bool LongNameListEmpty() const = 0;
  // Step 7: the end report.
  virtual void ShowEndReport(std::string_view text) = 0;
  // Step 8: the caption back to its idle text.
  virtual void SetIdleCaption(std::string_view caption) = 0;
  // Step 10: Tree Copy and the close control enabled, the abort control
  // hidden and disabled.
  virtual void FinishRun() = 0;

  // Since the last success (RunRequest::sinceLastRun), before step 1: why
  // the record does not select (UTF-8), and whether the run is refused.
  virtual void ShowSinceLastNotice(std::string_view, bool /*refused*/) {}
  // Before step 1: the dates the run selects by, once resolved.
  virtual void DatesResolved(const engine::DateConditions&) {}
  // After BeginWalk, for RunRequest::countFirst: the sink of the counting
  // walk (a capacity check); null: none is made.
  virtual engine::IWalkSink* CountingSink() { return nullptr; }
  // After the counting walk (|counted|: it ran to its end): the sink the
  // run reports to; the recipe's own sinks are put before it.
  virtual engine::IWalkSink& WalkSink(bool counted) = 0;
  // The destination's free space cannot be read (an errno value): true
  // goes on without weighing it, false starts no walk.
  virtual bool GoOnWithoutFreeSpace(int /*error*/) { return true; }
  // After EndWalk, when the free space was weighed and the walk not
  // stopped.
  virtual void ShowFit(const FitReport&) {}
  // Read before step 10: an output of the front end's own is not whole
  // (the run is not recorded as a success).
  virtual bool OutputsFailed() const { return false; }
  // After step 10: the success could not be recorded (an errno value).
  virtual void ShowRecordFailure(const std::string& /*recordFile*/, int /*error*/) {}
};

enum class TreeCopyResult { kRefused, kCheckFailed, kNotStarted, kCompleted, kAborted };

// Runs the command the request describes; the texts are in the
// conditions' language at the moment each is shown. |ask| asks the
// continue question; |state| restores the last-access setting when the
// user does not go on.
TreeCopyResult RunTreeCopy(const RunRequest& request, ITreeCopyView& view, IAskUser& ask, LastAccessState& state);

}  // namespace tamberlo::app
