#include "app/problem_reason.h"

#include <cstring>

#include "app/texts.h"
#include "engine/walker.h"

namespace tamberlo::app {

std::string ProblemReason(std::string_view line, int error, int langNum) {
  auto with = [&](const Text& text) {
    std::string out(text.For(langNum));
    out.replace(out.find("%1"), 2, std::strerror(error));
    return out;
  };
  const bool failure = line.substr(0, engine::kFailureMark.size()) == engine::kFailureMark;
  if (line.substr(0, engine::kLongPathMark.size()) == engine::kLongPathMark) {
    return std::string(texts::kReasonLongPath.For(langNum));
  }
  if (error != 0) return with(failure ? texts::kReasonCopy : texts::kReasonUnreadable);
  return std::string(texts::kReasonFolder.For(langNum));
}

}  // namespace tamberlo::app
