// Shared helpers of the Windows back end: UTF-8 <-> UTF-16 paths, the
// "\\?\" form that lifts the MAX_PATH limit, and errno values for Win32
// errors.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/localtime.h"

namespace tamberlo::platform::win32 {

std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// The absolute "\\?\" (or "\\?\UNC\") form of |path|, either separator
// accepted; empty for an empty path.
std::wstring LongPath(const std::string& path);
// |folder| (a long path) and |name| with one separator between them; ".."
// names the parent folder (a root is its own parent).
std::wstring Child(const std::wstring& folder, std::string_view name);

// The errno value that stands for a Win32 error.
int ErrnoOf(DWORD error);
inline int LastErrno() { return ErrnoOf(::GetLastError()); }

// FILETIME (100 ns since 1601) <-> Timespec (since 1970).
Timespec FromFileTime(const FILETIME& t);
FILETIME ToFileTime(const Timespec& t);

// Owns a Win32 handle.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  Handle(Handle&& o) noexcept : h_(o.h_) { o.h_ = INVALID_HANDLE_VALUE; }
  Handle& operator=(Handle&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = o.h_;
      o.h_ = INVALID_HANDLE_VALUE;
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Reset(); }
  HANDLE Get() const { return h_; }
  bool Valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE Release() {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }
  void Reset() {
    if (Valid()) ::CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

// Opens |path| for |access| with every share mode; folders too. With
// |noFollow| a link or junction is opened itself.
Handle OpenPath(const std::wstring& path, DWORD access, bool noFollow = false, DWORD disposition = OPEN_EXISTING,
                DWORD flags = 0);

}  // namespace tamberlo::platform::win32
