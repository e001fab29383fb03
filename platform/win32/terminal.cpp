#include "platform/terminal.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "platform/whole_file.h"
#include "platform/win32/wide.h"

namespace tamberlo::platform {
namespace {
HANDLE ConsoleOf(std::FILE* file) {
  if (!file) return nullptr;
  const int fd = ::_fileno(file);
  if (fd < 0) return nullptr;
  HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  DWORD mode = 0;
  return h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode) ? h : nullptr;
}
}  // namespace

bool IsTerminal(std::FILE* file) { return ConsoleOf(file) != nullptr; }

int TerminalColumns(std::FILE* file) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  HANDLE h = ConsoleOf(file);
  if (!h || !::GetConsoleScreenBufferInfo(h, &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

int OutputStream::Open(const std::string& path) {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (int err = file_.Open(path, 0666)) return err;
  const int fd = ::_dup(file_.Descriptor());
  if (fd < 0) return errno;
  stream_ = ::_fdopen(fd, "wb");
  if (!stream_) {
    const int err = errno;
    ::_close(fd);
    file_.Discard();
    return err;
  }
  return 0;
}

void WriteText(std::FILE* file, std::string_view text) {
  HANDLE console = ConsoleOf(file);
  if (!console) {
    std::fwrite(text.data(), 1, text.size(), file);
    return;
  }
  std::fflush(file);
  const std::wstring wide = win32::Wide(text);
  DWORD written = 0;
  ::WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

}  // namespace tamberlo::platform
