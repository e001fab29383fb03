#include "platform/fs.h"
#include "platform/settings_folders.h"
#include "platform/temp_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <utility>
#include <string_view>
#include <vector>

// A seam for tests, in no header: a test program that defines it (see
// tests/tree_fixture.h) is called with each finished copy's descriptor (open
// for writing) after its data and times are written and before it is read
// back, so it can spoil the copy the way a failing device would. Weak: in
// the programs it is null and never called.
extern "C" void TamberloTestBeforeReadBack(int fd) __attribute__((weak));

namespace tamberlo::platform {

void UniqueFd::Reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

namespace {

Timespec FromStatx(const struct statx_timestamp& t) {
  return Timespec{t.tv_sec, t.tv_nsec};
}

// openat with O_NOATIME, retried without it where the caller may not use it
// (files of other users).
int OpenNoAtime(int dirFd, const char* name, int flags) {
  int fd = ::openat(dirFd, name, flags | O_NOATIME | O_CLOEXEC);
  if (fd < 0 && errno == EPERM) fd = ::openat(dirFd, name, flags | O_CLOEXEC);
  return fd;
}

bool IsFallbackError(int err) {
  return err == EXDEV || err == EOPNOTSUPP || err == EINVAL || err == ENOSYS || err == ENOTTY ||
         err == EBADF || err == ETXTBSY;
}

// Copies from the current offsets up to |limit| bytes (or to the end of the
// source when |limit| is negative) with read and write.
bool Cancelled(const CopyCache& cache) { return cache.cancel && cache.cancel->load(std::memory_order_relaxed); }

// Lets the caller's waiting work run between two chunks.
void BetweenChunks(const CopyCache& cache) {
  if (cache.betweenChunks) cache.betweenChunks(cache.betweenChunksContext);
}

int CopyByReadWrite(int src, int dst, long long limit, const CopyCache& cache) {
  constexpr std::size_t kBuffer = 256 * 1024;
  thread_local std::vector<char> buffer(kBuffer);
  while (limit != 0) {
    if (Cancelled(cache)) return ECANCELED;
    std::size_t want = limit < 0 || static_cast<unsigned long long>(limit) > kBuffer
                           ? kBuffer
                           : static_cast<std::size_t>(limit);
    ssize_t n = ::read(src, buffer.data(), want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    if (int err = WriteAll(dst, buffer.data(), static_cast<std::size_t>(n))) return err;
    if (limit > 0) limit -= n;
    BetweenChunks(cache);
  }
  return 0;
}

// Copies from the current offsets with copy_file_range, falling back to
// read/write where the kernel or file system refuses. |limit| as above.
// |crossed|, when given, is set when the kernel refused to copy across file
// systems.
int CopyRange(int src, int dst, long long limit, CopyCache& cache, bool* crossed = nullptr) {
  // Small enough to stop a large copy promptly; smaller still when a window
  // waits between chunks.
  const long long chunk = cache.betweenChunks ? 8LL << 20 : 64LL << 20;
  while (!cache.rangeRefused && limit != 0) {
    if (Cancelled(cache)) return ECANCELED;
    std::size_t want = limit < 0 || limit > chunk ? static_cast<std::size_t>(chunk) : static_cast<std::size_t>(limit);
    ssize_t n = ::copy_file_range(src, nullptr, dst, nullptr, want, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (IsFallbackError(errno)) {
        // EXDEV and friends depend on the pair of file systems; fall back for
        // this file and remember only a general refusal.
        if (errno == ENOSYS || errno == EOPNOTSUPP) cache.rangeRefused = true;
        if (errno == EXDEV && crossed) *crossed = true;
        return CopyByReadWrite(src, dst, limit, cache);
      }
      return errno;
    }
    if (n == 0) return 0;
    if (limit > 0) limit -= n;
    BetweenChunks(cache);
  }
  return limit == 0 ? 0 : CopyByReadWrite(src, dst, limit, cache);
}

// Copies a file whose blocks cover less than its size run by run, leaving the
// holes unwritten, then sets the length.
int CopySparse(int src, int dst, off_t size, CopyCache& cache) {
  off_t at = 0;
  while (at < size) {
    off_t data = ::lseek(src, at, SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) break;  // only a hole remains
      if (errno == EINVAL || errno == EOPNOTSUPP) {
        if (::lseek(src, at, SEEK_SET) < 0 || ::lseek(dst, at, SEEK_SET) < 0) return errno;
        return CopyRange(src, dst, -1, cache);
      }
      return errno;
    }
    off_t hole = ::lseek(src, data, SEEK_HOLE);
    if (hole < 0) return errno;
    if (::lseek(src, data, SEEK_SET) < 0 || ::lseek(dst, data, SEEK_SET) < 0) return errno;
    if (int err = CopyRange(src, dst, hole - data, cache)) return err;
    at = hole;
  }
  if (::ftruncate(dst, size) < 0) return errno;
  return 0;
}

int CopyData(int src, int dst, const struct stat& st, CopyCache& cache) {
  if (st.st_size == 0) return 0;
  bool samePair = st.st_dev == cache.cloneSrc;
  if (!(cache.cloneRefused && samePair)) {
    if (::ioctl(dst, FICLONE, src) == 0) return 0;
    if (!IsFallbackError(errno)) return errno;
    cache.cloneRefused = true;
    cache.cloneSrc = st.st_dev;
  }
  bool sparse = static_cast<long long>(st.st_blocks) * 512 < static_cast<long long>(st.st_size);
  if (sparse) return CopySparse(src, dst, st.st_size, cache);
  // The size is known: no call only to find the end (a file that grows or
  // shrinks meanwhile is caught by the check after the copy).
  if (cache.rangeCrossRefused && static_cast<std::uint64_t>(st.st_dev) == cache.rangeCrossSrc) {
    return CopyByReadWrite(src, dst, st.st_size, cache);
  }
  bool crossed = false;
  const int err = CopyRange(src, dst, st.st_size, cache, &crossed);
  if (crossed) {
    cache.rangeCrossRefused = true;
    cache.rangeCrossSrc = static_cast<std::uint64_t>(st.st_dev);
  }
  return err;
}

bool IgnorableXattrError(int err) {
  return err == ENOTSUP || err == EOPNOTSUPP || err == EPERM || err == EACCES || err == ENODATA ||
         err == E2BIG || err == ERANGE || err == ENOSYS;
}

// Owner and mode bits that the destination cannot hold: file systems without
// owners or Unix modes (FAT, exFAT, some FUSE file systems) refuse them.
bool CannotHold(int err) { return err == EPERM || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP; }

int CopyXattrs(int src, int dst) {
  char small[1024];
  std::vector<char> big;
  char* names = small;
  ssize_t len = ::flistxattr(src, small, sizeof small);
  if (len < 0 && errno == ERANGE) {
    len = ::flistxattr(src, nullptr, 0);
    if (len > 0) {
      big.resize(static_cast<std::size_t>(len));
      names = big.data();
      len = ::flistxattr(src, names, big.size());
    }
  }
  if (len <= 0) return 0;  // none, or the source file system keeps none
  std::vector<char> value;
  for (ssize_t at = 0; at < len;) {
    const char* name = names + at;
    at += static_cast<ssize_t>(std::strlen(name)) + 1;
    if (std::strcmp(name, kTempMark) == 0) continue;  // the copy carries its own mark
    ssize_t size = ::fgetxattr(src, name, nullptr, 0);
    if (size < 0) continue;
    value.resize(static_cast<std::size_t>(size) + 1);
    size = ::fgetxattr(src, name, value.data(), value.size());
    if (size < 0) continue;
    if (::fsetxattr(dst, name, value.data(), static_cast<std::size_t>(size), 0) < 0 &&
        !IgnorableXattrError(errno)) {
      return errno;
    }
  }
  return 0;
}

// Everything after the data: owner, permission bits, attributes, times.
// |now| is what the new file has; only what differs is set. Only the
// last-write time decides success among them.
int CopyMetadata(int src, int dst, const struct stat& st, const struct stat& now, bool inheritsAcl,
                 const CopyCache& cache) {
  if (cache.isRoot && (now.st_uid != st.st_uid || now.st_gid != st.st_gid)) {
    if (::fchown(dst, st.st_uid, st.st_gid) < 0 && !CannotHold(errno)) return errno;
  }
  // An access ACL the new file took from its folder's default ACL could
  // grant more than the source's mode: it goes (the source's own ACL, if
  // any, comes back with the attributes below).
  if (inheritsAcl) (void)::fremovexattr(dst, "system.posix_acl_access");
  // fchown clears set-user-ID and set-group-ID bits: set the mode after it.
  if ((now.st_mode & 07777) != (st.st_mode & 07777) || (cache.isRoot && (st.st_mode & 06000))) {
    if (::fchmod(dst, st.st_mode & 07777) < 0 && !CannotHold(errno)) return errno;
  }
  if (int err = CopyXattrs(src, dst)) return err;
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (::futimens(dst, times) < 0) return errno;
  return 0;
}

bool SameContentState(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

struct stat StatOf(const FileAttributes& a) {
  struct stat st{};
  st.st_dev = a.device;
  st.st_ino = a.inode;
  st.st_mode = a.mode;
  st.st_uid = a.owner;
  st.st_gid = a.group;
  st.st_size = static_cast<off_t>(a.size);
  st.st_blocks = static_cast<blkcnt_t>(a.blocks);
  st.st_atim = timespec{static_cast<time_t>(a.lastAccess.sec), static_cast<long>(a.lastAccess.nsec)};
  st.st_mtim = timespec{static_cast<time_t>(a.lastWrite.sec), static_cast<long>(a.lastWrite.nsec)};
  return st;
}

}  // namespace

int ReadAttributesAt(DirRef dir, const char* name, FileAttributes& out) {
  const int dirFd = dir.Native();
  struct statx sx{};
  unsigned mask = STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_INO | STATX_SIZE | STATX_BLOCKS |
                  STATX_ATIME | STATX_MTIME | STATX_BTIME;
  if (::statx(dirFd, name, 0, mask, &sx) < 0) return errno;
  out.size = sx.stx_size;
  out.blocks = sx.stx_blocks;
  out.lastAccess = FromStatx(sx.stx_atime);
  out.lastWrite = FromStatx(sx.stx_mtime);
  out.hasCreation = (sx.stx_mask & STATX_BTIME) != 0;
  out.creation = out.hasCreation ? FromStatx(sx.stx_btime) : Timespec{};
  out.mode = sx.stx_mode;
  out.owner = sx.stx_uid;
  out.group = sx.stx_gid;
  out.isDirectory = S_ISDIR(sx.stx_mode);
  out.isRegular = S_ISREG(sx.stx_mode);
  out.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  out.inode = sx.stx_ino;
  return 0;
}

int ReadAttributesOfPath(const std::string& path, FileAttributes& out) {
  return ReadAttributesAt(DirRef(AT_FDCWD), path.c_str(), out);
}

int ProbeEntryAt(DirRef dir, const char* name, EntryProbe& out) {
  const int dirFd = dir.Native();
  out = EntryProbe{};
  struct stat st{};
  if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) < 0) return errno == ENOENT ? 0 : errno;
  out.exists = true;
  out.isDirectory = S_ISDIR(st.st_mode);
  out.isRegular = S_ISREG(st.st_mode);
  out.isLink = S_ISLNK(st.st_mode);
  out.identity = FileIdentity{st.st_dev, st.st_ino};
  if (out.isRegular && (st.st_mode & 0222) != 0222) {
    // The administrator may write anything: a file no one may write (the
    // read-only attribute's counterpart) is as read-only for it as for
    // its owner.
    out.writable = ::geteuid() == 0 ? (st.st_mode & 0222) != 0
                                    : ::faccessat(dirFd, name, W_OK, AT_EACCESS) == 0 || errno != EACCES;
  }
  return 0;
}

namespace {

int OpenDirFdAt(int dirFd, const char* name) {
  int fd = OpenNoAtime(dirFd, name, O_RDONLY | O_DIRECTORY);
  return fd < 0 ? -errno : fd;
}

int OpenDirFdPath(const std::string& path) {
  if (path.empty()) return -ENOENT;
  int fd = OpenDirFdAt(AT_FDCWD, path.c_str());
  if (fd != -ENAMETOOLONG) return fd;
  // Too long for one call: walk it one component at a time.
  UniqueFd at(::open(path[0] == '/' ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!at.Valid()) return -errno;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    start = slash == std::string::npos ? path.size() : slash + 1;
    if (part.empty()) continue;
    int next = OpenDirFdAt(at.Get(), part.c_str());
    if (next < 0) return next;
    at.Reset(next);
  }
  return at.Release();
}

}  // namespace

DirHandle DirHandle::FromResult(int fdOrError) {
  DirHandle handle;
  if (fdOrError >= 0) handle.fd_.Reset(fdOrError);
  else handle.error_ = -fdOrError;
  return handle;
}

DirHandle DirHandle::Duplicate() const {
  if (!Valid()) return FromResult(-EBADF);
  const int copy = ::fcntl(fd_.Get(), F_DUPFD_CLOEXEC, 0);
  return FromResult(copy < 0 ? -errno : copy);
}

DirHandle OpenDirAt(DirRef dir, const char* name) { return DirHandle::FromResult(OpenDirFdAt(dir.Native(), name)); }

// A descriptor used by two threads at once has its open file's count of
// users changed by both on every call: a new open file of its own.
DirHandle ReopenDirForThread(DirRef dir) { return DirHandle::FromResult(OpenDirFdAt(dir.Native(), ".")); }

DirHandle OpenDirPath(const std::string& path) { return DirHandle::FromResult(OpenDirFdPath(path)); }

int ReadIdentity(DirRef dir, FileIdentity& out) {
  struct stat st{};
  if (::fstat(dir.Native(), &st) < 0) return errno;
  out = FileIdentity{st.st_dev, st.st_ino};
  return 0;
}

int ProbePath(const std::string& path, bool followLinks, PathKind& out) {
  out = PathKind::kNothing;
  struct stat st{};
  if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
  }
  out = S_ISDIR(st.st_mode) ? PathKind::kFolder : PathKind::kOther;
  return 0;
}

int MakeOneFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  const int reason = errno;
  return reason == EEXIST && IsExistingFolder(path) ? 0 : reason;
}

int RemoveEmptyFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0 ? 0 : errno; }

bool IsExistingFolder(const std::string& path) {
  if (path.empty()) return false;
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (errno != ENAMETOOLONG) return false;
  return OpenDirPath(path).Valid();
}

DirHandle MakeAndOpenDestinationDirAt(DirRef dir, const char* name, bool& created) {
  const int dirFd = dir.Native();
  created = ::mkdirat(dirFd, name, 0700) == 0;
  if (!created && errno != EEXIST) return DirHandle::FromResult(-errno);
  int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return DirHandle::FromResult(errno == ELOOP ? -ENOTDIR : -errno);
  return DirHandle::FromResult(fd);
}

bool IsRemoteOrUserSpace(DirRef dir) {
  struct statfs sf{};
  if (::fstatfs(dir.Native(), &sf) < 0) return false;
  switch (static_cast<unsigned long>(sf.f_type)) {
    case FUSE_SUPER_MAGIC:
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case 0xFF534D42UL:  // cifs
    case 0xFE534D42UL:  // smb2
    case 0x00C36400UL:  // ceph
    case AFS_SUPER_MAGIC:
    case V9FS_MAGIC:
    case CODA_SUPER_MAGIC: return true;
    default: return false;
  }
}

bool IdentitiesAreStable(DirRef dir) {
  struct statfs sf{};
  if (::fstatfs(dir.Native(), &sf) < 0) return true;
  return sf.f_type != FUSE_SUPER_MAGIC;
}

namespace {

// The start of process |pid| (clock ticks after boot, field 22 of its
// stat line), or 0 when there is no such process.
unsigned long long ProcessStart(long pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char line[1024];
  const ssize_t n = ::read(fd, line, sizeof line - 1);
  ::close(fd);
  if (n <= 0) return 0;
  line[n] = 0;
  // The command name in parentheses may hold spaces: fields count from its end.
  const char* at = std::strrchr(line, ')');
  if (!at) return 0;
  for (int field = 2; field < 22 && at; ++field) at = std::strchr(at + 1, ' ');
  return at ? std::strtoull(at + 1, nullptr, 10) : 0;
}

std::string BootId() {
  char id[64] = {};
  const int fd = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "-";
  const ssize_t n = ::read(fd, id, sizeof id - 1);
  ::close(fd);
  std::string text(id, n > 0 ? static_cast<std::size_t>(n) : 0);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text.empty() ? "-" : text;
}

const std::string& CurrentBoot() {
  static const std::string boot = BootId();
  return boot;
}

// The mark of process |pid|'s temporary files.
std::string TempMarkOf(long pid) {
  return CurrentBoot() + ' ' + std::to_string(pid) + ' ' + std::to_string(ProcessStart(pid));
}

// True when |name| in |dirFd| is a regular file that carries the mark of a
// run of process |pid| that is gone: another boot's, or a process of that
// number that is not running or started at another time.
bool MarkedByGoneRun(int dirFd, const char* name, long pid) {
  struct stat st{};
  if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
  char path[64 + 256];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d/%s", dirFd, name);
  char value[160];
  const ssize_t n = ::lgetxattr(path, kTempMark, value, sizeof value - 1);
  if (n <= 0) return false;
  value[n] = 0;
  char boot[64];
  long markedPid = 0;
  unsigned long long start = 0;
  if (std::sscanf(value, "%63s %ld %llu", boot, &markedPid, &start) != 3 || markedPid != pid) return false;
  if (boot != CurrentBoot()) return true;
  const unsigned long long running = ProcessStart(pid);
  return running == 0 || running != start;
}

}  // namespace

int SweepFolder(DirRef dir, std::vector<std::string>* names) {
  const int dirFd = dir.Native();
  int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  DirReader reader(DirHandle::FromResult(fd));
  if (!reader.Ok()) return errno;
  const long self = static_cast<long>(::getpid());
  DirReader::Entry entry{};
  while (reader.Next(entry)) {
    if (entry.name[0] == '.' && (entry.name[1] == 0 || (entry.name[1] == '.' && entry.name[2] == 0))) continue;
    long pid = TempNameProcess(entry.name);
    if (pid > 0 && pid != self && entry.type != DirReader::Type::kDirectory &&
        MarkedByGoneRun(dirFd, entry.name, pid) && ::unlinkat(dirFd, entry.name, 0) == 0) {
      continue;
    }
    if (names) names->emplace_back(entry.name);
  }
  return reader.Error();
}

void SetFolderOwnerAndMode(DirRef dir, std::uint32_t mode, std::uint32_t owner, std::uint32_t group, bool asRoot) {
  if (asRoot) (void)::fchown(dir.Native(), owner, group);
  (void)::fchmod(dir.Native(), mode & 07777);
}

int FlushFileSystem(DirRef dir) { return ::syncfs(dir.Native()) < 0 ? errno : 0; }

bool RunningAsAdministrator() { return ::geteuid() == 0; }

DirReader::DirReader(DirHandle dir) : dir_(std::move(dir)) {}

DirReader::~DirReader() = default;

bool DirReader::Next(Entry& entry) {
  if (!dir_.Valid()) return false;
  if (at_ >= end_) {
    if (ended_) return false;
    constexpr std::size_t kBatch = 32 * 1024;
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kBatch);
    ssize_t n;
    do {
      n = ::getdents64(dir_.Native(), buffer_.get(), kBatch);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      error_ = n < 0 ? errno : 0;
      buffer_.reset();
      at_ = end_ = 0;
      ended_ = true;
      return false;
    }
    at_ = 0;
    end_ = static_cast<std::size_t>(n);
  }
  const auto* d = reinterpret_cast<const struct dirent64*>(buffer_.get() + at_);
  at_ += d->d_reclen;
  entry.name = d->d_name;
  switch (d->d_type) {
    case DT_REG: entry.type = Type::kFile; break;
    case DT_DIR: entry.type = Type::kDirectory; break;
    case DT_LNK: entry.type = Type::kLink; break;
    case DT_UNKNOWN: entry.type = Type::kUnknown; break;
    default: entry.type = Type::kOther; break;
  }
  return true;
}

namespace {
// Renames |from| to |to| in |dir| only when nothing stands under |to|.
int RenameNoReplace(int dir, const char* from, const char* to, CopyCache& cache) {
  if (!cache.noReplaceRefused) {
    if (::renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    cache.noReplaceRefused = true;
  }
  struct stat st{};
  if (::fstatat(dir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::renameat(dir, from, dir, to) == 0 ? 0 : errno;
}

// Gives the unnamed file |fd| the name |to| in |dir|.
int LinkUnnamed(int fd, int dir, const char* to, const CopyCache& cache) {
  if (cache.isRoot && ::linkat(fd, "", dir, to, AT_EMPTY_PATH) == 0) return 0;
  if (cache.isRoot && errno != ENOENT && errno != EPERM) return errno;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  return ::linkat(AT_FDCWD, path, dir, to, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}
}  // namespace

namespace {
// The process's file mode creation mask, read without changing it (umask(2)
// would change it for every thread meanwhile); -1 when it cannot be read.
int CreationMask() {
  static const int mask = [] {
    std::FILE* f = std::fopen("/proc/self/status", "re");
    if (!f) return -1;
    char line[256];
    int value = -1;
    while (std::fgets(line, sizeof line, f)) {
      unsigned bits = 0;
      if (std::sscanf(line, "Umask: %o", &bits) == 1) {
        value = static_cast<int>(bits & 0777);
        break;
      }
    }
    std::fclose(f);
    return value;
  }();
  return mask;
}

std::atomic<unsigned> tempCounter{0};
}  // namespace

int ReadFolderInfo(DirRef dir, FolderInfo& out) {
  struct statx st{};
  if (::statx(dir.Native(), "", AT_EMPTY_PATH, STATX_BASIC_STATS, &st) < 0) return errno;
  out.identity = FileIdentity{makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino};
  out.owner = st.stx_uid;
  out.mode = st.stx_mode;
  out.newFileGroup = (st.stx_mode & S_ISGID) ? st.stx_gid : ::getegid();
  out.mountRoot = (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (st.stx_attributes & STATX_ATTR_MOUNT_ROOT);
  const ssize_t acl = ::fgetxattr(dir.Native(), "system.posix_acl_default", nullptr, 0);
  out.defaultAcl = acl >= 0 || (errno != ENODATA && errno != ENOTSUP && errno != EOPNOTSUPP);
  return 0;
}

void RestoreOwnerRights(DirRef dir, const FolderInfo& info) {
  if (::geteuid() == 0 || info.owner != ::geteuid() || (info.mode & S_IRWXU) == S_IRWXU) return;
  (void)::fchmod(dir.Native(), (info.mode & 07777) | S_IRWXU);
}

// A copy's read-back put off (StageTarget::readBackLater): its source, open
// as it was copied, and a named copy open for reading (an unnamed one is
// read through its own descriptor).
struct ReadBackState {
  UniqueFd source, copy;
  struct stat copied{};  // the source as it was copied
  std::int64_t step = 1;
  bool started = false;  // StartReadBack: on the device, dropped from the cache, being read in
};

void ReadBackStateDelete::operator()(ReadBackState* state) const noexcept { delete state; }

StagedCopy& StagedCopy::operator=(StagedCopy&& other) noexcept {
  if (this != &other) {
    Discard();
    readBack_ = std::move(other.readBack_);
    file_ = std::move(other.file_);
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

void StagedCopy::Discard() {
  readBack_.reset();
  file_.Reset();
  if (!temp_.empty() && dir_ >= 0) ::unlinkat(dir_, temp_.c_str(), 0);
  temp_.clear();
  dir_ = -1;
}

namespace {

// Reads the finished copy |dst| back from the device and compares it with
// |src| as |st| describes it: last-write time (to |step|), size, content.
// Both files' pages are dropped from the cache afterwards, and the copy's
// before it is read (written to the device first), so what is compared is
// what the device holds. Returns 0, EILSEQ for a difference, or an errno
// value.
// |dropped|: StartReadBack has done the first part already.
int ReadBack(int src, int dst, const struct stat& st, std::int64_t step, const CopyCache& cache,
             bool dropped = false) {
  if (!dropped) {
    if (::fdatasync(dst) < 0 && errno != EINVAL && errno != EROFS) return errno;
    (void)::posix_fadvise(dst, 0, 0, POSIX_FADV_DONTNEED);
  }
  struct stat now{};
  if (::fstat(dst, &now) < 0) return errno;
  const Timespec want{st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec)};
  const Timespec have{now.st_mtim.tv_sec, static_cast<std::uint32_t>(now.st_mtim.tv_nsec)};
  if (now.st_size != st.st_size || !SameStoredTime(want, have, step)) return EILSEQ;
  // A copy read back on its own is read past the cache where its file
  // system allows (O_DIRECT): from the device, in large requests, and no
  // page the cache kept (dropping is only advice) can stand in for it.
  // Elsewhere, and for the group's small copies (read in together), it is
  // read through the cache once its pages are dropped.
  constexpr std::size_t kBuffer = 256 * 1024, kDirectBuffer = 4 << 20, kAlign = 4096;
  const int flags = dropped ? -1 : ::fcntl(dst, F_GETFL);
  bool direct = flags >= 0 && ::fcntl(dst, F_SETFL, flags | O_DIRECT) == 0;
  const auto throughTheCache = [&] {
    if (direct) (void)::fcntl(dst, F_SETFL, flags);
    direct = false;
  };
  const std::size_t chunk = direct ? kDirectBuffer : kBuffer;
  thread_local std::vector<char> theirs;
  thread_local std::unique_ptr<char, decltype(&std::free)> mine(nullptr, &std::free);
  thread_local std::size_t mineSize = 0;
  if (mineSize < chunk) {
    mine.reset(static_cast<char*>(std::aligned_alloc(kAlign, chunk)));
    mineSize = mine ? chunk : 0;
  }
  if (theirs.size() < chunk) theirs.resize(chunk);
  int err = mine ? 0 : ENOMEM;
  for (off_t at = 0; at < st.st_size && !err;) {
    if (Cancelled(cache)) {
      err = ECANCELED;
      break;
    }
    const std::size_t want = static_cast<std::size_t>(std::min<off_t>(st.st_size - at, static_cast<off_t>(chunk)));
    ssize_t a = ::pread(src, theirs.data(), want, at);
    // (A direct read asks for whole blocks; at the end it returns less.)
    const std::size_t ask = direct ? (static_cast<std::size_t>(a > 0 ? a : 0) + kAlign - 1) / kAlign * kAlign
                                   : static_cast<std::size_t>(a > 0 ? a : 0);
    ssize_t b = a > 0 ? ::pread(dst, mine.get(), ask, at) : 0;
    if (b < 0 && direct && errno == EINVAL) {
      throughTheCache();  // blocks larger than we align to
      continue;
    }
    if (a < 0 || b < 0) {
      if (errno == EINTR) continue;
      err = errno;
    } else if (a == 0 || b != a || std::memcmp(mine.get(), theirs.data(), static_cast<std::size_t>(a)) != 0) {
      err = EILSEQ;  // shorter than it says, or different
    } else {
      at += a;
      if (at % static_cast<off_t>(kAlign) != 0) throughTheCache();  // a short read of the source
      BetweenChunks(cache);
    }
  }
  throughTheCache();  // the descriptor as it was
  (void)::posix_fadvise(dst, 0, 0, POSIX_FADV_DONTNEED);
  (void)::posix_fadvise(src, 0, 0, POSIX_FADV_DONTNEED);
  return err;
}

}  // namespace

int CompareWithSource(DirRef srcDir, const char* srcName, DirRef dstDir, const char* dstName, std::int64_t step,
                      const CopyCache& cache) {
  UniqueFd src(OpenNoAtime(srcDir.Native(), srcName, O_RDONLY | O_NONBLOCK));
  if (!src.Valid()) return errno;
  UniqueFd dst(::openat(dstDir.Native(), dstName, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (!dst.Valid()) return errno;
  struct stat st{}, mine{};
  if (::fstat(src.Get(), &st) < 0 || ::fstat(dst.Get(), &mine) < 0) return errno;
  if (!S_ISREG(st.st_mode) || !S_ISREG(mine.st_mode)) return EINVAL;
  return ReadBack(src.Get(), dst.Get(), st, step, cache);
}

int StageCopy(DirRef srcDirRef, const char* srcName, const StageTarget& target, const FileAttributes* known,
              CopyCache& cache, StagedCopy& out) {
  const int srcDir = srcDirRef.Native();
  out.Discard();
  UniqueFd src(OpenNoAtime(srcDir, srcName, O_RDONLY | O_NONBLOCK));
  if (!src.Valid()) return errno;
  struct stat st{};
  if (known) st = StatOf(*known);
  else if (::fstat(src.Get(), &st) < 0) return errno;
  if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;  // no FIFOs or devices

  // Every copy is written where no one sees it and takes its real name only
  // when complete: a new file as an unnamed file of the folder (O_TMPFILE,
  // nothing is left behind if the process dies), otherwise under a
  // temporary name that is renamed. It is made with no more than the
  // source's owner bits (the umask may take some away): the group's and
  // others' bits come only after the owner and group are the source's.
  // Where the new file has the source's owner and group from the start (a
  // user's own files, the usual case) it is made with the source's bits at
  // once, and is changed afterwards only where the umask took some away.
  // (Not in a folder with a default ACL, which the new file's bits meet.)
  if (cache.owner < 0) cache.owner = ::geteuid();
  const bool ownedAsSource = st.st_uid == static_cast<uid_t>(cache.owner) && target.newFileGroup >= 0 &&
                             st.st_gid == static_cast<gid_t>(target.newFileGroup) && !target.inheritsAcl;
  const mode_t made = st.st_mode & (ownedAsSource ? 0777 : 0700);
  const int dstDir = target.dir.Native();
  const int access = target.verify ? O_RDWR : O_WRONLY;  // a copy to verify is read back
  char tempName[64] = {};
  UniqueFd dst;
  if (target.unnamed && !cache.unnamedRefused) {
    dst.Reset(::openat(dstDir, ".", O_TMPFILE | access | O_CLOEXEC, made));
    if (!dst.Valid()) {
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return errno;
      cache.unnamedRefused = true;
    }
  }
  if (cache.pid == 0) cache.pid = static_cast<long>(::getpid());
  const long pid = cache.pid;
  for (int attempt = 0; attempt < 100 && !dst.Valid(); ++attempt) {
    std::snprintf(tempName, sizeof tempName, "%.*s%ld~%u%.*s", static_cast<int>(kTempPrefix.size()),
                  kTempPrefix.data(), pid, ++tempCounter, static_cast<int>(kTempSuffix.size()),
                  kTempSuffix.data());
    dst.Reset(::openat(dstDir, tempName, access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, made));
    if (!dst.Valid() && errno != EEXIST) return errno;
  }
  if (!dst.Valid()) return EEXIST;
  const bool unnamed = tempName[0] == 0;
  // From here on, a failure removes what was made.
  out.dir_ = dstDir;
  if (!unnamed) out.temp_ = tempName;
  // A named temporary file is marked as this run's, so that a later run may
  // sweep it if this one is killed (the name alone proves nothing).
  bool marked = false;
  if (!unnamed && !cache.markRefused) {
    if (cache.tempMark.empty()) cache.tempMark = TempMarkOf(pid);
    const std::string& mark = cache.tempMark;
    marked = ::fsetxattr(dst.Get(), kTempMark, mark.data(), mark.size(), 0) == 0;
    if (!marked && (errno == ENOTSUP || errno == EOPNOTSUPP || errno == ENOSYS)) cache.markRefused = true;
  }

  int err = 0;
  // A source that changes while it is copied (a growing log) is copied once
  // more from its new state; a second change fails the copy.
  for (int pass = 0;; ++pass) {
    err = CopyData(src.Get(), dst.Get(), st, cache);
    if (err) break;
    struct stat after{};
    if (::fstat(src.Get(), &after) < 0) {
      err = errno;
      break;
    }
    if (!S_ISREG(after.st_mode)) {
      err = EINVAL;  // what was opened is not the file the walk saw
      break;
    }
    if (SameContentState(st, after)) break;
    if (pass == 1) {
      err = EBUSY;
      break;
    }
    st = after;
    if (::ftruncate(dst.Get(), 0) < 0 || ::lseek(dst.Get(), 0, SEEK_SET) < 0 || ::lseek(src.Get(), 0, SEEK_SET) < 0) {
      err = errno;
      break;
    }
  }
  // What the new file is: asked where its identity is wanted or what it
  // was made with cannot be told, else known from how it was made.
  struct stat mine{};
  const int mask = CreationMask();
  if (!err && (target.wantIdentity || mask < 0 || target.newFileGroup < 0)) {
    if (::fstat(dst.Get(), &mine) < 0) err = errno;
  } else {
    mine.st_uid = static_cast<uid_t>(cache.owner);
    mine.st_gid = static_cast<gid_t>(target.newFileGroup);
    mine.st_mode = S_IFREG | (made & ~static_cast<mode_t>(mask));
  }
  if (!err) err = CopyMetadata(src.Get(), dst.Get(), st, mine, target.inheritsAcl, cache);
  if (!err && TamberloTestBeforeReadBack) TamberloTestBeforeReadBack(dst.Get());
  if (!err && target.verify && target.readBackLater) {
    auto state = std::unique_ptr<ReadBackState, ReadBackStateDelete>(new ReadBackState);
    state->source = std::move(src);
    state->copied = st;
    state->step = target.timeStep;
    out.readBack_ = std::move(state);
  } else if (!err && target.verify) {
    err = ReadBack(src.Get(), dst.Get(), st, target.timeStep, cache);
  }
  // The mark stays while the finished copy waits for its turn to take its
  // name (a killed run leaves it provably ours); TakeName removes it.
  out.marked_ = marked;
  if (!err) out.identity = FileIdentity{mine.st_dev, mine.st_ino};
  out.lastAccess_ = Timespec{st.st_atim.tv_sec, static_cast<std::uint32_t>(st.st_atim.tv_nsec)};
  out.lastWrite_ = Timespec{st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec)};
  if (unnamed) {
    out.file_ = std::move(dst);  // linked in under its name only when it takes it
  } else if (!err && out.readBack_) {
    out.readBack_->copy = std::move(dst);  // closed after its read-back
  } else {
    int fd = dst.Release();
    if (::close(fd) < 0 && !err) err = errno;
  }
  if (err) out.Discard();
  return err;
}

int StartReadBack(StagedCopy& copy, bool flushed) {
  if (!copy.readBack_ || copy.readBack_->started) return 0;
  ReadBackState& state = *copy.readBack_;
  const int dst = copy.file_.Valid() ? copy.file_.Get() : state.copy.Get();
  if (dst < 0) return EBADF;
  // (After syncfs an fdatasync finds nothing to write, yet ext4 still
  // flushes the device's cache for it: a round trip per file.)
  if (!flushed && ::fdatasync(dst) < 0 && errno != EINVAL && errno != EROFS) return errno;
  (void)::posix_fadvise(dst, 0, 0, POSIX_FADV_DONTNEED);
  (void)::posix_fadvise(dst, 0, 0, POSIX_FADV_WILLNEED);  // read in from the device, without waiting
  state.started = true;
  return 0;
}

int ReadBackStaged(StagedCopy& copy, const CopyCache& cache) {
  if (!copy.readBack_) return 0;
  ReadBackState& state = *copy.readBack_;
  const int dst = copy.file_.Valid() ? copy.file_.Get() : state.copy.Get();
  int err = dst < 0 ? EBADF : ReadBack(state.source.Get(), dst, state.copied, state.step, cache, state.started);
  // A named copy is closed only now: its close may report a late write
  // error.
  if (state.copy.Valid() && ::close(state.copy.Release()) < 0 && !err) err = errno;
  copy.readBack_.reset();
  if (err) copy.Discard();
  return err;
}

int TakeName(StagedCopy& copy, const char* dstName, bool replace, CopyCache& cache) {
  const int dir = copy.dir_;
  if (dir < 0) return EBADF;
  // A copy whose read-back is still due is read back first: nothing takes
  // its name unverified (one found different is removed).
  if (int err = ReadBackStaged(copy, cache)) return err;
  int err = 0;
  if (copy.file_.Valid()) {
    if (replace) return EEXIST;  // an unnamed file can only take a free name
    // Linked in under its name only now; EEXIST when something stands there.
    if (int linked = LinkUnnamed(copy.file_.Get(), dir, dstName, cache)) return linked;
    int fd = copy.file_.Release();
    copy.dir_ = -1;
    if (::close(fd) < 0) err = errno;  // the name, once linked, holds a complete file
    return err;
  }
  if (copy.marked_) {
    // The mark goes just before the file takes its real name.
    char path[64 + 256];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d/%s", dir, copy.temp_.c_str());
    if (::lremovexattr(path, kTempMark) != 0 && errno != ENODATA) return errno;
    copy.marked_ = false;
  }
  if (!replace) err = RenameNoReplace(dir, copy.temp_.c_str(), dstName, cache);
  else if (::renameat(dir, copy.temp_.c_str(), dir, dstName) < 0) err = errno;
  if (err) return err;
  copy.temp_.clear();
  copy.dir_ = -1;
  if (cache.stampAfterRename) {
    struct timespec times[2] = {{static_cast<time_t>(copy.lastAccess_.sec), static_cast<long>(copy.lastAccess_.nsec)},
                                {static_cast<time_t>(copy.lastWrite_.sec), static_cast<long>(copy.lastWrite_.nsec)}};
    if (::utimensat(dir, dstName, times, AT_SYMLINK_NOFOLLOW) < 0) return errno;
  }
  return 0;
}

namespace {

constexpr std::int64_t kSecond = 1000000000;

// A fresh name of this program's temporary pattern for a probe file (a run
// killed meanwhile leaves one the next run sweeps).
void ProbeName(char (&name)[64]) {
  std::snprintf(name, sizeof name, "%.*s%ld~%u%.*s", static_cast<int>(kTempPrefix.size()), kTempPrefix.data(),
                static_cast<long>(::getpid()), ++tempCounter, static_cast<int>(kTempSuffix.size()), kTempSuffix.data());
}

// A new probe file in |dirFd|, named into |name|; not Valid when none could
// be made.
UniqueFd NewProbeFile(int dirFd, char (&name)[64]) {
  ProbeName(name);
  return UniqueFd(::openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
}

// The step of a file system that does not say what it is (one in user
// space: "fuseblk" names no format): a file of this program's temporary
// pattern is given a time with nanoseconds and read back. What comes back
// tells the step; a time not kept at all (or no file made) tells nothing,
// and times are then compared whole.
std::int64_t ProbedTimeStep(int dirFd) {
  char name[64];
  UniqueFd fd = NewProbeFile(dirFd, name);
  if (!fd.Valid()) return 1;
  const struct timespec set = {1700000001, 123456789};
  struct timespec times[2] = {set, set};
  struct stat st{};
  const bool ok = ::futimens(fd.Get(), times) == 0 && ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
  fd.Reset();
  ::unlinkat(dirFd, name, 0);
  if (!ok) return 1;
  const Timespec want{set.tv_sec, static_cast<std::uint32_t>(set.tv_nsec)};
  const Timespec have{st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec)};
  for (std::int64_t step : {std::int64_t{1}, std::int64_t{100}, std::int64_t{1000}, std::int64_t{1000000},
                            std::int64_t{10000000}, kSecond, 2 * kSecond}) {
    if (SameStoredTime(want, have, step)) return step;
  }
  return 1;
}

}  // namespace

bool KeepsTimesOverRename(DirRef dir) {
  char name[64], renamed[64];
  const int dirFd = dir.Native();
  UniqueFd fd = NewProbeFile(dirFd, name);
  if (!fd.Valid()) return false;
  ProbeName(renamed);
  const struct timespec set[2] = {{1700000003, 0}, {1700000001, 0}};
  struct stat before{}, after{};
  bool ok = ::futimens(fd.Get(), set) == 0 && ::fstat(fd.Get(), &before) == 0;
  fd.Reset();
  ok = ok && ::renameat(dirFd, name, dirFd, renamed) == 0;
  ok = ok && ::fstatat(dirFd, renamed, &after, AT_SYMLINK_NOFOLLOW) == 0;
  ::unlinkat(dirFd, ok ? renamed : name, 0);
  return ok && before.st_mtim.tv_sec == after.st_mtim.tv_sec && before.st_mtim.tv_nsec == after.st_mtim.tv_nsec &&
         before.st_atim.tv_sec == after.st_atim.tv_sec && before.st_atim.tv_nsec == after.st_atim.tv_nsec;
}

std::int64_t TimeStepOf(DirRef dir) {
  struct statfs sf{};
  if (::fstatfs(dir.Native(), &sf) < 0) return 1;
  switch (static_cast<unsigned long>(sf.f_type)) {
    case MSDOS_SUPER_MAGIC: return 2 * kSecond;
    case 0x2011BAB0UL: return 10000000;  // exFAT
    case 0x5346544EUL: return 100;  // NTFS
    case FUSE_SUPER_MAGIC: return ProbedTimeStep(dir.Native());
    default: return 1;
  }
}

bool HoldsSameFile(DirRef dir, const char* name, const FileAttributes& source, std::int64_t step,
                   FileIdentity& identity) {
  struct statx sx{};
  if (::statx(dir.Native(), name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_INO, &sx) < 0) {
    return false;
  }
  if (!S_ISREG(sx.stx_mode) || sx.stx_size != source.size) return false;
  if (!SameStoredTime(source.lastWrite, FromStatx(sx.stx_mtime), step)) return false;
  identity = FileIdentity{makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino};
  return true;
}

int SetTimesOf(DirRef dir, const Timespec* lastAccess, const Timespec* lastWrite, const Timespec*) {
  const int fd = dir.Native();
  struct timespec times[2];
  times[0].tv_sec = lastAccess ? lastAccess->sec : 0;
  times[0].tv_nsec = lastAccess ? static_cast<long>(lastAccess->nsec) : UTIME_OMIT;
  times[1].tv_sec = lastWrite ? lastWrite->sec : 0;
  times[1].tv_nsec = lastWrite ? static_cast<long>(lastWrite->nsec) : UTIME_OMIT;
  return ::futimens(fd, times) < 0 ? errno : 0;
}

bool ReachableByOrdinaryPath(DirRef) { return true; }

void RaiseOpenFileLimit() {
  struct rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
    lim.rlim_cur = lim.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &lim);
  }
}

std::size_t OpenFileLimit() {
  struct rlimit lim {};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return 1024;
  return lim.rlim_cur == RLIM_INFINITY ? std::size_t{1} << 20 : static_cast<std::size_t>(lim.rlim_cur);
}

}  // namespace tamberlo::platform
