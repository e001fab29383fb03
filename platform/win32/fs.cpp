// File system services for the copy engine (Windows back end).
//
// An open folder is a handle (opened with backup semantics) wrapped in a C
// runtime descriptor, and this layer remembers the "\\?\" path it was
// opened by: Win32 has no calls relative to a folder handle, so entries are
// reached by the folder's long path and their name, which lifts MAX_PATH.
#include <fcntl.h>
#include <io.h>
#include <shlobj.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/fs.h"
#include "platform/settings_folders.h"
#include "platform/temp_names.h"
#include "platform/win32/wide.h"

namespace tamberlo::platform {

using win32::Handle;

namespace {

// The long path of every open folder descriptor.
std::mutex g_pathsLock;
// Keyed by CRT descriptor, filled by AdoptFolder and erased by UniqueFd::Reset, always under
// g_pathsLock. A descriptor absent here reads as an empty path.
std::unordered_map<int, std::wstring> g_paths;

// Returns a copy, so the path stays usable after the lock is released and other threads change the
// map.
std::wstring FolderPath(int fd) {
  std::lock_guard lock(g_pathsLock);
  auto it = g_paths.find(fd);
  return it == g_paths.end() ? std::wstring() : it->second;
}

HANDLE NativeHandle(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// Wraps an open folder handle in a descriptor that remembers |path|;
// minus an errno value on failure.
int AdoptFolder(Handle handle, const std::wstring& path) {
  // Release runs only once the descriptor holds the handle, so the handle ends up owned by exactly
  // one of the two.
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle.Get()), _O_RDONLY);
  if (fd < 0) return -EMFILE;
  handle.Release();
  std::lock_guard lock(g_pathsLock);
  g_paths[fd] = path;
  return fd;
}

// Opens folder |path|, for setting its times where that is allowed.
int OpenFolder(const std::wstring& path, bool noFollow = false) {
  if (path.empty()) return -ENOENT;
  // Attribute-writing access is tried first so SetTimesOf can set the folder's times; a folder
  // that refuses it is opened for listing and reading alone.
  Handle h = win32::OpenPath(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, noFollow);
  if (!h.Valid()) h = win32::OpenPath(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, noFollow);
  if (!h.Valid()) return -win32::LastErrno();
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(h.Get(), &info)) return -win32::LastErrno();
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return -ENOTDIR;
  // With noFollow, a reparse point is refused like a non-folder, so a folder link is never
  // entered.
  if (noFollow && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return -ENOTDIR;
  return AdoptFolder(std::move(h), path);
}

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  // The volume serial is the device, and the two 32-bit index halves form the inode.
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::uint64_t SizeOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

void Fill(const BY_HANDLE_FILE_INFORMATION& info, FileAttributes& out) {
  out = FileAttributes{};
  out.isDirectory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  out.isRegular = !out.isDirectory && !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                  !(info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE);
  // Blocks are 512-byte units rounded up: a size of 1000 gives 2.
  out.size = out.isDirectory ? 0 : SizeOf(info);
  out.blocks = (out.size + 511) / 512;
  out.lastAccess = win32::FromFileTime(info.ftLastAccessTime);
  out.lastWrite = win32::FromFileTime(info.ftLastWriteTime);
  out.creation = win32::FromFileTime(info.ftCreationTime);
  out.hasCreation = true;
  // Mode bits in the form the rest of the program reads: a folder or a
  // regular file, writable unless it is read-only.
  const bool readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  // A read-only regular file, for example, gets 0100555, and a writable folder 0040777.
  out.mode = (out.isDirectory ? 0040000u : 0100000u) | (readOnly ? 0555u : 0777u);
  const FileIdentity id = IdentityOf(info);
  out.device = id.device;
  out.inode = id.inode;
}

int ReadInfo(const std::wstring& path, bool noFollow, BY_HANDLE_FILE_INFORMATION& info) {
  Handle h = win32::OpenPath(path, FILE_READ_ATTRIBUTES, noFollow);
  if (!h.Valid()) return win32::LastErrno();
  if (!::GetFileInformationByHandle(h.Get(), &info)) return win32::LastErrno();
  return 0;
}

// A null cancel pointer means the copy cannot be stopped.
bool Cancelled(const CopyCache& cache) { return cache.cancel && cache.cancel->load(std::memory_order_relaxed); }

std::atomic<unsigned> tempCounter{0};

// OpenProcess on a pid that names no process fails with ERROR_INVALID_PARAMETER, which counts as
// gone. Other failures, such as access denied, count as alive, so their files are kept.
bool ProcessIsGone(long pid) {
  HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!process) return ::GetLastError() == ERROR_INVALID_PARAMETER;
  // A zero-timeout wait returns WAIT_OBJECT_0 only for a process that has ended.
  const bool gone = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  ::CloseHandle(process);
  return gone;
}

// The mark of a temporary file (see kTempMark) lives in an alternate data
// stream of it, "PID" alone: a process of that number that is gone left it.
// FAT keeps no streams: there nothing is marked and nothing swept.
constexpr const wchar_t* kMarkStream = L":tamberlo.temp";

// True when the mark was written.
bool MarkTemp(const std::wstring& temp, long pid) {
  // CREATE_ALWAYS overwrites a mark already there; no sharing is allowed while it is written.
  Handle h(::CreateFileW((temp + kMarkStream).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!h.Valid()) return false;
  const std::string text = std::to_string(pid);
  DWORD written = 0;
  return ::WriteFile(h.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
}

bool MarkedByGoneProcess(const std::wstring& path, long pid) {
  Handle h(::CreateFileW((path + kMarkStream).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr));
  if (!h.Valid()) return false;
  // At most 31 bytes are read, so the zeroed last byte ends the text for strtol.
  char text[32] = {};
  DWORD n = 0;
  if (!::ReadFile(h.Get(), text, sizeof text - 1, &n, nullptr)) return false;
  // The stream must hold exactly the pid taken from the file's name, and that process must be
  // gone. A file with no stream (as on FAT), or with a different pid in it, is kept.
  return std::strtol(text, nullptr, 10) == pid && ProcessIsGone(pid);
}

// Removes a file, read-only or not.
bool RemoveFile(const std::wstring& path) {
  // DeleteFileW refuses a read-only file, so that bit alone is cleared and the delete retried. Any
  // other failure gives false.
  if (::DeleteFileW(path.c_str())) return true;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return false;
  ::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  return ::DeleteFileW(path.c_str()) != 0;
}

}  // namespace

// The path entry is dropped before the descriptor is closed, so a later open that reuses the
// number cannot pick up a stale path.
void UniqueFd::Reset(int fd) {
  if (fd_ >= 0) {
    {
      std::lock_guard lock(g_pathsLock);
      g_paths.erase(fd_);
    }
    ::_close(fd_);
  }
  fd_ = fd;
}

int WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // _write takes an unsigned count and returns int, so each write is cut to at most 2^30 bytes.
    // A zero-byte write gives EIO so the loop cannot spin.
    const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
    const int n = ::_write(fd, data, chunk);
    if (n < 0) return errno;
    if (n == 0) return EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

int ReadAttributesAt(DirRef dir, const char* name, FileAttributes& out) {
  BY_HANDLE_FILE_INFORMATION info{};
  // Opens with noFollow false, so the attributes are those of what a link leads to.
  if (int err = ReadInfo(win32::Child(FolderPath(dir.Native()), name), false, info)) return err;
  Fill(info, out);
  return 0;
}

int ReadAttributesOfPath(const std::string& path, FileAttributes& out) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (int err = ReadInfo(win32::LongPath(path), false, info)) return err;
  Fill(info, out);
  return 0;
}

int ProbeEntryAt(DirRef dir, const char* name, EntryProbe& out) {
  out = EntryProbe{};
  BY_HANDLE_FILE_INFORMATION info{};
  // A missing entry is no error: out is left with exists false.
  if (int err = ReadInfo(win32::Child(FolderPath(dir.Native()), name), true, info)) return err == ENOENT ? 0 : err;
  out.exists = true;
  const bool link = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  // A reparse point is reported only as a link, never as a folder or regular file, even when it
  // leads to a folder.
  out.isDirectory = !link && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  out.isRegular = !link && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  out.isLink = link;
  out.writable = !(info.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
  out.identity = IdentityOf(info);
  return 0;
}

// A negative value carries minus an errno value, as OpenFolder and AdoptFolder return it.
DirHandle DirHandle::FromResult(int fdOrError) {
  DirHandle handle;
  if (fdOrError >= 0) handle.fd_.Reset(fdOrError);
  else handle.error_ = -fdOrError;
  return handle;
}

DirHandle DirHandle::Duplicate() const {
  if (!Valid()) return FromResult(-EBADF);
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), NativeHandle(fd_.Get()), ::GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
    return FromResult(-win32::LastErrno());
  }
  // The duplicate gets its own descriptor with the same remembered path.
  return FromResult(AdoptFolder(Handle(copy), FolderPath(fd_.Get())));
}

DirHandle OpenDirAt(DirRef dir, const char* name) {
  return DirHandle::FromResult(OpenFolder(win32::Child(FolderPath(dir.Native()), name)));
}

DirHandle OpenDirPath(const std::string& path) { return DirHandle::FromResult(OpenFolder(win32::LongPath(path))); }

// Reads relative to a folder go by its path here: threads may share it.
DirHandle ReopenDirForThread(DirRef) { return {}; }

int ReadIdentity(DirRef dir, FileIdentity& out) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(NativeHandle(dir.Native()), &info)) return win32::LastErrno();
  out = IdentityOf(info);
  return 0;
}

// A missing path, or a non-folder on the way (ENOENT, ENOTDIR), is no error: out stays kNothing.
// Without followLinks, a reparse point is kOther even when it leads to a folder.
int ProbePath(const std::string& path, bool followLinks, PathKind& out) {
  out = PathKind::kNothing;
  if (followLinks) {
    FileAttributes attributes;
    if (const int reason = ReadAttributesOfPath(path, attributes)) {
      return reason == ENOENT || reason == ENOTDIR ? 0 : reason;
    }
    out = attributes.isDirectory ? PathKind::kFolder : PathKind::kOther;
    return 0;
  }
  const DWORD attributes = ::GetFileAttributesW(win32::LongPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const int reason = win32::LastErrno();
    return reason == ENOENT || reason == ENOTDIR ? 0 : reason;
  }
  const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  out = folder ? PathKind::kFolder : PathKind::kOther;
  return 0;
}

int MakeOneFolder(const std::string& path) {
  if (::CreateDirectoryW(win32::LongPath(path).c_str(), nullptr)) return 0;
  const DWORD error = ::GetLastError();
  // A folder already at the name counts as success; a file there falls through to the error.
  if (error == ERROR_ALREADY_EXISTS && IsExistingFolder(path)) return 0;
  // Something other than a folder in the way, as on Linux.
  PathKind parent = PathKind::kNothing;
  // Windows reports a file standing where a parent folder should be as a missing path. Probing the
  // parent turns that into ENOTDIR: creating "a\b" where "a" is a file gives ENOTDIR.
  if (error == ERROR_PATH_NOT_FOUND) ProbePath(ParentFolder(path), true, parent);
  return parent == PathKind::kOther ? ENOTDIR : win32::ErrnoOf(error);
}

int RemoveEmptyFolder(const std::string& path) {
  return ::RemoveDirectoryW(win32::LongPath(path).c_str()) ? 0 : win32::LastErrno();
}

bool IsExistingFolder(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(win32::LongPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

DirHandle MakeAndOpenDestinationDirAt(DirRef dir, const char* name, bool& created) {
  const std::wstring path = win32::Child(FolderPath(dir.Native()), name);
  // An existing name is opened as it stands with created false. OpenFolder then refuses it when it
  // is a file or a reparse point, so a planted link is not entered.
  created = ::CreateDirectoryW(path.c_str(), nullptr) != 0;
  if (!created && ::GetLastError() != ERROR_ALREADY_EXISTS) return DirHandle::FromResult(-win32::LastErrno());
  return DirHandle::FromResult(OpenFolder(path, true));
}

bool IdentitiesAreStable(DirRef) { return true; }

bool IsRemoteOrUserSpace(DirRef dir) {
  const std::wstring path = FolderPath(dir.Native());
  if (path.empty()) return false;
  // Two characters more than the path leaves room for the root's trailing backslash and its
  // terminator. The string is then cut at the first zero.
  std::wstring root(path.size() + 2, L'\0');
  if (!::GetVolumePathNameW(path.c_str(), root.data(), static_cast<DWORD>(root.size()))) return false;
  root.resize(std::wcslen(root.c_str()));
  // Only network drives count; every other drive type, and any failure, gives false.
  return ::GetDriveTypeW(root.c_str()) == DRIVE_REMOTE;
}

int SweepFolder(DirRef dir, std::vector<std::string>* names) {
  const std::wstring folder = FolderPath(dir.Native());
  // The folder is reopened by its remembered path, and the reader owns this new handle; the
  // caller's handle stays untouched.
  DirReader reader(DirHandle::FromResult(OpenFolder(folder)));
  if (!reader.Ok()) return EBADF;
  const long self = static_cast<long>(::GetCurrentProcessId());
  DirReader::Entry entry{};
  while (reader.Next(entry)) {
    // Skips "." and "..".
    if (entry.name[0] == '.' && (entry.name[1] == 0 || (entry.name[1] == '.' && entry.name[2] == 0))) continue;
    long pid = TempNameProcess(entry.name);
    // An entry is removed only when its name yields a pid other than this process's, it is not a
    // folder, its mark holds that pid and that process is gone. Removed entries are left out of
    // names; everything else is listed.
    if (pid > 0 && pid != self && entry.type != DirReader::Type::kDirectory &&
        MarkedByGoneProcess(win32::Child(folder, entry.name), pid) && RemoveFile(win32::Child(folder, entry.name))) {
      continue;
    }
    if (names) names->emplace_back(entry.name);
  }
  // A listing error is reported after the walk, so names may be partial when the result is
  // nonzero.
  return reader.Error();
}

void SetFolderOwnerAndMode(DirRef, std::uint32_t, std::uint32_t, std::uint32_t, bool) {
  // Windows folders carry no owner or mode bits of the POSIX kind.
}

int FlushFileSystem(DirRef) {
  // Each copy is written through to the device before it takes its name.
  return 0;
}

bool RunningAsAdministrator() { return ::IsUserAnAdmin(); }

DirReader::DirReader(DirHandle dir) : dir_(std::move(dir)) {}

DirReader::~DirReader() = default;

// The whole listing is read on the first call into |buffer_|: a type byte
// and a UTF-8 name ended by a zero, entry after entry.
bool DirReader::Next(Entry& entry) {
  // The first call lists the whole folder; later calls walk the buffer. ended_ stops a second
  // listing once the buffer has been used up and freed.
  if (!dir_.Valid()) return false;
  if (!buffer_) {
    if (ended_) return false;
    ended_ = true;
    std::string listing;
    WIN32_FIND_DATAW data{};
    const std::wstring pattern = win32::Child(FolderPath(dir_.Native()), "*");
    HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
      // A folder with no match is no error, just an empty listing.
      if (::GetLastError() != ERROR_FILE_NOT_FOUND) error_ = win32::LastErrno();
      return false;
    }
    do {
      Type type = Type::kFile;
      // Reparse points are checked first, so a link to a folder is typed kLink.
      if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) type = Type::kLink;
      else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) type = Type::kDirectory;
      else if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) type = Type::kOther;
      listing.push_back(static_cast<char>(type));
      listing += win32::Narrow(data.cFileName);
      listing.push_back('\0');
    } while (::FindNextFileW(find, &data));
    // A full listing ends with ERROR_NO_MORE_FILES. Any other reason is kept in error_, while the
    // entries already read are still returned.
    if (::GetLastError() != ERROR_NO_MORE_FILES) error_ = win32::LastErrno();
    ::FindClose(find);
    buffer_ = std::make_unique<char[]>(listing.size() + 1);
    std::memcpy(buffer_.get(), listing.data(), listing.size());
    at_ = 0;
    end_ = listing.size();
  }
  // The used-up buffer is freed; with ended_ set, every later call returns false.
  if (at_ >= end_) {
    buffer_.reset();
    at_ = end_ = 0;
    return false;
  }
  entry.type = static_cast<Type>(buffer_[at_]);
  entry.name = buffer_.get() + at_ + 1;
  // Steps over the type byte, the name and its zero: after "ab" the next entry starts 4 bytes on.
  at_ += 2 + std::strlen(entry.name);
  return true;
}

int ReadFolderInfo(DirRef dir, FolderInfo& out) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(NativeHandle(dir.Native()), &info)) return win32::LastErrno();
  out = FolderInfo{};
  out.identity = IdentityOf(info);
  // Every folder reports the same mode, 0040777, whatever its attributes.
  out.mode = 0040777u;
  return 0;
}

void RestoreOwnerRights(DirRef, const FolderInfo&) {}

// A copy's read-back put off (StageTarget::readBackLater): the source's
// path and what it was when it was copied.
struct ReadBackState {
  std::wstring source;
  BY_HANDLE_FILE_INFORMATION copied{};
  // Replaced by the target's time step when StageCopy records the state.
  std::int64_t step = 1;
};

void ReadBackStateDelete::operator()(ReadBackState* state) const noexcept { delete state; }

StagedCopy& StagedCopy::operator=(StagedCopy&& other) noexcept {
  if (this != &other) {
    Discard();
    readBack_ = std::move(other.readBack_);
    // Discard runs first, so this object's own temporary is removed before it takes over the
    // other's. The moved-from copy keeps no folder, temporary or mark, so its later Discard
    // removes nothing.
    dir_ = std::exchange(other.dir_, -1);
    temp_ = std::move(other.temp_);
    other.temp_.clear();
    marked_ = std::exchange(other.marked_, false);
    lastAccess_ = other.lastAccess_;
    lastWrite_ = other.lastWrite_;
    identity = other.identity;
  }
  return *this;
}

// Removes the temporary through the folder's remembered path; with no temporary or folder it only
// clears state. A failed removal is not reported.
void StagedCopy::Discard() {
  readBack_.reset();
  if (!temp_.empty() && dir_ >= 0) RemoveFile(win32::Child(FolderPath(dir_), temp_));
  temp_.clear();
  dir_ = -1;
}

namespace {

struct ProgressContext {
  const CopyCache* cache;
};

DWORD CALLBACK CopyProgress(LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD, HANDLE, HANDLE,
                            LPVOID data) {
  const auto* context = static_cast<ProgressContext*>(data);
  // PROGRESS_CANCEL makes CopyFileExW stop and fail with ERROR_REQUEST_ABORTED, which StageCopy
  // turns into ECANCELED.
  if (Cancelled(*context->cache)) return PROGRESS_CANCEL;
  if (context->cache->betweenChunks) context->cache->betweenChunks(context->cache->betweenChunksContext);
  return PROGRESS_CONTINUE;
}

// Reads the finished copy back and compares it with the source: size,
// last-write time (to |step|) and content. 0, EILSEQ or an errno value.
int ReadBack(const std::wstring& src, const std::wstring& dst, const BY_HANDLE_FILE_INFORMATION& want,
             std::int64_t step, const CopyCache& cache) {
  Handle a = win32::OpenPath(src, GENERIC_READ, false, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
  Handle b = win32::OpenPath(dst, GENERIC_READ, false, OPEN_EXISTING, 0);
  if (!a.Valid() || !b.Valid()) return win32::LastErrno();
  BY_HANDLE_FILE_INFORMATION have{};
  if (!::GetFileInformationByHandle(b.Get(), &have)) return win32::LastErrno();
  // Size and last-write time are compared before any content, so a mismatch there costs no
  // reading.
  if (SizeOf(have) != SizeOf(want) ||
      !SameStoredTime(win32::FromFileTime(want.ftLastWriteTime), win32::FromFileTime(have.ftLastWriteTime), step)) {
    return EILSEQ;
  }
  constexpr DWORD kBuffer = 256 * 1024;
  // Each thread allocates these buffers once and reuses them for every file it compares.
  thread_local std::vector<char> mine(kBuffer), theirs(kBuffer);
  for (;;) {
    if (Cancelled(cache)) return ECANCELED;
    DWORD n = 0, m = 0;
    if (!::ReadFile(a.Get(), theirs.data(), kBuffer, &n, nullptr)) return win32::LastErrno();
    if (!::ReadFile(b.Get(), mine.data(), kBuffer, &m, nullptr)) return win32::LastErrno();
    // Chunk sizes must match as well as the bytes. Both sides ending together (n and m zero) means
    // the contents are equal.
    if (n != m || std::memcmp(mine.data(), theirs.data(), n) != 0) return EILSEQ;
    if (n == 0) return 0;
  }
}

// Copies |src| to the new file |dst| with reads and writes, for where
// CopyFileExW refuses a path (wine past MAX_PATH); attributes and
// last-write time as CopyFileExW keeps them. Returns 0 or an errno value.
int CopyByReadWrite(const std::wstring& src, const std::wstring& dst, const CopyCache& cache) {
  Handle in = win32::OpenPath(src, GENERIC_READ, false, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
  if (!in.Valid()) return win32::LastErrno();
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(in.Get(), &info)) return win32::LastErrno();
  // CREATE_NEW with no sharing: an existing file at dst makes the create fail instead of being
  // overwritten.
  Handle out(::CreateFileW(dst.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out.Valid()) return win32::LastErrno();
  constexpr DWORD kBuffer = 256 * 1024;
  thread_local std::vector<char> buffer(kBuffer);
  for (;;) {
    if (Cancelled(cache)) return ECANCELED;
    DWORD n = 0, written = 0;
    if (!::ReadFile(in.Get(), buffer.data(), kBuffer, &n, nullptr)) return win32::LastErrno();
    if (n == 0) break;
    if (!::WriteFile(out.Get(), buffer.data(), n, &written, nullptr)) return win32::LastErrno();
    if (written != n) return EIO;
    if (cache.betweenChunks) cache.betweenChunks(cache.betweenChunksContext);
  }
  // Only the last-write time is copied, set on the open handle. The kept attributes are applied by
  // path after the handle is closed; a source with none of the four leaves FILE_ATTRIBUTE_NORMAL.
  if (!::SetFileTime(out.Get(), nullptr, nullptr, &info.ftLastWriteTime)) return win32::LastErrno();
  out.Reset();
  const DWORD kept = info.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                              FILE_ATTRIBUTE_ARCHIVE);
  if (kept && !::SetFileAttributesW(dst.c_str(), kept)) return win32::LastErrno();
  return 0;
}

}  // namespace

// Leaves out holding a temporary beside the target with the source's content, access and
// last-write times, or returns an error with out discarded; a temporary is named only later, by
// TakeName.
int StageCopy(DirRef srcDirRef, const char* srcName, const StageTarget& target, const FileAttributes*,
              CopyCache& cache, StagedCopy& out) {
  out.Discard();
  const std::wstring src = win32::Child(FolderPath(srcDirRef.Native()), srcName);
  const std::wstring folder = FolderPath(target.dir.Native());
  BY_HANDLE_FILE_INFORMATION before{};
  if (int err = ReadInfo(src, false, before)) return err;
  if (before.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;

  // The pid is fetched once per cache and reused in every temporary name and mark.
  if (cache.pid == 0) cache.pid = static_cast<long>(::GetCurrentProcessId());
  // CopyFileExW stops between chunks through its progress routine; where it
  // never calls that (wine), a stop raised meanwhile still ends the copy.
  if (Cancelled(cache)) return ECANCELED;
  ProgressContext context{&cache};
  std::string tempName;
  std::wstring temp;
  int err = 0;
  // A source that changes while it is copied is copied once more; a second
  // change fails the copy.
  for (int pass = 0;; ++pass) {
    bool made = false;
    for (int attempt = 0; attempt < 100 && !made; ++attempt) {
      // Each name joins the prefix, this process's pid, a counter shared by all threads and the
      // suffix. SweepFolder reads the pid back from the name and checks it against the mark.
      tempName = std::string(kTempPrefix) + std::to_string(cache.pid) + "~" + std::to_string(++tempCounter) +
                 std::string(kTempSuffix);
      temp = win32::Child(folder, tempName);
      BOOL cancel = FALSE;
      // COPY_FILE_FAIL_IF_EXISTS makes a taken name fail, so the next counter value is tried, up
      // to 100 names.
      if (::CopyFileExW(src.c_str(), temp.c_str(), CopyProgress, &context, &cancel, COPY_FILE_FAIL_IF_EXISTS)) {
        made = true;
      } else {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
        // A partial copy is removed before cancelling or falling back.
        RemoveFile(temp);
        if (error == ERROR_REQUEST_ABORTED || Cancelled(cache)) return ECANCELED;
        // Any other failure falls back to CopyByReadWrite on the same name; an EEXIST from it
        // moves on to the next name.
        if (int err = CopyByReadWrite(src, temp, cache)) {
          if (err == EEXIST) continue;
          RemoveFile(temp);
          return err;
        }
        made = true;
      }
    }
    // 100 names all taken gives EEXIST.
    if (!made) return EEXIST;
    // From here out owns the temporary, so a later Discard removes it.
    out.dir_ = target.dir.Native();
    out.temp_ = tempName;
    BY_HANDLE_FILE_INFORMATION after{};
    if ((err = ReadInfo(src, false, after))) break;
    // The same size and last-write time as before the copy means the source held still through it.
    if (SizeOf(after) == SizeOf(before) &&
        ::CompareFileTime(&after.ftLastWriteTime, &before.ftLastWriteTime) == 0) {
      break;
    }
    if (pass == 1) {
      err = EBUSY;
      break;
    }
    // The newer state becomes what the retry must match, and the first copy is removed.
    before = after;
    out.Discard();
  }
  if (!err && Cancelled(cache)) err = ECANCELED;
  // The mark is written only after the copy is final. A failed mark leaves marked_ false, and
  // SweepFolder never removes an unmarked temporary.
  if (!err) out.marked_ = MarkTemp(temp, cache.pid);
  // These are the source's times from before the last pass, the same values that pass's stability
  // check matched.
  out.lastAccess_ = win32::FromFileTime(before.ftLastAccessTime);
  out.lastWrite_ = win32::FromFileTime(before.ftLastWriteTime);
  if (!err) {
    // The copy gets the source's times and is on the device before it
    // takes its name.
    Handle copy = win32::OpenPath(temp, FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES | GENERIC_WRITE);
    // A copy that refuses write access, as a read-only one does, is opened for its attributes
    // alone.
    if (!copy.Valid()) copy = win32::OpenPath(temp, FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES);
    BY_HANDLE_FILE_INFORMATION mine{};
    // Access and last-write times come from the source; creation time is left as it is. The
    // identity read here is the temporary's, which keeps it when it takes its name.
    if (!copy.Valid() ||
        !::SetFileTime(copy.Get(), nullptr, &before.ftLastAccessTime, &before.ftLastWriteTime) ||
        !::GetFileInformationByHandle(copy.Get(), &mine)) {
      err = win32::LastErrno();
    } else {
      ::FlushFileBuffers(copy.Get());
      out.identity = IdentityOf(mine);
    }
  }
  // With readBackLater the comparison is recorded for ReadBackStaged or TakeName; otherwise it
  // runs now against the temporary.
  if (!err && target.verify && target.readBackLater) {
    out.readBack_.reset(new ReadBackState{src, before, target.timeStep});
  } else if (!err && target.verify) {
    err = ReadBack(src, temp, before, target.timeStep, cache);
  }
  // The mark stays while the finished copy waits for its turn to take its
  // name (a killed run leaves it provably ours); TakeName removes it.
  if (err) out.Discard();
  return err;
}

int StartReadBack(StagedCopy&, bool) { return 0; }  // (each copy was flushed as it was written)

// Runs a deferred read-back once: the state is released whatever the result, and a copy found
// different, or lacking its temporary, is discarded.
int ReadBackStaged(StagedCopy& copy, const CopyCache& cache) {
  if (!copy.readBack_) return 0;
  const ReadBackState& state = *copy.readBack_;
  int err = copy.dir_ < 0 || copy.temp_.empty()
                ? EBADF
                : ReadBack(state.source, win32::Child(FolderPath(copy.dir_), copy.temp_), state.copied, state.step,
                           cache);
  copy.readBack_.reset();
  if (err) copy.Discard();
  return err;
}

// Read-back, mark removal, read-only clearing and the move run in that order. A failed read-back
// has already discarded the copy; a later failure leaves the temporary for the caller.
int TakeName(StagedCopy& copy, const char* dstName, bool replace, CopyCache& cache) {
  if (copy.dir_ < 0 || copy.temp_.empty()) return EBADF;
  // A copy whose read-back is still due is read back first: nothing takes
  // its name unverified (one found different is removed).
  if (int err = ReadBackStaged(copy, cache)) return err;
  const std::wstring folder = FolderPath(copy.dir_);
  const std::wstring from = win32::Child(folder, copy.temp_);
  const std::wstring to = win32::Child(folder, dstName);
  // Once the mark is gone, SweepFolder no longer removes this temporary, even if the run is killed
  // before the move.
  if (copy.marked_) {
    // The mark goes just before the file takes its real name.
    if (!::DeleteFileW((from + kMarkStream).c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
      return win32::LastErrno();
    }
    copy.marked_ = false;
  }
  if (replace) {
    // A read-only file standing there gives way as it would to a person.
    const DWORD attributes = ::GetFileAttributesW(to.c_str());
    // A real folder at the name is refused with EISDIR; a reparse point leading to a folder is not
    // caught here.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return EISDIR;
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
      ::SetFileAttributesW(to.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
  }
  // MOVEFILE_WRITE_THROUGH makes the move return only once it is on the device. Without replace,
  // an existing name fails the move.
  if (!::MoveFileExW(from.c_str(), to.c_str(), (replace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH)) {
    return win32::LastErrno();
  }
  // Clearing temp_ and dir_ means a later Discard removes nothing.
  copy.temp_.clear();
  copy.dir_ = -1;
  (void)cache;
  return 0;
}

bool KeepsTimesOverRename(DirRef) { return true; }  // a rename on Windows never touches a file's times

// FAT and FAT32 get the coarsest step and exFAT a finer one. Any other file system, or one whose
// name cannot be read, gets 100.
std::int64_t TimeStepOf(DirRef dir) {
  wchar_t system[MAX_PATH + 1] = {};
  if (!::GetVolumeInformationByHandleW(NativeHandle(dir.Native()), nullptr, 0, nullptr, nullptr, nullptr, system,
                                       MAX_PATH + 1)) {
    return 100;
  }
  const std::wstring name = system;
  if (name == L"FAT" || name == L"FAT32") return 2000000000;
  if (name == L"exFAT") return 10000000;
  return 100;
}

// Folders and reparse points on either side give EINVAL. The source is read through a link, while
// the destination is read as it stands.
int CompareWithSource(DirRef srcDir, const char* srcName, DirRef dstDir, const char* dstName, std::int64_t step,
                      const CopyCache& cache) {
  const std::wstring src = win32::Child(FolderPath(srcDir.Native()), srcName);
  const std::wstring dst = win32::Child(FolderPath(dstDir.Native()), dstName);
  BY_HANDLE_FILE_INFORMATION want{}, have{};
  if (int err = ReadInfo(src, false, want)) return err;
  if (int err = ReadInfo(dst, true, have)) return err;
  if ((want.dwFileAttributes | have.dwFileAttributes) & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
    return EINVAL;
  }
  return ReadBack(src, dst, want, step, cache);
}

// True only for a non-folder, non-link entry of the source's size whose last-write time matches
// within step; identity is written only then.
bool HoldsSameFile(DirRef dir, const char* name, const FileAttributes& source, std::int64_t step,
                   FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (ReadInfo(win32::Child(FolderPath(dir.Native()), name), true, info) != 0) return false;
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  if (SizeOf(info) != source.size) return false;
  if (!SameStoredTime(source.lastWrite, win32::FromFileTime(info.ftLastWriteTime), step)) return false;
  identity = IdentityOf(info);
  return true;
}

// A null pointer leaves that time as it is, since SetFileTime skips a null FILETIME.
int SetTimesOf(DirRef dir, const Timespec* lastAccess, const Timespec* lastWrite, const Timespec* creation) {
  FILETIME access{}, write{}, made{};
  if (lastAccess) access = win32::ToFileTime(*lastAccess);
  if (lastWrite) write = win32::ToFileTime(*lastWrite);
  if (creation) made = win32::ToFileTime(*creation);
  if (!::SetFileTime(NativeHandle(dir.Native()), creation ? &made : nullptr, lastAccess ? &access : nullptr,
                     lastWrite ? &write : nullptr)) {
    return win32::LastErrno();
  }
  return 0;
}

bool ReachableByOrdinaryPath(DirRef dir) {
  const std::wstring path = FolderPath(dir.Native());
  // "\\?\C:\..." is "C:\..." and "\\?\UNC\server\..." is "\\server\...".
  const std::size_t ordinary = path.rfind(L"\\\\?\\UNC\\", 0) == 0 ? path.size() - 6 : path.size() - 4;
  return ordinary < MAX_PATH;
}

void RaiseOpenFileLimit() {}

std::size_t OpenFileLimit() { return std::size_t{1} << 20; }

}  // namespace tamberlo::platform
