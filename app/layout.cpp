/*
 * Holds the main window's layout as a constant table and derives real rectangles and caption font
 * sizes from it, without keeping any state. A front end walks MainWindowPlaces or looks a control
 * up with PlaceOf, and passes each design rectangle through Anchored for the current client size.
 * It then sizes the caption with CaptionRoom, MeasuredCaption and FitCaptionPixels, using its own
 * text measure.
 */
#include "app/layout.h"

#include <algorithm>
#include <array>

namespace tamberlo::app::layout {

namespace {

// Fields are in Anchors order: left, top, right, bottom.
constexpr Anchors kTopLeft{true, true, false, false};
constexpr Anchors kTopRight{false, true, true, false};
constexpr Anchors kAll{true, true, true, true};
constexpr Anchors kBottomLeft{true, false, false, true};
constexpr Anchors kBottomStretch{true, false, true, true};
constexpr Anchors kBottomRight{false, false, true, true};

using enum CaptionKind;

// Places: left, top, width, height; anchors; font pixels.
constexpr std::array kPlaces{
    // The top row.
    ControlPlace{"Label2", {8, 8, 141, 17}, kTopLeft, 13, true, kLabel},
    ControlPlace{"Button5", {154, 3, 84, 24}, kTopLeft, 11, false, kButton},
    ControlPlace{"Button2", {240, 3, 96, 24}, kTopLeft, 11, false, kButton},
    ControlPlace{"Button3", {338, 3, 104, 24}, kTopLeft, 11, false, kButton},
    ControlPlace{"Button4", {444, 3, 40, 24}, kTopLeft, 11, false, kButton},
    ControlPlace{"BitBtn1", {495, 3, 76, 24}, kTopRight, 11, false, kButton},
    // The result area: the processed list and the long-name list over it.
    ControlPlace{"JvListBox1", {8, 33, 567, 135}, kAll, 12},
    ControlPlace{"Memo1", {8, 33, 567, 135}, kAll, 13},
    // The folder rows.
    ControlPlace{"Label3", {10, 181, 88, 15}, kBottomLeft, 11, false, kLabel},
    ControlPlace{"ComboBox1", {102, 180, 404, 25}, kBottomStretch, 13},
    ControlPlace{"SpeedButton1", {506, 178, 25, 22}, kBottomRight, 12, false, kButton},
    ControlPlace{"SpeedButton3", {531, 178, 40, 22}, kBottomRight, 12, false, kButton},
    ControlPlace{"Label1", {10, 209, 88, 15}, kBottomLeft, 11, false, kLabel},
    ControlPlace{"ComboBox2", {102, 208, 404, 25}, kBottomStretch, 13},
    ControlPlace{"SpeedButton2", {506, 206, 25, 22}, kBottomRight, 12, false, kButton},
    ControlPlace{"SpeedButton4", {531, 206, 40, 22}, kBottomRight, 12, false, kButton},
    // The conditions.
    ControlPlace{"JvCheckBox1", {10, 226, 73, 17}, kBottomLeft, 11, false, kCheck},
    ControlPlace{"JvRadioGroup1", {100, 236, 210, 38}, kBottomLeft, 11},
    ControlPlace{"CheckBox4", {320, 237, 191, 17}, kBottomLeft, 11, false, kCheck},
    ControlPlace{"CheckBox6", {386, 237, 180, 17}, kBottomLeft, 11, false, kCheck},
    ControlPlace{"CheckBox5", {320, 257, 191, 17}, kBottomLeft, 11, false, kCheck},
    ControlPlace{"Button1", {8, 244, 86, 28}, kBottomLeft, 13, false, kButton},
    ControlPlace{"Button6", {8, 279, 41, 24}, kBottomLeft, 11, false, kButton},
    ControlPlace{"CheckBox1", {54, 277, 73, 28}, kBottomLeft, 11, false, kCheck},
    ControlPlace{"DateTimePicker1", {127, 280, 92, 23}, kBottomLeft, 12, false, kDatePicker},
    ControlPlace{"CheckBox2", {228, 277, 65, 28}, kBottomLeft, 11, false, kCheck},
    ControlPlace{"DateTimePicker2", {293, 280, 92, 23}, kBottomLeft, 12, false, kDatePicker},
    ControlPlace{"CheckBox3", {394, 277, 65, 28}, kBottomLeft, 11, false, kCheck},
    ControlPlace{"DateTimePicker3", {460, 280, 92, 23}, kBottomLeft, 12, false, kDatePicker},
    // The status bar.
    ControlPlace{"JvStatusBar1", {3, 308, 577, 20}, kBottomStretch, 13},
};

}  // namespace

// The span views the static table, so it stays valid for the whole program.
std::span<const ControlPlace> MainWindowPlaces() { return kPlaces; }

const ControlPlace* PlaceOf(std::string_view name) {
  // Linear search: the first entry with that name wins.
  for (const ControlPlace& place : kPlaces) {
    if (place.name == name) return &place;
  }
  return nullptr;
}

// Example: index 1 gives left 108, top 16, 96 by 18.
Rect RadioItemPlace(int index) { return {8 + index * 100, 16, 96, 18}; }

Rect Anchored(const ControlPlace& place, int clientWidth, int clientHeight) {
  const Rect& d = place.design;
  const Anchors& a = place.anchors;
  // Example: ComboBox1 {102,180,404,25} with kBottomStretch has rightGap 583-506=77 and bottomGap
  // 331-205=126. In a 683x431 client its width becomes 683-102-77=504 and its top 431-126-25=280.
  const int rightGap = kDesignWidth - (d.left + d.width);
  const int bottomGap = kDesignHeight - (d.top + d.height);
  Rect r = d;
  if (a.left && a.right) {
    r.width = clientWidth - d.left - rightGap;
  } else if (a.right) {
    r.left = clientWidth - rightGap - d.width;
  }
  if (a.top && a.bottom) {
    r.height = clientHeight - d.top - bottomGap;
  } else if (a.bottom) {
    r.top = clientHeight - bottomGap - d.height;
  }
  // A client smaller than the design gaps would give negative sizes, which are clamped to 0. Left
  // and top are not clamped.
  r.width = std::max(r.width, 0);
  r.height = std::max(r.height, 0);
  return r;
}

int CaptionRoom(CaptionKind kind, int width, int iconWidth) {
  switch (kind) {
    // Example: Button5, 84 wide, leaves 74 pixels; with a 16-pixel icon it leaves 84-10-20=54.
    case kButton: return width - 10 - (iconWidth > 0 ? iconWidth + 4 : 0);
    case kCheck: return width - 22 - (iconWidth > 0 ? iconWidth + 4 : 0);
    case kDatePicker: return width - 24;
    case kLabel:
    case kNone: break;
  }
  return width;
}

std::string MeasuredCaption(CaptionKind kind, std::string_view caption) {
  // A date picker is always measured by the same widest sample date, whatever its caption.
  if (kind == kDatePicker) return "0000/00/00";
  std::string text(caption);
  // Only buttons and check boxes drop '&'; labels are measured with it.
  if (kind == kButton || kind == kCheck) std::erase(text, '&');
  return text;
}

int FitCaptionPixels(std::string_view text, int room, int designPixels, const MeasureText& measure) {
  // The width of a multi-line caption is that of its widest '\n'-separated line.
  auto widest = [&](int pixels) {
    int width = 0;
    std::string_view rest = text;
    for (;;) {
      const std::size_t end = rest.find('\n');
      width = std::max(width, measure(rest.substr(0, end), pixels));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
    return width;
  };
  int pixels = designPixels;
  while (pixels > 8 && widest(pixels) > room) --pixels;
  return pixels;
}

}  // namespace tamberlo::app::layout
