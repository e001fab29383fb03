// The main window's geometry as data: every control's place in the design
// size, the sides it keeps its distance to when the window is resized, its
// font size, and the rule that shrinks a caption to fit its control. Any
// window can lay itself out from these; text widths come from the front
// end through a measuring callback.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace tamberlo::app::layout {

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// The sides a control keeps its distance to: left and right both, it
// stretches; right alone, it moves; likewise top and bottom.
struct Anchors {
  bool left = true, top = true, right = false, bottom = false;
};

// How a control's caption sits in it (what its room leaves for the text).
enum class CaptionKind {
  kNone,        // no caption to fit
  kButton,      // a push button: 10 pixels of frame
  kCheck,       // a check box or radio button: 22 pixels of box
  kLabel,       // all of its width
  kDatePicker,  // a date, "0000/00/00", beside a 24-pixel drop-down button
};

struct ControlPlace {
  std::string_view name;  // the control's established name
  Rect design;            // in the design client size
  Anchors anchors;
  int fontPixels;  // the caption's font size as designed (also the largest it fits at)
  bool bold = false;
  CaptionKind caption = CaptionKind::kNone;
};

// The client size the places are designed for, and the smallest outer
// size of the window (frame included).
inline constexpr int kDesignWidth = 583;
inline constexpr int kDesignHeight = 331;
inline constexpr int kMinimumOuterWidth = 590;
inline constexpr int kMinimumOuterHeight = 300;
// The width of the status bar's first panel.
inline constexpr int kStatusPanel0Width = 180;

// The main window's controls placed on the window itself, in the order
// they are made (which decides what lies over what).
std::span<const ControlPlace> MainWindowPlaces();
// The place of the control |name| (among MainWindowPlaces); nullptr if none.
const ControlPlace* PlaceOf(std::string_view name);
// Item |index| (0 "and", 1 "or") of the and/or group, inside the group.
Rect RadioItemPlace(int index);

// Where |place| stands in a client area of |clientWidth| x |clientHeight|.
Rect Anchored(const ControlPlace& place, int clientWidth, int clientHeight);

// The width of |line| in pixels at a font size of |pixels|.
using MeasureText = std::function<int(std::string_view line, int pixels)>;

// The pixels of a control's width that its caption may use: |width| less
// the kind's frame and, where the control shows an icon, |iconWidth| and a
// gap of 4.
int CaptionRoom(CaptionKind kind, int width, int iconWidth = 0);
// The text a caption is measured as: a date picker's widest date, other
// controls their caption without the '&' of a shortcut.
std::string MeasuredCaption(CaptionKind kind, std::string_view caption);
// The stored font sizes were chosen for a narrow Windows UI font; where the
// font that stands in for it is wider, a caption is shrunk one pixel at a
// time (not below 8) until its widest line fits |room|. The font size to
// use, from |designPixels| down.
int FitCaptionPixels(std::string_view text, int room, int designPixels, const MeasureText& measure);

}  // namespace tamberlo::app::layout
