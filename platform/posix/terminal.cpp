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

OutputStream::~OutputStream() {
  if (stream_) std::fclose(stream_);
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

int OutputStream::Finish() {
  if (!stream_) return EBADF;
  errno = 0;
  int err = std::fflush(stream_) != 0 || std::ferror(stream_) ? (errno ? errno : EIO) : 0;
  if (std::fclose(stream_) != 0 && !err) err = errno;
  stream_ = nullptr;
  if (err) {
    file_.Discard();
    return err;
  }
  return file_.Commit();
}

void WriteText(std::FILE* file, std::string_view text) { std::fwrite(text.data(), 1, text.size(), file); }

}  // namespace tamberlo::platform
