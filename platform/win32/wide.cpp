/*
 * Converts text between UTF-8 and UTF-16 and builds the long paths the Windows back end opens.
 * LongPath turns a UTF-8 path into the absolute "\\?\" form, Child appends names to that form or
 * steps to its parent, and OpenPath opens the result as a Handle. A failed call is turned into an
 * errno value through ErrnoOf. FromFileTime and ToFileTime move times between FILETIME ticks since
 * 1601 and Timespec seconds since 1970.
 */
#include "platform/win32/wide.h"

#include <cerrno>

namespace tamberlo::platform::win32 {

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  // The first call, with no buffer, returns the UTF-16 length; the explicit size means no
  // terminator is counted, so out holds exactly the converted text.
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int n =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring LongPath(const std::string& path) {
  if (path.empty()) return {};
  std::wstring wide = Wide(path);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  if (wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  // The size query counts the terminating null and the second call returns the length without it,
  // so resize drops that null. Example: "C:/x" becomes "C:\x", then "\\?\C:\x"; "\\srv\share"
  // becomes "\\?\UNC\srv\share".
  const DWORD need = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (need == 0) return wide;
  std::wstring full(need, L'\0');
  const DWORD got = ::GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
  full.resize(got);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::wstring Child(const std::wstring& folder, std::string_view name) {
  if (name.empty() || name == ".") return folder;
  if (name == "..") {
    std::wstring parent = folder;
    while (parent.size() > 1 && parent.back() == L'\\') parent.pop_back();
    // Trailing separators are trimmed, then the last component is cut: "\\?\C:\a\b" gives
    // "\\?\C:\a", and "\\?\C:\a" gives "\\?\C:" plus a separator. "\\?\C:\" trims to size 6 and is
    // returned as given.
    const std::size_t cut = parent.rfind(L'\\');
    // "\\?\C:" has no parent: the root is its own.
    if (cut == std::wstring::npos || cut < 4 || parent.size() <= 6) return folder;
    parent.resize(cut);
    if (parent.size() == 6) parent += L'\\';  // "\\?\C:" + "\"
    return parent;
  }
  std::wstring out = folder;
  // A separator is added only when missing, so "\\?\C:\" plus "a" gives "\\?\C:\a" with no doubled
  // backslash.
  if (out.empty() || out.back() != L'\\') out += L'\\';
  return out + Wide(name);
}

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS: return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_WRITE_PROTECT: return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY: return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER: return EINVAL;
    case ERROR_REQUEST_ABORTED: return ECANCELED;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_CANT_RESOLVE_FILENAME: return ELOOP;
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED: return ENOSYS;
    default: return EIO;
  }
}

namespace {
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600LL;
constexpr std::int64_t kTicksPerSecond = 10000000LL;
}  // namespace

Timespec FromFileTime(const FILETIME& t) {
  const std::int64_t ticks =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  // Each tick is 100 ns. Example: 116444736000000000 ticks is second 0 of 1970, and a remainder of
  // 5 ticks gives nsec 500.
  return Timespec{ticks / kTicksPerSecond - kSecondsFrom1601To1970,
                  static_cast<std::uint32_t>(ticks % kTicksPerSecond * 100)};
}

FILETIME ToFileTime(const Timespec& t) {
  const std::int64_t ticks = (t.sec + kSecondsFrom1601To1970) * kTicksPerSecond + t.nsec / 100;
  // nsec below 100 is dropped, and times before 1601 clamp to zero.
  const auto u = static_cast<std::uint64_t>(ticks < 0 ? 0 : ticks);
  return FILETIME{static_cast<DWORD>(u & 0xFFFFFFFFu), static_cast<DWORD>(u >> 32)};
}

Handle OpenPath(const std::wstring& path, DWORD access, bool noFollow, DWORD disposition, DWORD flags) {
  // Backup semantics lets CreateFileW open folders. Sharing read, write and delete means this
  // handle does not block other openers, renames or deletions.
  flags |= FILE_FLAG_BACKUP_SEMANTICS;
  if (noFollow) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  return Handle(::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              disposition, flags, nullptr));
}

}  // namespace tamberlo::platform::win32
