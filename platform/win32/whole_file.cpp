/*
 * Writes files through a temporary sibling that Commit moves over the target, writes DOS device
 * names in place, and reads whole regular files under a size cap. An OutputFile is used in order:
 * Open creates the temporary file (or opens the device), Write appends through fd_, and Commit
 * flushes, closes and renames. Discard, which the destructor also runs, closes fd_ and deletes any
 * temporary still named in temp_. A reparse point at the target is refused both at Open and just
 * before the rename.
 */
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

// Gives each temporary name made in this process a distinct number.
std::atomic<unsigned> g_counter{0};

bool IsLink(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  // Any reparse point counts, whether a symbolic link or a junction.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

int WriteHandle(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    // Each chunk is capped at 1 GiB so its size fits a DWORD. A partial write advances by exactly
    // the bytes written.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!::WriteFile(h, bytes.data(), chunk, &written, nullptr)) return win32::LastErrno();
    // A zero-byte write without an error would loop forever, so it is reported as EIO.
    if (written == 0) return EIO;
    bytes.remove_prefix(written);
  }
  return 0;
}

// A device name of DOS (NUL, CON, COM1, LPT1, CONOUT$, with or without an
// extension, in any folder) or a "\\.\" name: written in place.
bool IsDeviceName(const std::string& path) {
  if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0) return true;
  // Only the part after the last backslash, slash or colon is examined.
  std::string name = path.substr(path.find_last_of("\\/:") == std::string::npos ? 0 : path.find_last_of("\\/:") + 1);
  name = name.substr(0, name.find('.'));
  while (!name.empty() && (name.back() == ' ')) name.pop_back();
  // For example, "C:\out\com3.txt" reduces to "com3" and then "COM3", which is a device name.
  // "COM0" and "COM10" are not.
  for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (name == "NUL" || name == "CON" || name == "PRN" || name == "AUX" || name == "CONOUT$") return true;
  return name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) && name[3] >= '1' &&
         name[3] <= '9';
}

int DescriptorOf(Handle& h) {
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h.Get()), _O_WRONLY | _O_BINARY);
  // Failure is returned as a negative errno so that it cannot be mistaken for a descriptor.
  if (fd < 0) return -EMFILE;
  // Ownership passes from the Handle to the descriptor only on success.
  h.Release();
  return fd;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

int OutputFile::Open(const std::string& path, unsigned) {
  Discard();
  if (IsDeviceName(path)) {
    Handle h(::CreateFileW(win32::Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr));
    if (!h.Valid()) return win32::LastErrno();
    // A disk file reached through a device-style path is refused.
    if (::GetFileType(h.Get()) == FILE_TYPE_DISK) return EINVAL;  // a disk is never a list's place
    fd_ = DescriptorOf(h);
    if (fd_ < 0) return -fd_;
    inPlace_ = true;
    return 0;
  }
  const std::wstring target = win32::LongPath(path);
  if (target.empty()) return ENOENT;
  if (IsLink(target)) return ELOOP;
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return EISDIR;
  // Recorded so that Commit asks to replace the target only when it existed at Open.
  existed_ = attributes != INVALID_FILE_ATTRIBUTES;
  std::wstring temp;
  Handle h;
  for (int attempt = 0; attempt < 100 && !h.Valid(); ++attempt) {
    temp = target + L".tmbrl~" + std::to_wstring(::GetCurrentProcessId()) + L"~" + std::to_wstring(++g_counter) +
           L".tmp";
    // CREATE_NEW with no sharing makes the name exclusive. ERROR_FILE_EXISTS moves on to the next
    // number.
    h = Handle(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.Valid() && ::GetLastError() != ERROR_FILE_EXISTS) return win32::LastErrno();
  }
  if (!h.Valid()) return EEXIST;
  name_ = path;
  temp_ = win32::Narrow(temp);
  fd_ = DescriptorOf(h);
  if (fd_ < 0) {
    const int err = -fd_;
    fd_ = -1;
    ::DeleteFileW(temp.c_str());
    temp_.clear();
    return err;
  }
  return 0;
}

int OutputFile::Write(std::string_view bytes) {
  if (fd_ < 0) return EBADF;
  return WriteHandle(reinterpret_cast<HANDLE>(::_get_osfhandle(fd_)), bytes);
}

int OutputFile::Commit() {
  if (fd_ < 0) return EBADF;
  int err = 0;
  // Devices written in place are not flushed; only the temporary file is forced to disk before the
  // rename.
  if (!inPlace_ && !::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(fd_)))) err = win32::LastErrno();
  if (::_close(fd_) != 0 && !err) err = errno;
  fd_ = -1;
  if (inPlace_) {
    inPlace_ = false;
    return err;
  }
  const std::wstring target = win32::LongPath(name_), temp = win32::Wide(temp_);
  if (!err && IsLink(target)) err = ELOOP;  // put there meanwhile: refused, not replaced
  // MOVEFILE_WRITE_THROUGH makes the call return only after the move has reached the disk.
  const DWORD how = (existed_ ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH;
  if (!err && !::MoveFileExW(temp.c_str(), target.c_str(), how)) err = win32::LastErrno();
  // Clearing temp_ on success stops Discard from deleting the temporary name. After a failure,
  // Discard removes the leftover temporary file.
  if (!err) temp_.clear();
  Discard();
  return err;
}

void OutputFile::Discard() {
  if (fd_ >= 0) ::_close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::DeleteFileW(win32::Wide(temp_).c_str());
  temp_.clear();
  inPlace_ = false;
  existed_ = false;
}

int ReadWholeFile(const std::string& path, std::string& out, std::uint64_t maxBytes) {
  const std::wstring source = win32::LongPath(path);
  if (source.empty()) return ENOENT;
  Handle h = win32::OpenPath(source, GENERIC_READ, true);
  if (!h.Valid()) return win32::LastErrno();
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h.Get(), &info)) return win32::LastErrno();
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return ELOOP;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
  // Pipes, consoles and other non-disk handles are refused.
  if (::GetFileType(h.Get()) != FILE_TYPE_DISK) return EINVAL;
  // Cleared before the size check, so every early return after this point leaves out empty.
  out.clear();
  if ((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow) > maxBytes) return EFBIG;
  char buffer[64 * 1024];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(h.Get(), buffer, sizeof buffer, &n, nullptr)) return win32::LastErrno();
    if (n == 0) return 0;
    // The file can grow after its size was read, so the cap is checked again on every read.
    if (out.size() + n > maxBytes) {  // it grew while read
      out.clear();
      return EFBIG;
    }
    out.append(buffer, n);
  }
}

}  // namespace tamberlo::platform
