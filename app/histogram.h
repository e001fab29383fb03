// The date histogram: how many files and bytes of the source tree fall on
// each day, week or month, for each of the three dates, so that a cut-off
// day can be chosen by what it would select. The walk is the capacity
// check's (nothing written) with no date box ticked, so every file is
// judged and none selected; the exclusion boxes apply as in a run.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/conditions.h"
#include "engine/names.h"
#include "engine/run_stop.h"
#include "engine/sink.h"

namespace tamberlo::app {

enum class HistogramStep { kDay, kWeek, kMonth };
// The three dates in the order of the conditions: access, modified, created.
enum class DateKind { kAccess = 0, kModified = 1, kCreated = 2 };
inline constexpr int kDateKinds = 3;

// A local calendar day.
struct CalendarDay {
  int year = 1601, month = 1, day = 1;
  friend auto operator<=>(const CalendarDay&, const CalendarDay&) = default;
};

// "YYYY-MM-DD".
std::string DayText(const CalendarDay& day);
// The first day of the bucket holding |day|: the day itself, the Monday of
// its week, or the first of its month.
CalendarDay BucketStart(const CalendarDay& day, HistogramStep step);
// "day", "week" or "month" -> the step; false for anything else.
bool ParseHistogramStep(std::string_view text, HistogramStep& step);
// "access", "modified", "created".
std::string_view DateKindName(DateKind kind);

struct HistogramBucket {
  CalendarDay first;  // first day of the bucket
  std::uint64_t files = 0, bytes = 0;
  // Selected if the cut-off were |first|: everything in this bucket and
  // the later ones.
  std::uint64_t filesFrom = 0, bytesFrom = 0;
  // What those files take on the destination, in whole clusters.
  std::uint64_t needFrom = 0;
  std::uint64_t need = 0;
};

struct Histogram {
  HistogramStep step = HistogramStep::kDay;
  std::array<std::vector<HistogramBucket>, kDateKinds> buckets;  // by first day, oldest first
  std::array<std::uint64_t, kDateKinds> undated{};               // files whose time of that kind cannot be read
  std::uint64_t files = 0, bytes = 0;                            // files counted (kept by the exclusions)
  std::uint64_t unreadable = 0;                                  // files whose attributes cannot be read
  bool aborted = false;
};

// Collects the histogram from a walk. ProcessMessages calls |tick|.
class HistogramSink : public engine::IWalkSink {
 public:
  // |cluster|: the destination's allocation unit (1: none known).
  HistogramSink(HistogramStep step, std::function<void()> tick = {}, std::uint64_t cluster = 1);
  void AddProcessed(std::string_view, std::uint64_t) override {}
  void AddLongName(std::string_view) override {}
  void SetCaption(std::string_view) override {}
  void ProcessMessages() override;
  void FileJudged(std::string_view folder, std::string_view name, const platform::FileAttributes& attributes,
                  const engine::JudgeResult& judged, engine::Verdict verdict) override;
  // The buckets with their running totals.
  Histogram Result() const;

 private:
  struct Counts {
    std::uint64_t files = 0, bytes = 0, need = 0;
  };
  HistogramStep step_;
  std::uint64_t cluster_;
  std::function<void()> tick_;
  std::array<std::map<CalendarDay, Counts>, kDateKinds> counts_;
  std::array<std::uint64_t, kDateKinds> undated_{};
  std::uint64_t files_ = 0, bytes_ = 0, unreadable_ = 0;
};

// Walks |source| without writing (|destination|, when it lies inside the
// source, is passed over as a run passes it over; its cluster size rounds
// the needs) and returns the histogram. The exclusion boxes and the language come from |conditions|;
// its date boxes and capacity check are not read. Stops when |stop| is
// raised (|aborted| then tells); a stop raised before the walk walks
// nothing.
Histogram BuildHistogram(const std::string& source, const std::string& destination,
                         const engine::IRunConditions& conditions, HistogramStep step, engine::RunStop& stop,
                         std::function<void()> tick = {});

// The same counts in coarser buckets (a histogram by day regrouped by
// week or month, as a walk by that step would count them).
Histogram Regroup(const Histogram& histogram, HistogramStep step);

// The table the command line prints: a header, then one tab-separated line
// per bucket: date kind, first day, files, bytes, bytes selected with the
// cut-off on that day.
std::string HistogramTable(const Histogram& histogram);

}  // namespace tamberlo::app
