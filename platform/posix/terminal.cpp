#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/whole_file.h"

namespace tamberlo::platform {

bool IsTerminal(std::FILE* file) { return file && ::isatty(::fileno(file)); }

int TerminalColumns(std::FILE* file) {
  winsize size{};
  if (file && ::ioctl(::fileno(file), TIOCGWINSZ, &size) == 0) return size.ws_col;
  return 0;
}

int OutputStream::Open(const std::string& path) {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (int err = file_.Open(path, 0666)) return err;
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

void WriteText(std::FILE* file, std::string_view text) { std::fwrite(text.data(), 1, text.size(), file); }

}  // namespace tamberlo::platform
