// Why a line of the long-name list came about, in words.
#pragma once

#include <string>
#include <string_view>

namespace tamberlo::app {

// The reason of |line| (a long-name line) in |langNum|'s language: from
// |error| (an errno value) where the walk gave one, else from the line's
// form.
std::string ProblemReason(std::string_view line, int error, int langNum);

// |error| in words: the walk's own reasons (engine/walker.h) in
// |langNum|'s language, an errno value as the system says it.
std::string ErrorText(int error, int langNum);

}  // namespace tamberlo::app
