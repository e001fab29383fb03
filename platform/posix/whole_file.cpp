#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>

#include "platform/fs.h"

namespace tamberlo::platform {

namespace {

// Owns a descriptor.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(); }
  int Get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// A sticky folder others may write: /tmp, /dev/shm, a shared drop folder.
// Anyone can put a name there, and only its owner can take it away.
bool SharedSticky(const struct stat& folder) {
  return (folder.st_mode & S_ISVTX) && (folder.st_mode & (S_IWOTH | S_IWGRP));
}

// Things in such a folder that may be used: the caller's own, or root's.
bool Trusted(uid_t owner) { return owner == ::geteuid() || owner == 0; }

// The descriptor a name stands for ("/dev/stdout", "/dev/fd/3",
// "/proc/self/fd/63"), or -1. Such a name is the user's way of naming an
// open descriptor (a pipe of process substitution): it is taken as that
// descriptor, never looked up.
int NamedDescriptor(const std::string& path) {
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  std::string_view rest;
  for (std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (path.rfind(prefix, 0) == 0) rest = std::string_view(path).substr(prefix.size());
  }
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
  if (path.rfind(own, 0) == 0) rest = std::string_view(path).substr(own.size());
  int fd = -1;
  if (rest.empty() || rest.size() > 9) return -1;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), fd);
  return ec == std::errc() && end == rest.data() + rest.size() ? fd : -1;
}

std::deque<std::string> Steps(std::string_view path) {
  std::deque<std::string> steps;
  std::size_t at = 0;
  while (at < path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    if (end > at) steps.emplace_back(path.substr(at, end - at));
    at = end + 1;
  }
  return steps;
}

// Opens the folder that holds the last name of |path| (O_PATH), going
// step by step: a link on the way is followed (read and resolved here)
// unless it, or anything else on the way, stands in a sticky folder others
// may write and belongs to another user (EACCES). |name| receives the last
// name. Returns the folder or -errno.
int OpenHoldingFolder(const std::string& path, std::string& name) {
  if (path.empty()) return -ENOENT;
  std::deque<std::string> steps = Steps(path);
  if (steps.empty() || path.back() == '/') return -EISDIR;
  name = steps.back();
  steps.pop_back();
  if (name == "." || name == "..") return -EISDIR;
  Fd folder(::open(path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() < 0) return -errno;
  int links = 0;
  while (!steps.empty()) {
    const std::string step = std::move(steps.front());
    steps.pop_front();
    if (step == ".") continue;
    struct stat here{}, st{};
    if (::fstat(folder.Get(), &here) != 0 || ::fstatat(folder.Get(), step.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return -errno;
    }
    if (step != ".." && SharedSticky(here) && !Trusted(st.st_uid)) return -EACCES;
    if (S_ISLNK(st.st_mode)) {
      if (++links > 40) return -ELOOP;
      char target[4096];
      const ssize_t n = ::readlinkat(folder.Get(), step.c_str(), target, sizeof target);
      if (n < 0) return -errno;
      if (static_cast<std::size_t>(n) == sizeof target) return -ENAMETOOLONG;
      const std::string_view text(target, static_cast<std::size_t>(n));
      std::deque<std::string> more = Steps(text);
      steps.insert(steps.begin(), more.begin(), more.end());
      if (!text.empty() && text[0] == '/') folder.Reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (folder.Get() < 0) return -errno;
      continue;
    }
    if (!S_ISDIR(st.st_mode)) return -ENOTDIR;
    folder.Reset(::openat(folder.Get(), step.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.Get() < 0) return -errno;
  }
  return folder.Release();
}

// What stands at |name| in |folder|, by the rule: 0 and |st| (ENOENT when
// nothing does), or the errno value that refuses it.
int LookAt(int folder, const std::string& name, struct stat& st) {
  struct stat here{};
  if (::fstat(folder, &here) != 0) return errno;
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (SharedSticky(here) && !Trusted(st.st_uid)) return EACCES;
  if (S_ISLNK(st.st_mode)) return ELOOP;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (S_ISSOCK(st.st_mode)) return ENXIO;  // open() cannot reach one
  if (S_ISBLK(st.st_mode)) return EINVAL;  // a disk: never a list's place
  return 0;
}

// Creates a new file of a name no one has used, beside |name| in |folder|.
// O_EXCL makes a planted name or link fail the create instead of being
// written through; then another name is tried.
int CreateUniqueBeside(int folder, const std::string& name, unsigned mode, std::string& temp) {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp~%ld~%u~%08x", static_cast<long>(::getpid()), counter++,
                  static_cast<unsigned>(random()));
    temp = name + suffix;
    int fd = ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      static_cast<mode_t>(mode));
    if (fd >= 0 || errno != EEXIST) return fd < 0 ? -errno : fd;
  }
  return -EEXIST;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

int OutputFile::Open(const std::string& path, unsigned mode) {
  Discard();
  if (const int named = NamedDescriptor(path); named >= 0) {
    const int flags = ::fcntl(named, F_GETFL);
    if (flags < 0) return errno;
    if ((flags & O_ACCMODE) == O_RDONLY) return EBADF;
    fd_ = ::fcntl(named, F_DUPFD_CLOEXEC, 3);
    if (fd_ < 0) return errno;
    inPlace_ = true;
    return 0;
  }
  Fd folder(OpenHoldingFolder(path, name_));
  if (folder.Get() < 0) return -folder.Get();
  struct stat st{};
  const int found = LookAt(folder.Get(), name_, st);
  if (found != 0 && found != ENOENT) return found;
  existed_ = found == 0;
  if (existed_ && !S_ISREG(st.st_mode)) {
    // A device or a FIFO the user named: written in place. Opened without
    // waiting for a reader, then made to wait on writes as usual.
    Fd fd(::openat(folder.Get(), name_.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) return errno;
    struct stat opened{};
    if (::fstat(fd.Get(), &opened) != 0) return errno;
    if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) return EAGAIN;  // swapped meanwhile
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) < 0) return errno;
    fd_ = fd.Release();
    inPlace_ = true;
    return 0;
  }
  // A file of ours that was made more private than |mode| stays so.
  if (existed_ && st.st_uid == ::geteuid()) mode &= st.st_mode & 0777;
  const int fd = CreateUniqueBeside(folder.Get(), name_, mode, temp_);
  if (fd < 0) return -fd;
  fd_ = fd;
  dir_ = folder.Release();
  return 0;
}

int OutputFile::Write(std::string_view bytes) {
  if (fd_ < 0) return EBADF;
  return WriteAll(fd_, bytes.data(), bytes.size());
}

int OutputFile::Commit() {
  if (fd_ < 0) return EBADF;
  int err = 0;
  if (inPlace_) {
    if (::close(fd_) != 0) err = errno;
    fd_ = -1;
    inPlace_ = false;
    return err;
  }
  if (::fsync(fd_) != 0) err = errno;
  if (::close(fd_) != 0 && !err) err = errno;
  fd_ = -1;
  // Looked at again just before the rename, so that what was put there
  // meanwhile (a link, another user's file) is refused rather than replaced.
  struct stat st{};
  const int dir = static_cast<int>(dir_);
  if (!err) {
    const int found = LookAt(dir, name_, st);
    if (found == 0 && !S_ISREG(st.st_mode)) err = EEXIST;
    else if (found != 0 && found != ENOENT) err = found;
    else if (found == ENOENT && existed_) existed_ = false;
  }
  if (!err) {
    // A name that was free must still be: nothing that appeared there is replaced.
    if (!existed_ && ::renameat2(dir, temp_.c_str(), dir, name_.c_str(), RENAME_NOREPLACE) != 0) {
      err = errno;
      if (err == EINVAL || err == ENOSYS) {  // no such rename on this file system
        err = ::renameat(dir, temp_.c_str(), dir, name_.c_str()) != 0 ? errno : 0;
      }
    } else if (existed_ && ::renameat(dir, temp_.c_str(), dir, name_.c_str()) != 0) {
      err = errno;
    }
  }
  if (err) {
    Discard();
    return err;
  }
  temp_.clear();
  // The folder is flushed too, so that the rename survives a crash.
  const int flush = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (flush >= 0) {
    ::fsync(flush);
    ::close(flush);
  }
  Discard();
  return 0;
}

void OutputFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (dir_ >= 0) {
    if (!temp_.empty()) ::unlinkat(static_cast<int>(dir_), temp_.c_str(), 0);
    ::close(static_cast<int>(dir_));
  }
  dir_ = -1;
  temp_.clear();
  inPlace_ = false;
  existed_ = false;
}

int ReadWholeFile(const std::string& path, std::string& out, std::uint64_t maxBytes) {
  // Never through a link, and never a pipe or a device: in a folder others
  // can write, such a name could lead to another user's file, block the
  // read for ever or never end it.
  std::string name;
  Fd folder(OpenHoldingFolder(path, name));
  if (folder.Get() < 0) return -folder.Get();
  struct stat st{};
  if (int found = LookAt(folder.Get(), name, st)) return found;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  int fd = ::openat(folder.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return err;
  }
  out.clear();
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return EFBIG;
  }
  char buffer[65536];
  int err = 0;
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      break;
    }
    if (n == 0) break;
    if (out.size() + static_cast<std::size_t>(n) > maxBytes) {  // it grew while read
      out.clear();
      err = EFBIG;
      break;
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return err;
}

}  // namespace tamberlo::platform
