// The folder fields' history rules on a list of strings (entry 0 the most
// recent). A front end applies the same changes to its drop-down list.
#pragma once

#include <string>
#include <vector>

namespace tamberlo::app {

// The limit of each history list.
inline constexpr int kPathLstMax = 20;

// What AddToHistory removed, by index after the insertion (-1: nothing),
// in the order the removals were made.
struct HistoryChange {
  int duplicateRemoved = -1;
  int overflowRemoved = -1;
};

// Steps 1 to 3 of the rule: |text| becomes entry 0; the first later entry
// equal to it (exact string) goes; beyond |limit| entries the one at index
// |limit| goes (one at most).
HistoryChange AddToHistory(std::vector<std::string>& list, const std::string& text, int limit = kPathLstMax);

// For i from 1 to count - 1: the first entry equal to entry 0 goes. The
// index removed, or -1.
int RemoveHistoryDuplicate(int count, std::vector<std::string>& list);

// Removes entry |index|; nothing when it lies outside the list. True when
// an entry went.
bool DeleteHistoryEntry(std::vector<std::string>& list, int index);

}  // namespace tamberlo::app
