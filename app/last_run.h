// Since the last successful run: for each source and destination pair, the
// start time of the last copy run that completed with no problem line, in
// a record file of our own in the settings folder (written whole, never in
// place).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/localtime.h"

namespace tamberlo::app {

// The record file's name in the settings folder.
inline constexpr const char* kLastRunFile = "LastRuns.txt";

// The pair as the record keys it: both folders made absolute, without
// "." and ".." steps, links resolved where they exist, no trailing '/'.
std::string RunPairKey(const std::string& source, const std::string& destination);

// The start (seconds since 1970 UTC) of the pair's last successful run;
// empty when none is recorded or the file cannot be read.
std::optional<std::int64_t> LastSuccessfulRun(const std::string& recordFile, const std::string& source,
                                              const std::string& destination);

// Records |startSeconds| as the pair's last successful run (the other
// pairs kept). Returns 0 or an errno value.
int RecordSuccessfulRun(const std::string& recordFile, const std::string& source, const std::string& destination,
                        std::int64_t startSeconds);

// The local day of |seconds|, as the date conditions compare it (midnight).
std::optional<platform::LocalDateTime> DayOfRun(std::int64_t seconds);

}  // namespace tamberlo::app
