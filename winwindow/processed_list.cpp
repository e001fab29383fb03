// The processed list's rows (winwindow/processed_list.h).
#include "winwindow/processed_list.h"

#include <commctrl.h>

#include "platform/codepage.h"
#include "winwindow/wide.h"

namespace tamberlo::winwindow {

// Holds the processed list's rows as references into shared text blocks, with the row indexes
// marked as already there. It also tracks which row has the longest path by byte count, so that
// row's pixel width can be measured once and cached. Append and MarkLast grow the rows, and
// Announce gives the list view the new count without repainting it. Clear resets the rows, the
// counters and the view together.
void ProcessedRows::Append(std::string_view path) {
  // Strictly greater keeps the earliest of equal lengths: with lengths 5, 9, 9, longest_ stays 1.
  if (items_.empty() || path.size() > longestLength_) {
    longest_ = items_.size();
    longestLength_ = path.size();
  }
  items_.emplace_back() = texts_.Add(path);
}

void ProcessedRows::MarkLast() {
  if (!items_.empty()) marks_.insert(items_.size() - 1);
}

void ProcessedRows::Clear(HWND listView) {
  items_.clear();
  texts_.Clear();
  marks_.clear();
  announced_ = 0;
  longest_ = 0;
  longestLength_ = 0;
  // With -1, LongestWidth measures again even when the same row and font return.
  measuredWidth_ = -1;
  if (listView) SendMessageW(listView, LVM_SETITEMCOUNT, 0, 0);
}

bool ProcessedRows::Announce(HWND listView) {
  if (announced_ == items_.size()) return false;
  announced_ = items_.size();
  // Rows only grow between clears: the rows in sight stay as they are.
  if (listView) {
    SendMessageW(listView, LVM_SETITEMCOUNT, static_cast<WPARAM>(announced_), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  }
  return true;
}

std::wstring ProcessedRows::Shown(std::size_t row) const {
  if (row >= items_.size()) return {};
  return Wide(platform::DisplayText(At(row)));
}

int ProcessedRows::LongestWidth(HWND listView) {
  if (items_.empty() || !listView) return 0;
  const HFONT font = reinterpret_cast<HFONT>(SendMessageW(listView, WM_GETFONT, 0, 0));
  // The width is measured only when nothing was measured yet, or the longest row or the view's
  // font has changed.
  if (measuredWidth_ < 0 || measured_ != longest_ || measuredFont_ != font) {
    const std::wstring text = Shown(longest_);
    HDC dc = GetDC(listView);
    // With no font set, the device context's default font is measured.
    const HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    if (old) SelectObject(dc, old);
    ReleaseDC(listView, dc);
    measuredWidth_ = size.cx;
    measured_ = longest_;
    measuredFont_ = font;
  }
  return measuredWidth_;
}

}  // namespace tamberlo::winwindow
