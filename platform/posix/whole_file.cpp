#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "platform/fs.h"

namespace tamberlo::platform {

namespace {

// Creates a new file of a name no one has used, beside |path|. O_EXCL makes
// a planted name or link fail the create instead of being written through;
// then another name is tried.
int CreateUniqueBeside(const std::string& path, unsigned mode, std::string& temp) {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp~%ld~%u~%08x", static_cast<long>(::getpid()), counter++,
                  static_cast<unsigned>(random()));
    temp = path + suffix;
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd >= 0 || errno != EEXIST) return fd < 0 ? -errno : fd;
  }
  return -EEXIST;
}

// Flushes the folder holding |path|, so that a rename into it survives a
// crash too.
void FlushFolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

int WriteWholeFile(const std::string& path, std::string_view bytes, unsigned mode) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return ELOOP;
    // A file of ours that was made more private than |mode| stays so.
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) mode &= st.st_mode & 0777;
  }

  std::string temp;
  int fd = CreateUniqueBeside(path, mode, temp);
  if (fd < 0) return -fd;

  int err = WriteAll(fd, bytes.data(), bytes.size());
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  // Looked at again just before the rename, so a link put there meanwhile
  // is refused too rather than silently replaced.
  if (!err && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) err = ELOOP;
  if (!err && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err) ::unlink(temp.c_str());
  else FlushFolderOf(path);
  return err;
}

int OpenOutputFile(const std::string& path) {
  const int follow = path.rfind("/dev/", 0) == 0 ? 0 : O_NOFOLLOW;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | follow, 0666);
  return fd < 0 ? -errno : fd;
}

int ReadWholeFile(const std::string& path, std::string& out) {
  // Never through a link, and never a pipe or a device: in a folder others
  // can write, such a name could lead to another user's file, block the
  // read for ever or never end it.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return err;
  }
  out.clear();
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
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return err;
}

}  // namespace tamberlo::platform
