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

std::FILE* OpenOutputStream(const std::string& path, int& error) {
  const int fd = OpenOutputFile(path);
  if (fd < 0) {
    error = -fd;
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    error = errno;
    ::close(fd);
  }
  return file;
}

void WriteText(std::FILE* file, std::string_view text) { std::fwrite(text.data(), 1, text.size(), file); }

}  // namespace tamberlo::platform
