// The six themes on Windows: 0 the system's look, 1 to 5 the colours of the
// Qt window's style sheets (app/themes.h), painted through the controls'
// colour messages and by the window's own painting of its push buttons and
// status bar.
#pragma once

#include <windows.h>

#include <optional>

namespace tamberlo::winwindow {

// Makes |styleNum| the theme in force (any other number changes nothing);
// false when it is not one of the six.
bool ApplyTheme(int styleNum);
int ThemeInForce();
// The answer to a WM_CTLCOLOR* message under the theme in force, or nothing
// for the system's default handling.
std::optional<LRESULT> ThemeControlColour(UINT message, WPARAM wParam, LPARAM lParam);
// Gives |window| and its children the theme's frame (a dark title bar where
// the system offers one), background and list colours. Idempotent: a window
// decorated twice is decorated once.
void DecorateWindow(HWND window);
// The capacity check box's red under the theme in force.
COLORREF ThemeCapacityColour(bool enabled);

}  // namespace tamberlo::winwindow
