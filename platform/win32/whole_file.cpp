#include "platform/whole_file.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "platform/win32/wide.h"

namespace tamberlo::platform {
namespace {

using win32::Handle;

std::atomic<unsigned> g_counter{0};

bool IsLink(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

int WriteHandle(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!::WriteFile(h, bytes.data(), chunk, &written, nullptr)) return win32::LastErrno();
    if (written == 0) return EIO;
    bytes.remove_prefix(written);
  }
  return 0;
}

}  // namespace

int WriteWholeFile(const std::string& path, std::string_view bytes, unsigned) {
  const std::wstring target = win32::LongPath(path);
  if (target.empty()) return ENOENT;
  if (IsLink(target)) return ELOOP;
  std::wstring temp;
  Handle h;
  for (int attempt = 0; attempt < 100 && !h.Valid(); ++attempt) {
    temp = target + L".tmbrl~" + std::to_wstring(::GetCurrentProcessId()) + L"~" + std::to_wstring(++g_counter) +
           L".tmp";
    h = Handle(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.Valid() && ::GetLastError() != ERROR_FILE_EXISTS) return win32::LastErrno();
  }
  if (!h.Valid()) return EEXIST;
  int err = WriteHandle(h.Get(), bytes);
  if (!err && !::FlushFileBuffers(h.Get())) err = win32::LastErrno();
  h.Reset();
  if (!err && !::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    err = win32::LastErrno();
  }
  if (err) ::DeleteFileW(temp.c_str());
  return err;
}

int OpenOutputFile(const std::string& path) {
  const std::wstring target = win32::LongPath(path);
  if (target.empty()) return -ENOENT;
  if (IsLink(target)) return -ELOOP;
  Handle h(::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.Valid()) return -win32::LastErrno();
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h.Get()), _O_WRONLY | _O_BINARY);
  if (fd < 0) return -EMFILE;
  h.Release();
  return fd;
}

int ReadWholeFile(const std::string& path, std::string& out) {
  const std::wstring source = win32::LongPath(path);
  if (source.empty()) return ENOENT;
  Handle h = win32::OpenPath(source, GENERIC_READ, true);
  if (!h.Valid()) return win32::LastErrno();
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h.Get(), &info)) return win32::LastErrno();
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return ELOOP;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
  if (::GetFileType(h.Get()) != FILE_TYPE_DISK) return EINVAL;
  out.clear();
  char buffer[64 * 1024];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(h.Get(), buffer, sizeof buffer, &n, nullptr)) return win32::LastErrno();
    if (n == 0) return 0;
    out.append(buffer, n);
  }
}

}  // namespace tamberlo::platform
