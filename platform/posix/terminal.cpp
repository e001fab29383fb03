/*
 * Asks whether a stdio stream is a terminal and how wide it is, wraps an OutputFile in a writable
 * stdio stream, and makes an unnamed read-write scratch file. The scratch file lives in $TMPDIR,
 * or /tmp when that is unset or empty.
 */
#include "platform/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/whole_file.h"

namespace tamberlo::platform {

bool IsTerminal(std::FILE* file) { return file && ::isatty(::fileno(file)); }

int TerminalColumns(std::FILE* file) {
  winsize size{};
  // The result is 0 for a null stream, a non-terminal, or a failed ioctl.
  if (file && ::ioctl(::fileno(file), TIOCGWINSZ, &size) == 0) return size.ws_col;
  return 0;
}

int OutputStream::Open(const std::string& path) {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (int err = file_.Open(path, 0666)) return err;
  // The stream gets its own duplicate, so closing the stream leaves file_'s descriptor open.
  const int fd = ::dup(file_.Descriptor());
  if (fd < 0) return errno;
  stream_ = ::fdopen(fd, "wb");
  if (!stream_) {
    const int err = errno;
    ::close(fd);
    file_.Discard();
    return err;
  }
  return 0;
}

std::FILE* OpenScratchFile(int& error) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = tmp && *tmp ? tmp : "/tmp";
  // A file that never has a name; where the file system cannot make one,
  // a name of its own made exclusively (mode 0600) and removed at once.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // These errors mean the folder's file system cannot make nameless files, so a named file is
  // tried instead.
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    std::string name = folder + "/.tmbrl-scratch-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    // Unlinking at once leaves the file nameless, so it goes away when its last descriptor closes.
    if (fd >= 0) ::unlink(name.c_str());
  }
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "w+b");
  if (!file) {
    error = errno;
    ::close(fd);
  }
  return file;
}

void WriteText(std::FILE* file, std::string_view text) { std::fwrite(text.data(), 1, text.size(), file); }

}  // namespace tamberlo::platform
