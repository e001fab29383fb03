/*
 * Builds the --version and --help texts and scans the window's arguments for either before any
 * display is needed.
 */
#include "app/program_info.h"

#include "version.h"

namespace tamberlo::app {

std::string VersionText(std::string_view program) {
  std::string text(program);
  text += ' ';
  text += kVersion;
  text +=
      "\n"
      "Copyright (C) 2026 The Tamberlo developers\n"
      "License MIT: <https://opensource.org/licenses/MIT>\n"
      "This is free software: you are free to change and redistribute it.\n"
      "There is NO WARRANTY, to the extent permitted by law.\n";
  return text;
}

std::string WindowUsageText() {
  return "Usage: tamberlo [OPTION]...\n"
         "Opens Tamberlo's window, which copies a folder tree into a destination\n"
         "folder, choosing the files by their dates. Only one window runs per\n"
         "program name: a second start brings the running one to the front.\n"
         "\n"
         "  -h, --help             show this text and exit\n"
         "  -V, --version          show the version and exit\n"
         "\n"
         "Qt's own options (-platform, -style, -display...) are accepted too.\n"
         "Scripts and scheduled jobs use the headless front end, tamberlo-cli\n"
         "(see tamberlo-cli --help).\n";
}

std::optional<std::string> WindowInfoRequested(int argc, const char* const* argv) {
  // Starts at 1 to skip the program's own name, and the first of -h or -V met decides, so "-V -h"
  // prints the version.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Arguments after "--" are not looked at, so "tamberlo -- -h" opens the window.
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help") return WindowUsageText();
    if (arg == "-V" || arg == "--version") return VersionText("tamberlo");
  }
  return std::nullopt;
}

}  // namespace tamberlo::app
