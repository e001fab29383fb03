// The processed list's rows behind the owner-data list view JvListBox1: one
// source path per selected file, kept compactly (a path costs about what
// its name does), so a list of a million rows stays small and fast. The
// view asks for the rows it paints (LVN_GETDISPINFOW); the rows appended
// are announced to it in batches, when the window next refreshes.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

#include "app/chunked_list.h"
#include "app/text_blocks.h"

namespace tamberlo::winwindow {

class ProcessedRows {
 public:
  // Appends an entry; the view learns of it at the next Announce().
  void Append(std::string_view path);
  // Marks the last entry as already there (not written): shown grey.
  void MarkLast();
  bool Marked(std::size_t row) const { return marks_.count(row) != 0; }
  bool AnyMarked() const { return !marks_.empty(); }
  // Empties the rows and |listView| (none: the rows only).
  void Clear(HWND listView);
  // Entries held, announced or not.
  std::size_t Count() const { return items_.size(); }
  // Entries the view knows of.
  std::size_t Announced() const { return announced_; }
  // Gives the view the entries appended since the last call (its item
  // count, without repainting every row); false when there were none.
  bool Announce(HWND listView);
  // Entry |row| as bytes and as the view shows it.
  std::string At(std::size_t row) const { return texts_.Text(items_[row]); }
  std::wstring Shown(std::size_t row) const;
  // How wide the longest entry (by its bytes) is in |listView|'s font, in
  // pixels; 0 when empty. Measured once per longest entry and font, not at
  // each refresh of a long run.
  int LongestWidth(HWND listView);

 private:
  app::TextBlocks texts_;
  app::ChunkedList<app::TextBlocks::Ref> items_;
  std::size_t announced_ = 0;
  std::size_t longest_ = 0;
  std::size_t longestLength_ = 0;  // its bytes
  std::size_t measured_ = 0;       // the entry measured last, in |measuredFont_|
  HFONT measuredFont_ = nullptr;
  int measuredWidth_ = -1;  // -1: none
  std::unordered_set<std::size_t> marks_;
};

}  // namespace tamberlo::winwindow
