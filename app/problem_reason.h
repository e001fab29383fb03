// Why a line of the long-name list came about, in words.
#pragma once

#include <string>
#include <string_view>

namespace tamberlo::app {

// The reason of |line| (a long-name line) in |langNum|'s language: from
// |error| (an errno value) where the walk gave one, else from the line's
// form.
std::string ProblemReason(std::string_view line, int error, int langNum);

}  // namespace tamberlo::app
