// What a program prints for --version and --help, and whether its command
// line asks for either; the same for both front ends, so that neither
// needs a display or a run to answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tamberlo::app {

// The GNU form: "NAME VERSION", the copyright line, the licence lines.
std::string VersionText(std::string_view program);

// The window's usage text.
std::string WindowUsageText();

// The text the window's command line asks for instead of opening the
// window: the usage for -h or --help, the version for -V or --version (the
// first of them wins; nothing after "--" counts). Nothing when the window
// is to open.
std::optional<std::string> WindowInfoRequested(int argc, const char* const* argv);

}  // namespace tamberlo::app
