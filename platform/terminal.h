// Standard streams and the terminal (console) they may be.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/whole_file.h"

namespace tamberlo::platform {

// True when |file| is a terminal or console a person reads.
bool IsTerminal(std::FILE* file);

// Columns of the terminal |file| shows in; 0 when it does not say.
int TerminalColumns(std::FILE* file);

// A list written during a run, as a stream, by the rule of OutputFile
// (platform/whole_file.h): into a temporary file beside the name that takes
// the name only when finished, or straight into the device, pipe or
// descriptor the user named.
class OutputStream {
 public:
  OutputStream() = default;
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;
  // What was not finished is discarded (the name keeps what it held).
  ~OutputStream();
  // Returns 0 or an errno value.
  int Open(const std::string& path);
  std::FILE* File() const { return stream_; }
  // Flushes the stream and ends the file (OutputFile::Commit); a failed
  // write discards it. Returns 0 or an errno value.
  int Finish();

 private:
  OutputFile file_;
  std::FILE* stream_ = nullptr;
};

// A file with no name, for what a program keeps on disk rather than in
// memory while it runs: open for reading and writing, in the system's
// folder of temporary files, made exclusively, readable by no other user,
// reached by no name (another process cannot open it, a link cannot be put
// in its way), and gone when it is closed or the process ends, however it
// ends. Returns the stream (the caller's to close), or nullptr with the
// reason in |error|.
std::FILE* OpenScratchFile(int& error);

// Writes UTF-8 |text| to |file|: as characters to a console (which then
// shows any script whatever its code page), as bytes to anything else.
void WriteText(std::FILE* file, std::string_view text);

}  // namespace tamberlo::platform
