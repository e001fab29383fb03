#include "app/tree_copy.h"

#include <ctime>
#include <optional>

#include "app/audit.h"
#include "app/last_run.h"
#include "engine/copy_run.h"
#include "platform/space.h"

namespace tamberlo::app {
namespace {

// The request's conditions as the walk reads them: the options of the
// request, the dates "since the last success" resolved, a counting walk's
// capacity check.
class RequestConditions : public engine::IRunConditions {
 public:
  explicit RequestConditions(const RunRequest& request) : base_(*request.conditions), options_(request.options) {}
  std::optional<engine::DateConditions> dates;  // in place of the base's
  bool counting = false;

  bool CapacityCheck() const override { return counting || base_.CapacityCheck(); }
  bool SkipExecutables() const override { return base_.SkipExecutables(); }
  bool SkipTemporaryNames() const override { return base_.SkipTemporaryNames(); }
  bool SkipThumbnailCaches() const override { return base_.SkipThumbnailCaches(); }
  int LangNum() const override { return base_.LangNum(); }
  engine::DateConditions Dates() const override { return dates ? *dates : base_.Dates(); }
  engine::RunOptions Options() const override { return options_; }

 private:
  const engine::IRunConditions& base_;
  engine::RunOptions options_;
};

}  // namespace

TreeCopyResult RunTreeCopy(const RunRequest& request, ITreeCopyView& view, IAskUser& ask, LastAccessState& state) {
  RequestConditions conditions(request);
  const std::int64_t started = static_cast<std::int64_t>(std::time(nullptr));
  // Since the last success: the pair's record decides the dates; without a
  // usable one the given dates select, and none given refuses the run.
  bool mayRecord = !request.recordFile.empty();
  if (request.sinceLastRun) {
    const SinceLastRunPlan plan = PlanSinceLastRun(request.recordFile, request.source, request.destination,
                                                   conditions.Dates(), started, conditions.LangNum());
    if (!plan.message.empty() || plan.refused) view.ShowSinceLastNotice(plan.message, plan.refused);
    if (plan.refused) return TreeCopyResult::kRefused;
    conditions.dates = plan.dates;
    mayRecord = mayRecord && plan.mayRecord;
  }
  view.DatesResolved(conditions.Dates());

  // The language is read where each text is shown: a change during the
  // run (before a relaunch) applies to the report.
  engine::RunStop unstoppable;
  engine::RunStop& stop = request.stop ? *request.stop : unstoppable;
  stop.Clear();
  view.BeginCommand();

  if (auto failed = engine::CheckFolderFields(request.source, request.destination)) {
    view.ShowCheckFailure(engine::MessageText(*failed, conditions.LangNum()));
    return TreeCopyResult::kCheckFailed;
  }

  if (!view.BeginWalk()) {
    view.FinishRun();
    return TreeCopyResult::kNotStarted;
  }
  // The counting walk: a capacity check of the same selection that only
  // feeds the progress totals.
  bool counted = false;
  engine::IWalkSink* countingSink = request.countFirst && !conditions.CapacityCheck() ? view.CountingSink() : nullptr;
  if (countingSink) {
    conditions.counting = true;
    engine::CopySubTree(request.source, request.destination, conditions, *countingSink, stop);
    conditions.counting = false;
    counted = !stop.Raised();
  }
  // The sinks of the recipe stand before the view's: the audit sees what
  // the free-space weighing passes on.
  engine::IWalkSink* sink = &view.WalkSink(counted);
  std::optional<FitSink> fit;
  if (request.weighFreeSpace && conditions.CapacityCheck()) {
    platform::SpaceInfo space;
    if (int reason = platform::ReadFreeSpace(request.destination, space)) {
      if (!view.GoOnWithoutFreeSpace(reason)) {
        view.FinishRun();
        return TreeCopyResult::kNotStarted;
      }
    } else {
      sink = &fit.emplace(*sink, conditions.Dates(), space);
    }
  }
  std::optional<AuditSink> audit;
  if (request.audit) sink = &audit.emplace(*sink, conditions, *request.audit);

  // A stop raised before the walk (during the counting walk) walks nothing.
  if (!stop.Raised()) engine::CopySubTree(request.source, request.destination, conditions, *sink, stop);
  view.EndWalk();
  const bool aborted = stop.Raised();
  if (fit && !aborted) view.ShowFit(fit->Result());

  const bool closing = view.CloseRequested();
  const bool check = view.CapacityCheck();
  if (!closing) {
    const int lang = conditions.LangNum();
    view.ShowEndReport(engine::MessageText(engine::EndReport(check, aborted, !view.LongNameListEmpty()), lang));
    view.SetIdleCaption(engine::kMainCaption);
    if (view.AccessDateTicked() && !ask.Confirm(engine::MessageText(engine::ContinueQuestion(check), lang))) {
      state.RestoreAfterRun(lang);
    }
  } else {
    view.SetIdleCaption(engine::kMainCaption);
  }
  // A copy that completes with no problem line (and with the front end's
  // outputs whole) is the pair's last success.
  const bool success = !aborted && !check && view.LongNameListEmpty() && !view.OutputsFailed();
  view.FinishRun();
  if (mayRecord && success) {
    if (int reason = RecordSuccessfulRun(request.recordFile, request.source, request.destination, started)) {
      view.ShowRecordFailure(request.recordFile, reason);
    }
  }
  return aborted ? TreeCopyResult::kAborted : TreeCopyResult::kCompleted;
}

}  // namespace tamberlo::app
