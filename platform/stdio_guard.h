// A program started with standard input, output or error closed would hand
// those numbers to the next files and sockets it opens, and a later write to
// "standard output" would land in one of them. Opening the closed ones on
// /dev/null first keeps 0, 1 and 2 where they belong.
#pragma once

namespace tamberlo::platform {

// Opens each of the descriptors 0, 1 and 2 that is closed on /dev/null.
// Call first thing in main, before anything opens a file or a socket.
void EnsureStandardDescriptors();

}  // namespace tamberlo::platform
