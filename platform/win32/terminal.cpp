/*
 * Detects whether a C stream is a Windows console and how wide its window is, writes text to
 * consoles as wide characters, and opens output and scratch streams. ConsoleOf is the shared test:
 * a stream counts as a terminal only if its OS handle accepts GetConsoleMode, so files and pipes
 * get plain byte writes. OutputStream wraps an OutputFile in a stdio stream on a duplicated
 * descriptor.
 */
#include "platform/terminal.h"

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cerrno>
#include <string>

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
  // This is the visible window's width, not the buffer's. For example, Left 0 and Right 119 give
  // 120 columns.
  return info.srWindow.Right - info.srWindow.Left + 1;
}

int OutputStream::Open(const std::string& path) {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (int err = file_.Open(path, 0666)) return err;
  // The stream gets a descriptor of its own, so closing the stream and file_ closing its
  // descriptor each release a separate one.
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

std::FILE* OpenScratchFile(int& error) {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
  // A result above MAX_PATH is the buffer size GetTempPathW would need, meaning the path did not
  // fit.
  if (length == 0 || length > MAX_PATH) {
    error = ENOENT;
    return nullptr;
  }
  // A name of its own made exclusively, shared with no other opener, and
  // removed by the system when the last handle closes (also when the
  // process ends).
  static std::atomic<unsigned> counter{0};
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    // The process id, tick count and counter together make a fresh name. Only a name clash leads
    // to another try, up to 100 in all; any other error ends the loop.
    const std::wstring name = std::wstring(folder) + L".tmbrl-scratch-" + std::to_wstring(::GetCurrentProcessId()) +
                              L"-" + std::to_wstring(::GetTickCount64()) + L"-" + std::to_wstring(++counter);
    h = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (h == INVALID_HANDLE_VALUE) {
    error = ::GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return nullptr;
  }
  // On success, the descriptor owns the handle, and closing the descriptor closes the handle and
  // deletes the file.
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
  if (fd < 0) {
    error = errno;
    ::CloseHandle(h);
    return nullptr;
  }
  std::FILE* file = ::_fdopen(fd, "w+b");
  // When no stream can be made, _close releases both the descriptor and the handle under it.
  if (!file) {
    error = errno;
    ::_close(fd);
  }
  return file;
}

void WriteText(std::FILE* file, std::string_view text) {
  HANDLE console = ConsoleOf(file);
  if (!console) {
    std::fwrite(text.data(), 1, text.size(), file);
    return;
  }
  // Flushing first makes bytes already buffered through stdio reach the console before this text.
  std::fflush(file);
  const std::wstring wide = win32::Wide(text);
  DWORD written = 0;
  ::WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

}  // namespace tamberlo::platform
