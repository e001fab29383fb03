// Command line of the headless front end.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/histogram.h"
#include "engine/conditions.h"
#include "platform/localtime.h"

namespace tamberlo::cli {

// The most files --jobs copies at once.
inline constexpr unsigned kMaxJobs = 256;

// The name output files take for standard output.
inline constexpr std::string_view kStandardOutput = "-";

// Whether the progress line is drawn: on a terminal only, or as forced.
enum class ProgressMode { kAuto, kOn, kOff };

struct Options {
  std::string source, destination;
  engine::FixedConditions conditions;
  int codePage = 0;  // 0: from the locale
  std::string listPath, problemsPath;
  char listEnd = '\n';           // '\0' with --list0
  bool makeDestination = false;  // --mkdir
  ProgressMode progress = ProgressMode::kAuto;
  bool count = true;  // the counting walk before a copy, for the progress total
  std::optional<app::HistogramStep> histogram;  // --histogram: the table instead of a run
  bool fit = false;                             // --fit: a capacity check that also weighs the destination's free space
  bool sinceLastRun = false;                    // --since-last-run
  std::string auditPath;                        // --audit: the selection's record, as CSV
  bool reasons = false;                         // --reasons: each problem and its reason on standard error
  bool quiet = false;                           // --quiet: nothing on standard output or error unless a problem
  bool help = false;
  bool version = false;
};

// The usage text printed by --help.
std::string_view UsageText(int langNum);

// What --version prints.
std::string VersionText(int langNum);

// Parses a day into midnight of that day: "YYYY-MM-DD" (a real day, 1601 or
// later), "today", or "Nd", the day N days before |today|.
std::optional<platform::LocalDateTime> ParseDay(std::string_view text, const platform::LocalDateTime& today);
// The same, relative to today's date in local time.
std::optional<platform::LocalDateTime> ParseDay(std::string_view text);

// 0 when the locale variables name Japanese, else 1.
int DefaultLangNum();

// Fills |out| from the arguments (without the program name). Returns the
// one-line text of a usage error, in the language of --lang when it is
// given (before a "--"), else of the locale.
std::optional<std::string> ParseOptions(int argc, const char* const* argv, Options& out);

// The usage error of options that parse but would select nothing: a copy or
// check without any date condition (or --since-last-run).
std::optional<std::string> MissingSelection(const Options& options);

}  // namespace tamberlo::cli
