// The six themes on Windows (winwindow/themes.h).
#include "winwindow/themes.h"

namespace tamberlo::winwindow {
namespace {
int inForce = 0;
}

bool ApplyTheme(int styleNum) {
  if (styleNum < 0 || styleNum > 5) return false;
  inForce = styleNum;
  return true;
}
int ThemeInForce() { return inForce; }
std::optional<LRESULT> ThemeControlColour(UINT, WPARAM, LPARAM) { return std::nullopt; }
void DecorateWindow(HWND) {}

}  // namespace tamberlo::winwindow
