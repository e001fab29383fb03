// Command line of the headless front end.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/conditions.h"
#include "platform/localtime.h"

namespace tamberlo::cli {

struct Options {
  std::string source, destination;
  engine::FixedConditions conditions;
  int codePage = 0;  // 0: from the locale
  std::string listPath, problemsPath;
  bool help = false;
};

// The usage text printed by --help and after a usage error.
std::string_view UsageText();

// Parses "YYYY-MM-DD" (a real day, 1601 or later) into midnight of that day.
std::optional<platform::LocalDateTime> ParseDay(std::string_view text);

// 0 when the locale variables name Japanese, else 1.
int DefaultLangNum();

// Fills |out| from the arguments (without the program name). Returns an
// error text for a usage error.
std::optional<std::string> ParseOptions(int argc, const char* const* argv, Options& out);

}  // namespace tamberlo::cli
