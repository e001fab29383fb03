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

// A name of that pattern proves nothing (anyone may name a file so): a
// named temporary file also carries this mark while it is written, an
// extended attribute (an alternate data stream on Windows) that names the
// run that made it: "BOOT PID START" (the boot, the process, the process's
// start). It is taken off before the file takes its real name. Only a file
// of the pattern whose mark names a run that is gone is ever swept; where
// the file system keeps no such attributes (FAT, exFAT) nothing is.
inline constexpr const char* kTempMark = "user.tamberlo.temp";

}  // namespace tamberlo::platform
