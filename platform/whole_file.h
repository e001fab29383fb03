// Small files read and written whole: settings, histories, lists, audits,
// the record of runs, the last-access store.
//
// Every file the program writes that is not a copy follows one rule:
// - an existing regular file (or a new name) is replaced whole: the data
//   goes to a temporary file of a unique name beside it, created
//   exclusively (never through a link), is flushed to the device, and only
//   then is renamed over the name; a kill leaves the old file or the new
//   one, never a mix, and a hard-linked twin keeps the old content;
// - an existing character device or FIFO (/dev/null, a terminal, a named
//   pipe), and a descriptor named as /dev/stdout, /dev/stderr, /dev/fd/N or
//   /proc/self/fd/N (a pipe of process substitution), is written in place
//   and never replaced; opening it never waits (a FIFO with no reader is
//   ENXIO); a block device, a socket or a folder is refused;
// - a link at the name is neither followed nor replaced (ELOOP);
// - in a sticky folder that others may write (/tmp, /dev/shm), nothing
//   owned by another user than the caller or root is opened or followed
//   (EACCES), on the way to the name or at it, whatever the kernel's own
//   protections are set to.
// On Windows there are no sticky folders; devices (NUL, CON, COM1) are
// written in place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tamberlo::platform {

// A file being written by the rule above.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // What was not committed is discarded: the temporary file is removed.
  ~OutputFile();

  // Opens |path| for writing; a new file gets permission bits |mode| (less
  // the umask), and no more than a file of this user it replaces had.
  // Returns 0 or an errno value.
  int Open(const std::string& path, unsigned mode = 0644);
  // The descriptor to write to (-1 when not open); it stays this object's.
  int Descriptor() const { return fd_; }
  // True when the writes go to the device, pipe or descriptor itself.
  bool InPlace() const { return inPlace_; }
  // Writes all of |bytes|. Returns 0 or an errno value.
  int Write(std::string_view bytes);
  // Ends the file: a replaced or new file is flushed to the device and
  // takes its name (a link or another user's file put there meanwhile is
  // refused); a device or pipe is closed. Returns 0 or an errno value; on
  // failure the temporary file is removed and the name is untouched.
  int Commit();
  // Ends without giving the new content a name.
  void Discard();

 private:
  std::intptr_t dir_ = -1;  // the folder holding the name (POSIX)
  int fd_ = -1;
  bool inPlace_ = false;
  bool existed_ = false;  // a file stood at the name when opened
  std::string name_;      // the name in its folder (POSIX), the whole path (Windows)
  std::string temp_;
};

// Writes |bytes| as the whole new content of |path| by the rule above (an
// OutputFile opened, written and committed). Returns 0 or an errno value;
// on failure |path| is untouched.
int WriteWholeFile(const std::string& path, std::string_view bytes, unsigned mode = 0644);

// Reads the whole of |path| into |out|. Only a regular file is read: a
// link at |path| fails with ELOOP, a pipe or device with EINVAL, another
// user's file in a sticky folder others may write with EACCES. Returns 0
// or an errno value.
int ReadWholeFile(const std::string& path, std::string& out);

// ReadWholeFile that refuses (EFBIG, |out| left empty) a file of more than
// |maxBytes| bytes, without reading it.
int ReadWholeFile(const std::string& path, std::string& out, std::uint64_t maxBytes);

}  // namespace tamberlo::platform
