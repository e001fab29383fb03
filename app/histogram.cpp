/*
 * Counts the selected files of a source walk into date buckets, one map per date kind, so that a
 * cut-off can be judged by what it would select. BuildHistogram wraps the run's conditions in
 * WalkConditions and reads the destination's cluster size. It then drives engine::CopySubTree with
 * a HistogramSink, whose FileJudged adds each selected file to the bucket of its local access,
 * modified and creation day. Result flattens the maps into oldest-first vectors and fills the
 * running totals from the newest bucket backwards. Regroup merges such buckets into a coarser step
 * and recomputes those totals.
 */
#include "app/histogram.h"

#include <chrono>
#include <cstdio>

#include "engine/walker.h"
#include "platform/fs.h"
#include "platform/localtime.h"
#include "platform/space.h"

namespace tamberlo::app {
namespace {

namespace chrono = std::chrono;

// The run's conditions as the histogram's walk needs them: its exclusions
// and language, every file whose times can be read passing the dates (the
// walk's verdict leaves out only what the exclusions leave out), and
// nothing written.
class WalkConditions : public engine::IRunConditions {
 public:
  explicit WalkConditions(const engine::IRunConditions& base) : base_(base) {}
  // Always true, so the walk takes the capacity check's path instead of copying.
  bool CapacityCheck() const override { return true; }
  bool SkipExecutables() const override { return base_.SkipExecutables(); }
  bool SkipTemporaryNames() const override { return base_.SkipTemporaryNames(); }
  bool SkipThumbnailCaches() const override { return base_.SkipThumbnailCaches(); }
  int LangNum() const override { return base_.LangNum(); }
  engine::DateConditions Dates() const override {
    // Only the combine mode is set; the base's date boxes are never consulted.
    engine::DateConditions dates;
    dates.combine = engine::Combine::kEveryFile;
    return dates;
  }

 private:
  const engine::IRunConditions& base_;
};

}  // namespace

std::string DayText(const CalendarDay& day) {
  // The four-digit-year form fits in 16 bytes; snprintf truncates a longer year instead of
  // overrunning the buffer.
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year, day.month, day.day);
  return text;
}

CalendarDay BucketStart(const CalendarDay& day, HistogramStep step) {
  switch (step) {
    case HistogramStep::kDay: return day;
    case HistogramStep::kMonth: return {day.year, day.month, 1};
    case HistogramStep::kWeek: {
      // Going through sys_days lets the Monday fall in the previous month or year.
      const chrono::sys_days days{chrono::year{day.year} / day.month / day.day};
      // Weeks begin on Monday (ISO 8601).
      const unsigned sinceMonday = (chrono::weekday(days).c_encoding() + 6) % 7;
      // A Sunday has c_encoding 0, so (0 + 6) % 7 = 6 days back; a Monday gives (1 + 6) % 7 = 0.
      const chrono::year_month_day monday{days - chrono::days(sinceMonday)};
      return {static_cast<int>(monday.year()), static_cast<int>(static_cast<unsigned>(monday.month())),
              static_cast<int>(static_cast<unsigned>(monday.day()))};
    }
  }
  // Reached only for a value outside the enumerators; the day is then its own bucket.
  return day;
}

bool ParseHistogramStep(std::string_view text, HistogramStep& step) {
  if (text == "day")
    step = HistogramStep::kDay;
  else if (text == "week")
    step = HistogramStep::kWeek;
  else if (text == "month")
    step = HistogramStep::kMonth;
  else
    return false;
  return true;
}

std::string_view DateKindName(DateKind kind) {
  switch (kind) {
    case DateKind::kAccess: return "access";
    case DateKind::kModified: return "modified";
    case DateKind::kCreated: return "created";
  }
  return "";
}

HistogramSink::HistogramSink(HistogramStep step, std::function<void()> tick, std::uint64_t cluster)
    : step_(step), cluster_(cluster), tick_(std::move(tick)) {}

void HistogramSink::ProcessMessages() {
  if (tick_) tick_();
}

void HistogramSink::FileJudged(std::string_view, std::string_view, const platform::FileAttributes& attributes,
                               const engine::JudgeResult&, engine::Verdict verdict) {
  // Unreadable files are only counted; they add nothing to the totals or to any bucket.
  if (verdict == engine::Verdict::kUnreadable) ++unreadable_;
  // Only selected files are bucketed; with every-file date conditions that is whatever the
  // exclusions keep.
  if (verdict != engine::Verdict::kSelected) return;
  ++files_;
  bytes_ += attributes.size;
  // Indexed by DateKind; a file without a creation time gets a null entry and counts as undated
  // for that kind.
  const platform::Timespec* times[kDateKinds] = {&attributes.lastAccess, &attributes.lastWrite,
                                                 attributes.hasCreation ? &attributes.creation : nullptr};
  for (int kind = 0; kind < kDateKinds; ++kind) {
    // The day as the date conditions see it: the local date of the time.
    const auto local = times[kind] ? platform::ToLocal(*times[kind]) : std::nullopt;
    if (!local) {
      ++undated_[kind];
      continue;
    }
    // operator[] creates a bucket on first use, and the map's CalendarDay ordering keeps buckets
    // oldest first.
    Counts& counts = counts_[kind][BucketStart({local->year, local->month, local->day}, step_)];
    ++counts.files;
    counts.bytes += attributes.size;
    // Rounded per file, so need is a sum of per-file cluster-rounded sizes, not the total rounded
    // once.
    counts.need += platform::RoundToCluster(attributes.size, cluster_);
  }
}

namespace {

// Walks each kind newest first, so each bucket's From totals cover itself and every later bucket.
// Example: files 2, 3, 5 oldest first give filesFrom 10, 8, 5.
void RunningTotals(Histogram& histogram) {
  for (auto& buckets : histogram.buckets) {
    std::uint64_t files = 0, bytes = 0, need = 0;
    for (auto it = buckets.rbegin(); it != buckets.rend(); ++it) {
      files += it->files;
      bytes += it->bytes;
      need += it->need;
      it->filesFrom = files;
      it->bytesFrom = bytes;
      it->needFrom = need;
    }
  }
}

}  // namespace

Histogram Regroup(const Histogram& histogram, HistogramStep step) {
  // The copy keeps the totals, undated, unreadable and aborted; only step and buckets change.
  Histogram result = histogram;
  result.step = step;
  for (int kind = 0; kind < kDateKinds; ++kind) {
    auto& buckets = result.buckets[kind];
    buckets.clear();
    for (const HistogramBucket& bucket : histogram.buckets[kind]) {
      const CalendarDay first = BucketStart(bucket.first, step);
      // Only adjacent buckets merge, which relies on the input being oldest first so that equal
      // starts are consecutive. Example: at the month step, days 5 and 20 of one month share the
      // first day.
      if (buckets.empty() || buckets.back().first != first) buckets.push_back({first});
      buckets.back().files += bucket.files;
      buckets.back().bytes += bucket.bytes;
      buckets.back().need += bucket.need;
    }
  }
  // The input's From totals are dropped and recomputed over the merged buckets.
  RunningTotals(result);
  return result;
}

Histogram HistogramSink::Result() const {
  Histogram result;
  result.step = step_;
  result.undated = undated_;
  result.files = files_;
  result.bytes = bytes_;
  result.unreadable = unreadable_;
  for (int kind = 0; kind < kDateKinds; ++kind) {
    auto& buckets = result.buckets[kind];
    for (const auto& [first, counts] : counts_[kind]) {
      // The brace list fills first, files and bytes in declaration order; need is set apart, and
      // the From fields are left to RunningTotals.
      HistogramBucket bucket{first, counts.files, counts.bytes};
      bucket.need = counts.need;
      buckets.push_back(bucket);
    }
  }
  RunningTotals(result);
  return result;
}

Histogram BuildHistogram(const std::string& source, const std::string& destination,
                         const engine::IRunConditions& conditions, HistogramStep step, engine::RunStop& stop,
                         std::function<void()> tick) {
  WalkConditions walk(conditions);
  platform::SpaceInfo space;
  // A failed free-space read (nonzero) falls back to cluster 1, which the sink treats as none
  // known.
  const std::uint64_t cluster = platform::ReadFreeSpace(destination, space) == 0 ? space.cluster : 1;
  HistogramSink sink(step, std::move(tick), cluster);
  // A stop raised beforehand skips the walk: the buckets stay empty and aborted is true.
  if (!stop.Raised()) engine::CopySubTree(source, destination, walk, sink, stop);
  Histogram result = sink.Result();
  // Read after the walk, so a stop raised mid-walk marks the partial counts as aborted.
  result.aborted = stop.Raised();
  return result;
}

std::string HistogramTable(const Histogram& histogram) {
  std::string out = "kind\tdate\tfiles\tbytes\tcumulative\n";
  // 160 bytes hold the kind name, the date, three 20-digit numbers and the tabs.
  char line[160];
  for (int kind = 0; kind < kDateKinds; ++kind) {
    const std::string_view name = DateKindName(static_cast<DateKind>(kind));
    for (const HistogramBucket& bucket : histogram.buckets[kind]) {
      // %.*s prints the string_view without a terminator; the last column is bytesFrom.
      std::snprintf(line, sizeof line, "%.*s\t%s\t%llu\t%llu\t%llu\n", static_cast<int>(name.size()), name.data(),
                    DayText(bucket.first).c_str(), static_cast<unsigned long long>(bucket.files),
                    static_cast<unsigned long long>(bucket.bytes), static_cast<unsigned long long>(bucket.bytesFrom));
      out += line;
    }
  }
  return out;
}

}  // namespace tamberlo::app
