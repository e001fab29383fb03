#include "app/tree_copy.h"

#include "engine/abort_flag.h"
#include "engine/copy_run.h"

namespace tamberlo::app {

TreeCopyResult RunTreeCopy(const TreeCopyRequest& request, ITreeCopyView& view, engine::IWalkSink& sink,
                           const engine::IRunConditions& conditions, IAskUser& ask, LastAccessState& state) {
  // The language is read where each text is shown: a change during the
  // run (before a relaunch) applies to the report.
  engine::AbortFlag.store(false);
  view.BeginCommand();

  if (auto failed = engine::CheckFolderFields(request.source, request.destination)) {
    view.ShowCheckFailure(engine::MessageText(*failed, conditions.LangNum()));
    return TreeCopyResult::kCheckFailed;
  }

  if (!view.BeginWalk()) {
    view.FinishRun();
    return TreeCopyResult::kNotStarted;
  }
  // A stop raised before the walk (during a front end's counting walk)
  // walks nothing.
  if (!engine::AbortFlag.load()) engine::CopySubTree(request.source, request.destination, conditions, sink);
  view.EndWalk();
  const bool aborted = engine::AbortFlag.load();

  if (!view.CloseRequested()) {
    const bool check = view.CapacityCheck();
    const int lang = conditions.LangNum();
    view.ShowEndReport(engine::MessageText(engine::EndReport(check, aborted, !view.LongNameListEmpty()), lang));
    view.SetIdleCaption(engine::kMainCaption);
    if (view.AccessDateTicked() && !ask.Confirm(engine::MessageText(engine::ContinueQuestion(check), lang))) {
      state.RestoreAfterRun(lang);
    }
  } else {
    view.SetIdleCaption(engine::kMainCaption);
  }
  view.FinishRun();
  return aborted ? TreeCopyResult::kAborted : TreeCopyResult::kCompleted;
}

}  // namespace tamberlo::app
