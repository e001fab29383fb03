// The temporary names of copies in progress, the same on every system
// (not for use outside platform/).
#pragma once

#include <string_view>

namespace tamberlo::platform {

// Temporary names: ".tmbrl~PID~N.tmp".
inline constexpr std::string_view kTempPrefix = ".tmbrl~";
inline constexpr std::string_view kTempSuffix = ".tmp";

// The process id in a temporary name, or 0 when the name is not one.
long TempNameProcess(std::string_view name);

}  // namespace tamberlo::platform
