/*
 * Puts a long-name line's reason into words and finds the line a list row belongs to. ReasonAt
 * binary-searches the lines added through Add, whose first rows must grow, then hands the found
 * line's text and error to ProblemReason, which fills the copy and unreadable texts' "%1" with
 * ErrorText.
 */
#include "app/problem_reason.h"

#include <algorithm>
#include <cstring>

#include "app/texts.h"
#include "engine/walker.h"

namespace tamberlo::app {

std::string ErrorText(int error, int langNum) {
  switch (error) {
    case engine::kReasonCopyDiffers: return std::string(texts::kReasonCopyDiffers.For(langNum));
    case engine::kReasonNameRefused: return std::string(texts::kReasonNameRefused.For(langNum));
    case engine::kReasonNotRegularFile: return std::string(texts::kReasonNotRegularFile.For(langNum));
    default: return std::strerror(error);
  }
}

std::string ProblemReason(std::string_view line, int error, int langNum) {
  auto with = [&](const Text& text) {
    std::string out(text.For(langNum));
    out.replace(out.find("%1"), 2, ErrorText(error, langNum));
    return out;
  };
  const bool failure = line.substr(0, engine::kFailureMark.size()) == engine::kFailureMark;
  // The long-path mark wins over any error: such a line gets its own text even when error is
  // nonzero.
  if (line.substr(0, engine::kLongPathMark.size()) == engine::kLongPathMark) {
    return std::string(texts::kReasonLongPath.For(langNum));
  }
  if (error != 0) return with(failure ? texts::kReasonCopy : texts::kReasonUnreadable);
  return std::string(texts::kReasonFolder.For(langNum));
}

void ProblemLines::SetLastError(int error) {
  if (!lines_.empty()) lines_.back().error = error;
}

std::optional<std::string> ProblemLines::ReasonAt(int row, int langNum) const {
  // The first line starting after row is found and the one before it owns the row: with starts 0
  // and 3, row 2 goes to the first line and row 4 to the second.
  auto at = std::upper_bound(lines_.begin(), lines_.end(), row, [](int r, const Line& l) { return r < l.firstRow; });
  if (at == lines_.begin()) return std::nullopt;
  --at;
  return ProblemReason(at->text, at->error, langNum);
}

}  // namespace tamberlo::app
