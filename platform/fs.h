// File system services for the copy engine: one header for both systems,
// implemented by posix/fs.cpp and win32/fs.cpp (fs_common.cpp holds what
// they share).
//
// Everything below the top folders is reached relative to an open folder
// (on Linux its descriptor, openat and friends; on Windows its long "\\?\"
// path), so neither depth nor total path length is limited by PATH_MAX or
// MAX_PATH; full path strings are built only for the lists a person reads.
// On Linux sources are opened with O_NOATIME where permitted, so that
// reading for a copy leaves the access times that users select by alone.
#pragma once


#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// Writes all of |data| to |fd|, again after an interruption. Returns 0 or
// an errno value.
int WriteAll(int fd, const char* data, std::size_t size);

// An open folder. The engine holds and hands these on; only this layer
// looks inside. Closed on destruction.
class DirHandle {
 public:
  DirHandle() = default;
  // From an open call's answer: a descriptor, or minus an errno value.
  static DirHandle FromResult(int fdOrError);
  bool Valid() const { return fd_.Valid(); }
  // Why the open failed (an errno value), 0 when it did not.
  int Error() const { return error_; }
  // A second handle of the same open folder.
  DirHandle Duplicate() const;
  int Native() const { return fd_.Get(); }  // for this layer's own calls

 private:
  UniqueFd fd_;
  int error_ = 0;
};

// An open folder held elsewhere (by a DirHandle, or a descriptor the caller
// keeps); it owns nothing.
class DirRef {
 public:
  DirRef() = default;
  explicit DirRef(int native) : native_(native) {}
  DirRef(const DirHandle& handle) : native_(handle.Native()) {}  // NOLINT: a handle is a reference
  bool Valid() const { return native_ >= 0; }
  int Native() const { return native_; }  // for this layer's own calls

 private:
  int native_ = -1;
};

// What a file's attribute read gives (links followed).
struct FileAttributes {
  std::uint64_t size = 0;
  Timespec lastAccess, lastWrite, creation;
  bool hasCreation = false;  // the file system reported a birth time
  bool isDirectory = false;
  bool isRegular = false;
  std::uint32_t mode = 0;  // type and permission bits, as the system numbers them
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t blocks = 0;  // 512-byte blocks allocated
};

// Which file an entry is, as the file system numbers it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
struct FileIdentityHash {
  std::size_t operator()(const FileIdentity& id) const noexcept {
    return std::hash<std::uint64_t>()(id.inode * 0x9E3779B97F4A7C15ULL ^ id.device);
  }
};

// What stands under a name in a destination folder (links not followed).
struct EntryProbe {
  bool exists = false;
  bool isDirectory = false;
  bool isRegular = false;
  bool isLink = false;   // a symbolic link (a reparse point on Windows)
  bool writable = true;  // for a regular file: the caller may write it (the administrator: someone may)
  FileIdentity identity;
};

// Looks at |name| in |dir| without following a link. Returns 0 (also when
// nothing is there: exists is then false) or an errno value.
int ProbeEntryAt(DirRef dir, const char* name, EntryProbe& out);

// Reads the attributes of |name| in |dir| (links followed). Returns 0 or an
// errno value.
int ReadAttributesAt(DirRef dir, const char* name, FileAttributes& out);

// Reads the attributes of the file or folder at |path| (links followed).
// Returns 0 or an errno value.
int ReadAttributesOfPath(const std::string& path, FileAttributes& out);

// Opens a folder for reading relative to |dir|, following links.
DirHandle OpenDirAt(DirRef dir, const char* name);

// A handle of the folder |dir| is open on, for a second thread that reads
// relative to it at the same time: where two threads sharing one handle
// slow each other down, a new open of the folder; elsewhere none (not
// Valid), and the thread may use |dir| itself.
DirHandle ReopenDirForThread(DirRef dir);

// Opens a folder by path. A path too long for one system call is opened one
// component at a time.
DirHandle OpenDirPath(const std::string& path);

// The identity of an open folder. Returns 0 or an errno value.
int ReadIdentity(DirRef dir, FileIdentity& out);

// What stands at a path.
enum class PathKind { kNothing, kFolder, kOther };

// Looks at |path|, following links when |followLinks| (a link whose target
// is gone is then nothing; not followed, it is kOther). Returns 0 (also
// when nothing is there, |out| is then kNothing) or an errno value, with
// |out| kNothing.
int ProbePath(const std::string& path, bool followLinks, PathKind& out);

// Creates the folder |path| and its missing parents: every name from
// |path| up at which nothing stands (links not followed). |outermost|
// receives the outermost folder it had to create, empty when something
// stood at |path| already. Returns 0 or an errno value.
int MakeFolderPath(const std::string& path, std::string& outermost);
// Creates the one folder |path| (its parent stands): 0 when it was made or
// a folder stands there already, else an errno value (ENOTDIR when
// something other than a folder is in the way).
int MakeOneFolder(const std::string& path);

// Removes the empty folder |path|. Returns 0 or an errno value.
int RemoveEmptyFolder(const std::string& path);

// True when |path| names a folder (links followed); works for paths of any
// length. An empty path is not a folder.
bool IsExistingFolder(const std::string& path);

// Makes folder |name| in |dir| when missing and opens it without following
// a link: whatever stands there that is not a real folder (a link, a file)
// fails with ENOTDIR. |created| tells whether this call made it.
DirHandle MakeAndOpenDestinationDirAt(DirRef dir, const char* name, bool& created);

// True when the file system numbers its files for good, so that two names
// of one file show one identity. File systems in user space (FUSE) number
// them per name, so there two names of one file look like two files.
bool IdentitiesAreStable(DirRef dir);

// True when the folder lies where every call is a round trip to another
// process or machine: a network share (NFS, SMB), or a file system in user
// space (FUSE: sshfs, a FAT or exFAT stick). Copies overlap well there.
bool IsRemoteOrUserSpace(DirRef dir);

// Lists the open folder |dir| (it stays the caller's) and
// removes the temporary files that killed runs of this program left there:
// only files of its own name pattern that carry its mark (kTempMark in
// platform/temp_names.h) naming a run that is gone. A file whose origin
// cannot be proved (no mark: a user's file of a look-alike name, or a file
// system that keeps no marks) stays. When |names| is given, it receives
// every other name. Returns 0 or an errno value.
int SweepFolder(DirRef dir, std::vector<std::string>* names);

// Gives an open folder the owner (as root) and the permission bits of a
// source folder. What the file system cannot hold is passed over.
void SetFolderOwnerAndMode(DirRef dir, std::uint32_t mode, std::uint32_t owner, std::uint32_t group, bool asRoot);

// Writes back everything cached for the file system of |dir| (syncfs).
// Returns 0 or an errno value (write-back errors are reported here).
int FlushFileSystem(DirRef dir);

// True when this process has the system's administrator rights (root).
bool RunningAsAdministrator();

// Reads a folder's entries in the order the file system returns them,
// "." and ".." included, a batch of entries per system call. Owns the
// folder given to it.
class DirReader {
 public:
  enum class Type { kUnknown, kFile, kDirectory, kLink, kOther };
  struct Entry {
    const char* name;
    Type type;
  };

  explicit DirReader(DirHandle dir);
  ~DirReader();
  DirReader(const DirReader&) = delete;
  DirReader& operator=(const DirReader&) = delete;

  bool Ok() const { return dir_.Valid(); }
  DirRef Dir() const { return dir_; }
  // Next entry; false at the end (or on a read error). The name stays valid
  // until the next call.
  bool Next(Entry& entry);
  // The errno value of a read error that ended the listing early, else 0.
  int Error() const { return error_; }

 private:
  DirHandle dir_;
  int error_ = 0;
  std::unique_ptr<char[]> buffer_;  // released at the end of the listing
  std::size_t at_ = 0, end_ = 0;
  bool ended_ = false;
};

// Remembers, across the files of one run, which fast copy paths the file
// systems involved refuse, so that each refusal costs one system call. Each
// thread that copies has its own.
struct CopyCache {
  // When set and raised, a copy stops between two chunks of its data and
  // fails with ECANCELED, leaving no partial file behind.
  const std::atomic<bool>* cancel = nullptr;
  // When set, called between chunks of a file's data (chunks are then small
  // enough to come round several times a second).
  void (*betweenChunks)(void* context) = nullptr;
  void* betweenChunksContext = nullptr;
  std::uint64_t cloneSrc = 0, cloneDst = 0;
  bool cloneRefused = false;
  bool rangeRefused = false;
  // copy_file_range refused to copy across file systems from this source
  // device (EXDEV): its files go by read and write at once.
  std::uint64_t rangeCrossSrc = 0;
  bool rangeCrossRefused = false;
  bool isRoot = false;
  // Set the times again after the rename: some file systems in user space
  // (fusefat) give a renamed file the time of the rename (KeepsTimesOverRename).
  bool stampAfterRename = false;
  bool noReplaceRefused = false;  // renameat2 RENAME_NOREPLACE is not offered
  bool unnamedRefused = false;    // O_TMPFILE is not offered
  bool markRefused = false;       // the destination keeps no mark on temporary files
  long pid = 0;          // this process, for temporary names (a fork gets its own cache)
  std::string tempMark;  // the mark of its temporary files, once made
  long long owner = -1;  // this process's user, once asked
};

// What a destination folder is, as the copy needs it.
struct FolderInfo {
  FileIdentity identity;
  std::uint32_t owner = 0;
  std::uint32_t mode = 0;
  std::uint32_t newFileGroup = 0;  // the group a file made in it gets
  bool defaultAcl = true;          // it has a default ACL, or that cannot be told
  bool mountRoot = false;          // the root of a mount (a bind mount too), where the system tells
};

// Reads the facts of the open folder |dir|. Returns 0 or an errno value.
int ReadFolderInfo(DirRef dir, FolderInfo& out);

// A folder this process owns but may not write or enter (an earlier run's
// copy of a read-only source folder) is given its owner's rights back, so
// its contents can be written; its own mode is set again after them. Not
// as the administrator, who needs none.
void RestoreOwnerRights(DirRef dir, const FolderInfo& info);

// Where a copy is written, before it takes its name.
struct StageTarget {
  DirRef dir;
  // Write it as an unnamed file of the folder (O_TMPFILE) where the file
  // system offers that: its name can then only be taken where it is free.
  bool unnamed = false;
  bool wantIdentity = false;  // the new file's identity is needed
  // Read the finished copy back from the device (its data flushed and
  // dropped from the cache first) and compare it with the source: content
  // and last-write time. A difference fails the copy with EILSEQ.
  bool verify = false;
  // With |verify|: the copy is not read back by StageCopy but waits, its
  // source kept open, for ReadBackStaged, so that the copies of a group
  // go to the device together (FlushFileSystem) before each is read back.
  bool readBackLater = false;
  std::int64_t timeStep = 1;  // TimeStepOf the folder, for the time comparison
  // The group a file made in the folder gets (FolderInfo), or -1 when not
  // known (the new file is then asked).
  long long newFileGroup = -1;
  // The folder may give a new file an access ACL (it has a default ACL, or
  // that cannot be told): the copy then removes it.
  bool inheritsAcl = true;
};

// A complete copy, written where no one sees it (an unnamed file, or a
// temporary name in its folder), waiting to take its real name. Destroying
// it without taking the name removes it.
struct ReadBackState;  // what a read-back put off needs (posix/fs.cpp, win32/fs.cpp)
struct ReadBackStateDelete {
  void operator()(ReadBackState* state) const noexcept;
};

class StagedCopy {
 public:
  StagedCopy() = default;
  StagedCopy(StagedCopy&& other) noexcept { *this = std::move(other); }
  StagedCopy& operator=(StagedCopy&& other) noexcept;
  StagedCopy(const StagedCopy&) = delete;
  StagedCopy& operator=(const StagedCopy&) = delete;
  ~StagedCopy() { Discard(); }

  // Removes the copy (nothing when it has taken its name).
  void Discard();
  // True while the copy waits for its name: it has neither taken it nor
  // been removed.
  bool Staged() const { return dir_ >= 0; }
  // The new file's identity (with StageTarget::wantIdentity).
  FileIdentity identity;
  // Whether the copy still waits for its read-back (staged with
  // StageTarget::readBackLater, ReadBackStaged not yet done): whoever names
  // copies early leaves such a one to the group that reads it back
  // (TakeName would read it back on its own first).
  bool ReadBackDue() const { return readBack_ != nullptr; }

 private:
  friend int StageCopy(DirRef, const char*, const StageTarget&, const FileAttributes*, CopyCache&, StagedCopy&);
  friend int TakeName(StagedCopy&, const char*, bool, CopyCache&);
  friend int ReadBackStaged(StagedCopy&, const CopyCache&);
  friend int StartReadBack(StagedCopy&, bool);
  UniqueFd file_;     // an unnamed file, open until it is linked in
  int dir_ = -1;      // the folder (the caller's descriptor)
  std::string temp_;  // else its temporary name in that folder
  bool marked_ = false;  // the temporary file carries this run's mark until it takes its name
  Timespec lastAccess_, lastWrite_;
  std::unique_ptr<ReadBackState, ReadBackStateDelete> readBack_;  // a read-back still due
};

// Copies file |srcName| of |srcDir| into the folder of |target| where no one
// sees it. Keeps content (holes of sparse files too), owner (as root),
// permission bits, extended attributes where the target accepts them, and
// last-write and last-access times to the nanosecond; what the destination
// cannot hold (owner, mode bits, attributes) is passed over. The copy is
// never more open than its source: it is made with no more than the
// source's owner bits and widened only once its owner and group are set
// (at once where it has the source's owner and group from the start).
// A source whose size or last-write time changes during its copy is copied
// once more; if it changes again the copy fails with EBUSY. |known|: the
// source's attributes as the walk read them, which spares reading them again
// (a source found different after its copy is copied again anyway). Safe to
// call from several threads, each with its own cache. Returns 0 or an errno
// value; on failure nothing of the copy is left behind.
int StageCopy(DirRef srcDir, const char* srcName, const StageTarget& target, const FileAttributes* known,
              CopyCache& cache, StagedCopy& out);

// Reads back a copy staged with StageTarget::readBackLater, as StageCopy
// would have (its data written to the device first, where a flush of its
// file system has not done so already, and dropped from the cache), and
// compares it with its source as it was copied. Returns 0 (also when no
// read-back is due), EILSEQ for a difference, or an errno value; on failure
// the copy is removed. Safe to call from several threads for different
// copies.
int ReadBackStaged(StagedCopy& copy, const CopyCache& cache);
// The first half of ReadBackStaged, for the copies of a group in turn
// before each is compared: the copy's data is written to the device
// (unless |flushed|: its file system was flushed, FlushFileSystem
// succeeding, after the copy was written), dropped from the cache and read
// in again from the device without waiting, so that the group's reads
// overlap. Returns 0 or an errno value (the copy then fails).
int StartReadBack(StagedCopy& copy, bool flushed);

// Gives a staged copy its real name |dstName| in its folder: only where
// nothing stands there (EEXIST otherwise), or with |replace| over what
// stands there (a link is replaced itself, never followed; a folder is not
// replaced). An unnamed copy can only take a free name. On failure the
// copy stays staged (the caller may try again or drop it), but for one
// whose read-back was still due and fails (ReadBackStaged). Returns 0 or an
// errno value.
int TakeName(StagedCopy& copy, const char* dstName, bool replace, CopyCache& cache);

// StageCopy and TakeName in one: copies file |srcName| of |srcDir| to
// |dstName| in |dstDir|, replacing what stands there, or with |onlyNew|
// only where nothing does (EEXIST otherwise); a new file is then written as
// an unnamed file where the file system offers it. The real name never
// shows a partial file, even after a crash. |written| receives the identity
// of the new file.
int CopyFileAt(DirRef srcDir, const char* srcName, DirRef dstDir, const char* dstName, CopyCache& cache,
               FileIdentity* written = nullptr, bool onlyNew = false, const FileAttributes* known = nullptr);

// The finest step of last-write times that the file system of |dir| keeps,
// in nanoseconds: 2 s on FAT, 10 ms on exFAT, 100 ns on NTFS, 1 ns where it
// keeps them whole. A file system in user space, which does not say what it
// is, is asked with a short-lived file of the temporary pattern; where that
// tells nothing, 1 ns (times compared whole: a file is rather copied again
// than wrongly left).
std::int64_t TimeStepOf(DirRef dir);

// True when a file renamed on the file system of |dir| keeps the times it
// was given (some in user space, fusefat, give it the time of the rename):
// a short-lived file of the temporary pattern is given times, renamed and
// read back. False when that tells nothing.
bool KeepsTimesOverRename(DirRef dir);

// True when two last-write times are one time as a file system keeping
// |step| nanoseconds stores it: less than one step apart.
bool SameStoredTime(const Timespec& a, const Timespec& b, std::int64_t step);

// Whether a regular file |name| of |dir| (not a link) has |source|'s size
// and last-write time, as a file system keeping |step| stores the time. On
// true, |identity| is the file's. Any failure to look answers false.
bool HoldsSameFile(DirRef dir, const char* name, const FileAttributes& source, std::int64_t step,
                   FileIdentity& identity);

// Reads file |dstName| of |dstDir| (a regular file, not a link) back from
// the device and compares it with file |srcName| of |srcDir|: size,
// last-write time (as a file system keeping |step| stores it) and content,
// as the read-back of a copy does (StageTarget::verify). For a file left in
// place because it looked the same. Returns 0 when they are the same,
// EILSEQ for a difference, or an errno value.
int CompareWithSource(DirRef srcDir, const char* srcName, DirRef dstDir, const char* dstName, std::int64_t step,
                      const CopyCache& cache);

// Sets last-access, last-write and creation time of an open file or
// folder; a null pointer leaves that time unchanged. Where the system has
// no call that sets a creation time (Linux), that one is passed over.
// Returns 0 or an errno value.
int SetTimesOf(DirRef dir, const Timespec* lastAccess, const Timespec* lastWrite, const Timespec* creation = nullptr);

// True when the open folder |dir| can be opened by its ordinary path too:
// on Windows, when that path is shorter than MAX_PATH (without the "\\?\"
// form); always on Linux.
bool ReachableByOrdinaryPath(DirRef dir);

// Raises the soft limit of open descriptors to the hard limit.
void RaiseOpenFileLimit();

// How many descriptors the process may hold open at once (its soft limit;
// very many on Windows, whose handles have no such limit).
std::size_t OpenFileLimit();

}  // namespace tamberlo::platform
