// Since the last successful run: for each source and destination pair, the
// start time of the last copy run that completed with no problem line, in
// a record file of our own in the settings folder (written whole, never in
// place).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/conditions.h"
#include "platform/localtime.h"

namespace tamberlo::app {

// The record file's name in the settings folder.
inline constexpr const char* kLastRunFile = "LastRuns.txt";

// The pair as the record keys it: both folders made absolute, without
// "." and ".." steps, links resolved where they exist, no trailing '/'.
std::string RunPairKey(const std::string& source, const std::string& destination);

// Limits of the record file: a file or a line beyond them is not ours (or
// not sane) and is neither read nor rewritten.
inline constexpr std::uint64_t kLastRunFileMax = 4u << 20;
inline constexpr std::size_t kLastRunLineMax = 64u << 10;

// The start (seconds since 1970 UTC) of the pair's last successful run;
// empty when none is recorded or the file cannot be read.
std::optional<std::int64_t> LastSuccessfulRun(const std::string& recordFile, const std::string& source,
                                              const std::string& destination);

// What the record holds for a pair, told apart.
struct LastRunRecord {
  enum class State {
    kUsable,      // a start no later than now, with a local day
    kNone,        // no record of the pair (or no record file)
    kUnusable,    // a recorded time that is in the future or no day
    kUnreadable,  // the file cannot be read, or it or a line is beyond the limits
  };
  State state = State::kNone;
  std::int64_t seconds = 0;                    // kUsable, kUnusable: as recorded
  std::optional<platform::LocalDateTime> day;  // kUsable: its local day
  bool future = false;                         // kUnusable: later than now
  int error = 0;                               // kUnreadable: an errno value (EFBIG: too large)
};
LastRunRecord FindLastRun(const std::string& recordFile, const std::string& source, const std::string& destination,
                          std::int64_t nowSeconds);

// Records |startSeconds| as the pair's last successful run (the other
// pairs kept). A record file that cannot be read whole (or is beyond the
// limits) is not replaced: its error is returned. Returns 0 or an errno
// value.
int RecordSuccessfulRun(const std::string& recordFile, const std::string& source, const std::string& destination,
                        std::int64_t startSeconds);

// Why |record| cannot select a run, as a message (UTF-8; %1 the file); empty
// when it can.
std::string LastRunRecordProblem(const LastRunRecord& record, const std::string& recordFile, int langNum);

// A run "since the last run" of a pair: what selects it and whether it may
// be recorded.
struct SinceLastRunPlan {
  bool refused = false;          // nothing selects: the run is not made (a usage error)
  engine::DateConditions dates;  // the run's date conditions
  bool mayRecord = false;        // a copy that completes with no problem is recorded
  std::string message;           // to show before the run (UTF-8); empty when the record selects
};

// The record's day selects (SinceLastSuccessDates), in place of |given|. With no usable record the
// date conditions |given| select, and a clean run becomes the record; with
// none given the run is refused. A record that cannot be read is never
// rewritten.
SinceLastRunPlan PlanSinceLastRun(const std::string& recordFile, const std::string& source,
                                  const std::string& destination, const engine::DateConditions& given,
                                  std::int64_t nowSeconds, int langNum);

// The one rule of "since the last success", for every front end: a file
// modified or created on or after |day| is selected (created only where
// the file system of |source| keeps birth times), in place of every other
// date condition (the last-access date is not ticked).
engine::DateConditions SinceLastSuccessDates(const platform::LocalDateTime& day, const std::string& source);

// The local day of |seconds|, as the date conditions compare it (midnight).
std::optional<platform::LocalDateTime> DayOfRun(std::int64_t seconds);

}  // namespace tamberlo::app
