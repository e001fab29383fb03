// File system services for the copy engine (POSIX back end).
//
// Everything below the top folders is reached relative to directory file
// descriptors (openat and friends), so neither depth nor total path length
// is limited by PATH_MAX; full path strings are built only for the lists a
// person reads. Sources are opened with O_NOATIME where permitted, so that
// reading for a copy leaves the access times that users select by alone.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/localtime.h"

namespace tamberlo::platform {

// Owns a file descriptor; closes it on destruction.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.fd_, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release() { return std::exchange(fd_, -1); }
  void Reset(int fd = -1);

 private:
  int fd_ = -1;
};

// What a file's attribute read gives (links followed).
struct FileAttributes {
  std::uint64_t size = 0;
  Timespec lastAccess, lastWrite, creation;
  bool hasCreation = false;  // the file system reported a birth time
  bool isDirectory = false;
  mode_t mode = 0;
  dev_t device = 0;
  ino_t inode = 0;
};

// Reads the attributes of |name| in |dirFd| (or of a path with AT_FDCWD).
// Returns 0 or an errno value.
int ReadAttributesAt(int dirFd, const char* name, FileAttributes& out);

// Opens a folder for reading relative to |dirFd|, following links.
// Returns the descriptor or -errno.
int OpenDirAt(int dirFd, const char* name);

// Opens a folder by path. A path too long for one system call is opened one
// component at a time. Returns the descriptor or -errno.
int OpenDirPath(const std::string& path);

// True when |path| names a folder (links followed); works for paths of any
// length. An empty path is not a folder.
bool IsExistingFolder(const std::string& path);

// Creates folder |name| in |dirFd|. An existing folder counts as success.
// Returns 0 or an errno value.
int MakeDirAt(int dirFd, const char* name);

// Reads a folder's entries in the order the file system returns them,
// "." and ".." included. Owns the descriptor given to it.
class DirReader {
 public:
  enum class Type { kUnknown, kFile, kDirectory, kLink, kOther };
  struct Entry {
    const char* name;
    Type type;
  };

  explicit DirReader(int fd);
  ~DirReader();
  DirReader(const DirReader&) = delete;
  DirReader& operator=(const DirReader&) = delete;

  bool Ok() const { return dir_ != nullptr; }
  int Fd() const;
  // Next entry; false at the end (or on a read error).
  bool Next(Entry& entry);

 private:
  DIR* dir_ = nullptr;
};

// Remembers, across the files of one run, which fast copy paths the file
// systems involved refuse, so that each refusal costs one system call.
struct CopyCache {
  // When set and raised, a copy stops between two chunks of its data and
  // fails with ECANCELED, leaving no partial file behind.
  const std::atomic<bool>* cancel = nullptr;
  // When set, called between chunks of a file's data (chunks are then small
  // enough to come round several times a second).
  void (*betweenChunks)(void* context) = nullptr;
  void* betweenChunksContext = nullptr;
  dev_t cloneSrc = 0, cloneDst = 0;
  bool cloneRefused = false;
  bool rangeRefused = false;
  bool isRoot = false;
  unsigned tempCounter = 0;
};

// Copies file |srcName| of |srcDir| to |dstName| in |dstDir|, replacing an
// existing file. Keeps content (holes of sparse files too), owner (as root),
// permission bits, extended attributes where the target accepts them, and
// last-write and last-access times to the nanosecond. An existing target is
// replaced only by a complete copy (temporary file, then rename); a new file
// that fails is removed. Returns 0 or an errno value.
int CopyFileAt(int srcDir, const char* srcName, int dstDir, const char* dstName, CopyCache& cache);

// Sets last-access and last-write time of an open file or folder; a null
// pointer leaves that time unchanged. Returns 0 or an errno value.
int SetTimesFd(int fd, const Timespec* lastAccess, const Timespec* lastWrite);

// Raises the soft limit of open descriptors to the hard limit.
void RaiseOpenFileLimit();

}  // namespace tamberlo::platform
