/*
 * Applies the history rules to a plain vector. AddToHistory puts the text first, removes its first
 * later duplicate and trims one entry past the limit. It reports each removed index so a front end
 * can replay the removals.
 */
#include "app/history.h"

namespace tamberlo::app {

int RemoveHistoryDuplicate(int count, std::vector<std::string>& list) {
  if (list.empty()) return -1;
  // Bounded by both |count| and the list size, so a count beyond the list stops at its end.
  for (int i = 1; i < count && i < static_cast<int>(list.size()); ++i) {
    if (list[static_cast<std::size_t>(i)] == list.front()) {
      DeleteHistoryEntry(list, i);
      return i;
    }
  }
  return -1;
}

HistoryChange AddToHistory(std::vector<std::string>& list, const std::string& text, int limit) {
  HistoryChange change;
  list.insert(list.begin(), text);
  int n = static_cast<int>(list.size());
  if (n > 1) {
    change.duplicateRemoved = RemoveHistoryDuplicate(n, list);
    n = static_cast<int>(list.size());
  }
  // Only index |limit| goes. Example: with limit 2, the list A, B, C plus D gives D, A, C, still
  // one over the limit.
  if (n > limit && DeleteHistoryEntry(list, limit)) change.overflowRemoved = limit;
  return change;
}

bool DeleteHistoryEntry(std::vector<std::string>& list, int index) {
  if (index < 0 || index >= static_cast<int>(list.size())) return false;
  list.erase(list.begin() + index);
  return true;
}

}  // namespace tamberlo::app
