/*
 * Opens a folder as a descriptor only when it is a real directory, not a link, owned by the
 * effective user and closed to group and others, creating it with mode 0700 when asked. Failures
 * return a negative errno and set why to a readable reason; link, non-folder, owner and mode
 * rejections all return -EPERM. Lock files are opened relative to that descriptor, refused unless
 * they are regular files, and locked with non-blocking flock. PathThroughFolder builds a /proc
 * path through the descriptor, so lookups go through the checked folder, and falls back when that
 * path is not a folder.
 */
#include "platform/private_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tamberlo::platform {

namespace {

std::string Octal(mode_t mode) {
  char text[16];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace

int OpenPrivateFolder(const std::string& path, bool create, std::string& why) {
  why.clear();
  // EEXIST is not treated as an error, because an existing folder is still checked below for owner
  // and mode.
  if (create && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    const int err = errno;
    why = path + ": cannot create the folder: " + std::strerror(err);
    return -err;
  }
  // O_NOFOLLOW: a link standing at the folder's name is refused here, so
  // the descriptor checked below is the folder the name holds.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      why = path + " is a link, not a folder of this user";
      return -EPERM;
    }
    why = path + ": " + std::strerror(err);
    // ENOTDIR means the name holds something other than a folder, so it is reported as a
    // permission refusal.
    return err == ENOTDIR ? -EPERM : -err;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    why = path + ": " + std::strerror(err);
    return -err;
  }
  if (st.st_uid != ::geteuid()) {
    why = path + " belongs to user " + std::to_string(st.st_uid) + ", not to this user (" +
          std::to_string(::geteuid()) + ")";
  } else if ((st.st_mode & 077) != 0) {
    why = path + " can be reached by other users (mode " + Octal(st.st_mode) + ", not 0700)";
  }
  if (!why.empty()) {
    ::close(fd);
    return -EPERM;
  }
  return fd;
}

bool OwnerOf(const std::string& path, uid_t& owner) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return false;
  owner = st.st_uid;
  return true;
}

int OpenLockFileAt(int dirFd, const char* name) {
  const int fd = ::openat(dirFd, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return -errno;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -EINVAL;
  }
  return fd;
}

// Returns 0 on success or the plain errno, for example EWOULDBLOCK when another open file
// description holds the lock. Unlike the other functions here, the errno is not negated.
int TryLockExclusive(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno; }

void Unlock(int fd) { ::flock(fd, LOCK_UN); }

std::string PathThroughFolder(int dirFd, const std::string& name, const std::string& fallback) {
  const std::string folder = "/proc/self/fd/" + std::to_string(dirFd);
  struct stat st{};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fallback;
  return folder + "/" + name;
}

}  // namespace tamberlo::platform
