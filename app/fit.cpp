/*
 * Estimates whether a copy run's selection fits the destination's free space and, when it does
 * not, which cut-off day of one date condition would make it fit. FitSink keeps the attributes and
 * matched conditions of the file just judged. For each selected file it records the space that
 * file takes and its day. Result sums these and, if needed, searches the days newest first.
 */
#include "app/fit.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/judge.h"
#include "platform/localtime.h"

namespace tamberlo::app {
namespace {

const platform::Timespec* TimeOf(const platform::FileAttributes& a, DateKind kind) {
  switch (kind) {
    case DateKind::kAccess: return &a.lastAccess;
    case DateKind::kModified: return &a.lastWrite;
    case DateKind::kCreated: return a.hasCreation ? &a.creation : nullptr;
  }
  return nullptr;
}

std::uint8_t BitOf(DateKind kind) {
  return kind == DateKind::kAccess ? engine::kAccessBit : kind == DateKind::kModified ? engine::kModifiedBit : engine::kCreatedBit;
}


}  // namespace

FitSink::FitSink(engine::IWalkSink& inner, const engine::DateConditions& conditions, platform::SpaceInfo space)
    : RelaySink(inner), space_(space) {
  // The modified date is the one a backup moves first.
  if (conditions.modified.checked)
    kind_ = DateKind::kModified;
  else if (conditions.access.checked)
    kind_ = DateKind::kAccess;
  else if (conditions.created.checked)
    kind_ = DateKind::kCreated;
}

void FitSink::FileJudged(std::string_view folder, std::string_view name, const platform::FileAttributes& attributes,
                         const engine::JudgeResult& judged, engine::Verdict verdict) {
  // Only the last judged file is kept; FileSelected uses it for the file it selects.
  judged_ = attributes;
  held_ = judged.held;
  combine_ = judged.combine;
  RelaySink::FileJudged(folder, name, attributes, judged, verdict);
}

void FitSink::FileSelected(std::string_view folder, std::string_view name, std::uint64_t size) {
  RelaySink::FileSelected(folder, name, size);
  File file;
  const std::uint64_t written = platform::RoundToCluster(size, space_.cluster);
  if (const auto existing = platform::RegularFileSize(std::string(folder).append(name))) {
    const std::uint64_t old = platform::RoundToCluster(*existing, space_.cluster);
    // Sizes are rounded up to clusters. With 4096-byte clusters, 10000 bytes over an existing 3000
    // gives written 12288 and old 4096, so grows is 8192 and twin is 4096.
    file.grows = written > old ? written - old : 0;
    file.twin = std::min(written, old);
  } else {
    file.grows = written;
  }
  if (kind_) {
    // With "or function", a file another ticked condition selects stays
    // selected whatever the moved condition's day.
    // (How the conditions combined is the walk's, as the file was judged.)
    file.stays = combine_ == engine::Combine::kOr && (held_ & ~BitOf(*kind_)) != 0;
    const platform::Timespec* time = TimeOf(judged_, *kind_);
    const auto local = time ? platform::ToLocal(*time) : std::nullopt;
    if (local)
      file.day = {local->year, local->month, local->day};
    else
      file.stays = true;  // cannot be moved out by a day
  }
  files_.push_back(file);
}

FitReport FitSink::Result() const {
  FitReport report;
  report.available = space_.available;
  report.kind = kind_;
  auto need = [](std::uint64_t grows, std::uint64_t twin) { return grows + twin; };
  std::uint64_t grows = 0, twin = 0, stayGrows = 0, stayTwin = 0;
  std::vector<const File*> moving;
  for (const File& f : files_) {
    grows += f.grows;
    // Only the largest twin is added, as if at most one is held at a time. Grows of 10 and 20 with
    // twins of 5 and 8 need 38.
    twin = std::max(twin, f.twin);
    if (f.stays) {
      stayGrows += f.grows;
      stayTwin = std::max(stayTwin, f.twin);
    } else {
      moving.push_back(&f);
    }
  }
  report.needed = need(grows, twin);
  report.fits = report.needed <= report.available;
  // No suggestion when everything fits, when no condition is ticked, or when the staying files
  // alone overflow. Otherwise some file can move, so moving is not empty.
  if (report.fits || !kind_ || need(stayGrows, stayTwin) > report.available) return report;

  // Newest first: a later cut-off keeps a prefix of this order. The
  // earliest day whose prefix still fits is the suggestion; when not even
  // the newest day fits, the day after it (none of the moving files).
  std::sort(moving.begin(), moving.end(), [](const File* a, const File* b) { return a->day > b->day; });
  namespace chrono = std::chrono;
  const CalendarDay newest = moving.front()->day;
  const chrono::year_month_day after{chrono::sys_days(chrono::year{newest.year} / newest.month / newest.day) +
                                     chrono::days(1)};
  report.suggestion =
      CalendarDay{static_cast<int>(after.year()), static_cast<int>(static_cast<unsigned>(after.month())),
                  static_cast<int>(static_cast<unsigned>(after.day()))};
  std::uint64_t g = stayGrows, t = stayTwin;
  // Whole days are added at a time. With 100 free and staying files needing 40, days June 3, 2 and
  // 1 adding 30, 20 and 50 give 70, then 90, then 140, so June 2 is suggested.
  for (std::size_t i = 0; i < moving.size();) {
    const CalendarDay day = moving[i]->day;
    for (; i < moving.size() && moving[i]->day == day; ++i) {
      g += moving[i]->grows;
      t = std::max(t, moving[i]->twin);
    }
    if (need(g, t) > report.available) break;
    report.suggestion = day;
  }
  return report;
}

std::string FitLine(const FitReport& report) {
  std::string line = "free: " + MegabytesText(report.available) + " (MB), ";
  if (report.fits) return line + "fits";
  // Reached only when the selection does not fit, so needed exceeds available and the difference
  // is positive.
  return line + "does not fit by " + MegabytesText(report.needed - report.available) + " (MB)";
}

std::string MegabytesText(std::uint64_t bytes) {
  char text[48];
  // 1048576 is 2^20 bytes, so 1572864 bytes give "1.50".
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bytes) / 1048576.0);
  return text;
}

}  // namespace tamberlo::app
