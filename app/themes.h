// The six themes' colours, for a front end that paints the controls itself
// (the Windows window). The Qt window's style sheets (shell/themes/*.qss)
// hold the same colours; a test checks that the two agree. Theme 0 is the
// system's own look: only the capacity check box's red caption is its own.
#pragma once

#include <array>
#include <cstdint>

namespace tamberlo::app {

// Colours are 0xRRGGBB.
struct ThemeColours {
  const char* resource;  // the style's resource name (the style sheet's file name); nullptr for theme 0
  bool styled;           // false: the system's colours
  std::uint32_t window, text, disabledText;          // QWidget
  std::uint32_t button, buttonText, buttonBorder;    // QPushButton (a gradient: its middle)
  std::uint32_t buttonDisabled, buttonDisabledText;  // QPushButton:disabled
  std::uint32_t field, fieldText, fieldBorder;       // QLineEdit, QComboBox, ... QListView
  std::uint32_t memo, memoText;                      // QPlainTextEdit#Memo1
  std::uint32_t selection, selectionText;            // QListView::item:selected
  std::uint32_t status, statusText, statusBorder;    // QStatusBar QLabel
  std::uint32_t groupBorder;                         // QGroupBox
  std::uint32_t capacity, capacityDisabled;          // QCheckBox#JvCheckBox1
};

// One theme a row, in the order of the fields.
// clang-format off
inline constexpr std::array<ThemeColours, 6> kThemeColours{{
    // 0 "システム設定を使用する": the system's look; the capacity box red.
    {nullptr, false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xd00000, 0xd00000},
    // 1 "ライト": Flat UI Light.
    {"FLATUILIGHT", true, 0xecf0f1, 0x2c3e50, 0x7f8c8d, 0x1abc9c, 0xffffff, 0x16a085, 0xd5dbdb, 0x7f8c8d, 0xffffff,
     0x2c3e50, 0xbdc3c7, 0xfef9e7, 0x2c3e50, 0x1abc9c, 0xffffff, 0xdfe6e9, 0x2c3e50, 0xbdc3c7, 0xbdc3c7, 0xc0392b,
     0xd98880},
    // 2 "ダーク": Glossy.
    {"GLOSSY", true, 0x23272e, 0xe6e9ef, 0x8a919c, 0x3c434e, 0xf2f4f8, 0x1a1d22, 0x2c3138, 0x8a919c, 0x15181d,
     0xe6e9ef, 0x4a525e, 0x2e2a1e, 0xf3e9c6, 0x3d7eff, 0xffffff, 0x1b1e23, 0xc9ced6, 0x4a525e, 0x4a525e, 0xff6b6b,
     0x9a5a5a},
    // 3 "Windows10".
    {"WINDOWS", true, 0xf0f0f0, 0x000000, 0x838383, 0xe1e1e1, 0x000000, 0xadadad, 0xf4f4f4, 0x838383, 0xffffff,
     0x000000, 0x7a7a7a, 0xffffe1, 0x000000, 0x0078d7, 0xffffff, 0xf0f0f0, 0x000000, 0xadadad, 0xadadad, 0xd00000,
     0xe08080},
    // 4 "Windows11": Windows11 Modern Light.
    {"WINDOWSMODERNLIGHT", true, 0xf3f3f3, 0x1b1b1b, 0x8f8f8f, 0xfbfbfb, 0x1b1b1b, 0xd1d1d1, 0xf5f5f5, 0x8f8f8f,
     0xffffff, 0x1b1b1b, 0xc8c8c8, 0xfdf8e6, 0x1b1b1b, 0x005fb8, 0xffffff, 0xebebeb, 0x1b1b1b, 0xe0e0e0, 0xe0e0e0,
     0xc42b1c, 0xe3a19a},
    // 5 "Windows11 オーロラ": Windows11 Polar Light.
    {"WINDOWSPOLARLIGHT", true, 0xeaf2f8, 0x14263a, 0x7d8fa1, 0xf7fbfe, 0x14263a, 0xb7cde0, 0xeef3f7, 0x7d8fa1,
     0xffffff, 0x14263a, 0xaac3d8, 0xf4f9e9, 0x14263a, 0x2b7bbf, 0xffffff, 0xdce9f3, 0x14263a, 0xc3d5e4, 0xc3d5e4,
     0xc62828, 0xe2a0a0},
}};
// clang-format on

// The colours of theme |styleNum|; nullptr for a number outside 0 to 5.
inline const ThemeColours* ThemeColoursFor(int styleNum) {
  return styleNum >= 0 && styleNum < static_cast<int>(kThemeColours.size()) ? &kThemeColours[styleNum] : nullptr;
}

// A dark theme (a light text on a dark window) asks for a dark title bar.
inline bool IsDarkTheme(const ThemeColours& colours) {
  const std::uint32_t c = colours.window;
  const unsigned luma = (((c >> 16) & 0xff) * 299 + ((c >> 8) & 0xff) * 587 + (c & 0xff) * 114) / 1000;
  return colours.styled && luma < 0x80;
}

}  // namespace tamberlo::app
