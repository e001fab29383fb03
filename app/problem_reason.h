// Why a line of the long-name list came about, in words.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamberlo::app {

// The reason of |line| (a long-name line) in |langNum|'s language: from
// |error| (an errno value) where the walk gave one, else from the line's
// form.
std::string ProblemReason(std::string_view line, int error, int langNum);

// |error| in words: the walk's own reasons (engine/walker.h) in
// |langNum|'s language, an errno value as the system says it.
std::string ErrorText(int error, int langNum);

}  // namespace tamberlo::app

namespace tamberlo::app {

// The long-name lines of a run as a front end's list shows them: where
// each starts (a name may hold line breaks, so a line can take several
// rows) and the reason the walk gave for it.
class ProblemLines {
 public:
  void Clear() { lines_.clear(); }
  bool Empty() const { return lines_.empty(); }
  // A line that starts at row |firstRow| of the list (rows only grow).
  void Add(int firstRow, std::string_view line) { lines_.push_back({firstRow, 0, std::string(line)}); }
  // The walk's reason (an errno value) for the line added last.
  void SetLastError(int error);
  // The reason of the line row |row| belongs to, in |langNum|'s language;
  // nothing before the first line.
  std::optional<std::string> ReasonAt(int row, int langNum) const;

 private:
  struct Line {
    int firstRow;
    int error;
    std::string text;
  };
  std::vector<Line> lines_;
};

}  // namespace tamberlo::app
