// Does the selection fit: what a copy run would need on the destination
// (each file rounded up to the destination's clusters; a file that replaces
// one already there is first written as a temporary twin beside it, so the
// old one's space comes free only after the new one is whole), against the
// destination's free space; and, when it does not fit, the earliest later
// cut-off day of one date condition whose selection fits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/histogram.h"
#include "engine/conditions.h"
#include "engine/sink.h"
#include "platform/fs.h"
#include "platform/space.h"

namespace tamberlo::app {

struct FitReport {
  std::uint64_t available = 0;  // free bytes on the destination
  std::uint64_t needed = 0;     // bytes the copy needs at its fullest moment
  bool fits = false;
  // The date condition the suggestion moves (none ticked: no suggestion).
  std::optional<DateKind> kind;
  // When it does not fit: the earliest day on or after the condition's day
  // whose selection fits (empty when none does).
  std::optional<CalendarDay> suggestion;
};

// Passes the walk on to |inner| and notes, for every selected file, what
// its copy needs and its date of the condition the suggestion moves.
class FitSink : public engine::RelaySink {
 public:
  FitSink(engine::IWalkSink& inner, const engine::DateConditions& conditions, platform::SpaceInfo space);

  void FileJudged(std::string_view folder, std::string_view name, const platform::FileAttributes& attributes,
                  const engine::JudgeResult& judged, engine::Verdict verdict) override;
  void FileSelected(std::string_view folder, std::string_view name, std::uint64_t size) override;

  FitReport Result() const;

 private:
  struct File {
    std::uint64_t grows = 0;  // what the destination grows by once the file is in place
    std::uint64_t twin = 0;   // held on top of that while its twin is written
    bool stays = true;        // selected whatever the moved condition's day
    CalendarDay day;          // its date of the moved condition
  };
  platform::SpaceInfo space_;
  std::optional<DateKind> kind_;
  platform::FileAttributes judged_;  // the attributes of the file just judged
  std::uint8_t held_ = 0;            // and the conditions its dates met
  engine::Combine combine_ = engine::Combine::kAnd;  // and how the walk combined them
  std::vector<File> files_;
};

// "free: X.XX (MB), fits" or "free: X.XX (MB), does not fit by X.XX (MB)".
std::string FitLine(const FitReport& report);

// |bytes| in MB with two decimals, as sizes are shown everywhere.
std::string MegabytesText(std::uint64_t bytes);

}  // namespace tamberlo::app
