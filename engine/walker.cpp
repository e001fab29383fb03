#include "engine/walker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string_view>
#include <future>
#include <unordered_set>
#include <vector>

#include "engine/abort_flag.h"
#include "engine/folder_times.h"
#include "engine/judge.h"
#include "engine/messages.h"
#include "engine/names.h"
#include "engine/uCode.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "platform/localtime.h"

namespace tamberlo::engine {
namespace {

using platform::DirReader;
using platform::UniqueFd;

constexpr int kShiftJis = 932;
constexpr std::size_t kDetectBytes = 8;
constexpr unsigned kCaptionEvery = 12;

bool WithSlash(std::string& path) {
  if (path.empty() || path.back() != '/') {
    path.push_back('/');
    return true;
  }
  return false;
}

std::string WithoutSlash(const std::string& path) {
  return path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
}

using platform::FileIdentity;
using platform::FileIdentityHash;
using IdentitySet = std::unordered_set<FileIdentity, FileIdentityHash>;

// What decides, in one destination folder on a file system that numbers its
// files per name (FUSE), whether an entry found under a name may be
// replaced. The file system does the folding; this only knows which exact
// names the folder held before the run and which ones the run wrote.
struct NameGuard {
  std::unordered_set<std::string> before;   // names present when the run first opened the folder
  std::unordered_set<std::string> written;  // files and folders this run put there
  bool merged = false;  // the folder is one that another source folder of this run also went to
  bool folded = false;  // a name was resolved to an entry stored under another name and replaced
};

// One folder level of the walk. It holds only what this level needs: the
// two path prefixes for the lists, the source enumeration, and the
// destination folder once it is known to exist.
struct Level {
  Level* parent = nullptr;
  const char* name = nullptr;          // this folder's name in its parent
  const std::string* topDestination = nullptr;  // set on the top level only
  std::string S, D;                    // path prefixes with a trailing '/'
  std::size_t dLegacy = static_cast<std::size_t>(-1);
  dev_t device = 0;
  ino_t inode = 0;
  UniqueFd destination;
  bool destinationFailed = false;
  bool destinationMade = false;        // this run made the folder: all in it is ours
  dev_t destinationDevice = 0;
  bool reported = false;               // this folder already has its failure line
  std::unique_ptr<NameGuard> names;    // only where identities are per name
  std::string scratch;

  std::size_t DLegacyLength() {
    if (dLegacy == static_cast<std::size_t>(-1)) dLegacy = platform::LegacyLength(D);
    return dLegacy;
  }
  const std::string& Join(const std::string& prefix, std::string_view tail) {
    scratch.assign(prefix);
    scratch.append(tail);
    return scratch;
  }
};

class Walker {
 public:
  Walker(const IRunConditions& conditions, IWalkSink& sink) : conditions_(conditions), sink_(sink) {
    cache_.isRoot = ::geteuid() == 0;
    cache_.cancel = &StopCopyFlag;
    cache_.betweenChunks = [](void* context) { static_cast<IWalkSink*>(context)->BetweenChunks(); };
    cache_.betweenChunksContext = &sink_;
  }

  void Run(const std::string& source, const std::string& destination) {
    Level top;
    top.S = source;
    top.D = destination;
    WithSlash(top.S);
    WithSlash(top.D);
    top.topDestination = &destination;
    // The destination folder itself is never walked as a source folder,
    // also where a link in the source leads into it.
    {
      UniqueFd fd(platform::OpenDirPath(destination));
      struct stat st{};
      if (fd.Valid() && ::fstat(fd.Get(), &st) == 0) destinationFolders_.insert(FileIdentity{st.st_dev, st.st_ino});
    }
    int fd = platform::OpenDirPath(source);
    if (fd < 0) {
      FolderLine(top, WithoutSlash(source));  // cannot be listed: nothing of it is copied
    } else {
      struct stat st{};
      if (::fstat(fd, &st) == 0) {
        top.device = st.st_dev;
        top.inode = st.st_ino;
      }
      WalkFolder(top, fd);
    }
    if (!conditions_.CapacityCheck()) Flush();
  }

 private:
  void FolderLine(Level& level, std::string_view path) {
    if (level.reported) return;
    level.reported = true;
    sink_.AddLongName(std::string(kFailureMark).append(path));
  }

  // Makes sure the level's destination folder exists (with its missing
  // parents) and is open. Folders below the top are opened without
  // following links: a link, or a file, standing where a folder goes fails
  // it, and nothing of its subtree is written there. Returns its descriptor
  // or -1.
  int EnsureDestination(Level& level) {
    if (level.destination.Valid()) return level.destination.Get();
    if (level.destinationFailed) return -1;
    bool created = false;
    int fd;
    // A folder that cannot be made or opened gets its failure line (once;
    // the folders below it fail with it and say nothing more), so a mirror
    // with folders missing is never reported as complete.
    if (!level.parent) {
      fd = platform::OpenDirPath(*level.topDestination);
      if (fd < 0) FolderLine(level, WithoutSlash(level.S));
    } else {
      int parentFd = EnsureDestination(*level.parent);
      fd = parentFd < 0 ? -ENOENT : platform::MakeAndOpenDestinationDirAt(parentFd, level.name, created);
      if (parentFd >= 0 && fd < 0) FolderLine(level, WithoutSlash(level.S));
    }
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      if (fd >= 0) ::close(fd);
      level.destinationFailed = true;
      return -1;
    }
    level.destination.Reset(fd);
    level.destinationMade = created;
    level.destinationDevice = st.st_dev;
    destinationFolders_.insert(FileIdentity{st.st_dev, st.st_ino});
    AddFlushTarget(level, fd, st.st_dev);

    NameGuard* parentNames = level.parent ? level.parent->names.get() : nullptr;
    const bool stable = level.parent && level.parent->destinationDevice == st.st_dev ? !parentNames
                                                                                     : platform::IdentitiesAreStable(fd);
    if (!stable) level.names = std::make_unique<NameGuard>();
    if (!created) {
      // A folder left read-only by an earlier run's copy of a read-only
      // source folder: its times and mode are set again after its contents.
      if (!cache_.isRoot && st.st_uid == ::geteuid() && (st.st_mode & S_IRWXU) != S_IRWXU) {
        ::fchmod(fd, (st.st_mode & 07777) | S_IRWXU);
      }
      std::vector<std::string> names;
      platform::SweepFolder(fd, level.names ? &names : nullptr);
      if (level.names) {
        level.names->before.insert(std::make_move_iterator(names.begin()), std::make_move_iterator(names.end()));
        // Another folder of this run already stands under a name that the
        // file system takes for this one: whatever is inside may be ours.
        if (parentNames && !parentNames->before.count(level.name) && !parentNames->written.empty()) {
          level.names->merged = true;
        }
      }
    }
    if (parentNames) parentNames->written.insert(level.name);
    return fd;
  }

  // May the entry found under |name| in the level's destination folder be
  // replaced? Never when this run wrote it: within one run a file written
  // by it is never replaced by another source file, whatever names the
  // file system takes to be the same (case, Unicode folding, width).
  bool MayReplace(Level& level, const platform::EntryProbe& probe, const std::string& name) {
    if (!level.names) return !writtenFiles_.count(probe.identity);
    NameGuard& guard = *level.names;
    if (guard.merged || guard.written.count(name)) return false;
    if (guard.before.count(name)) return !guard.folded;
    // Found under a name the folder did not hold: the file system resolved
    // it to an entry stored under another name. Only before the run wrote
    // anything here can that entry be an old one.
    if (!guard.written.empty()) return false;
    guard.folded = true;
    return true;
  }

  int CopyInto(Level& level, int srcFd, const char* name, const std::string& target,
               const platform::FileAttributes& source) {
    int destinationFd = EnsureDestination(level);
    if (destinationFd < 0) return ENOENT;
    FileIdentity written;
    if (level.destinationMade && !level.names) {
      // In a folder this run made, whatever stands under a name is this
      // run's own: the copy takes the name only when it is free.
      int err = platform::CopyFileAt(srcFd, name, destinationFd, target.c_str(), cache_, &written, true, &source);
      if (!err) writtenFiles_.insert(written);
      return err;
    }
    platform::EntryProbe probe;
    if (int err = platform::ProbeEntryAt(destinationFd, target.c_str(), probe)) return err;
    if (probe.exists) {
      if (probe.isDirectory) return EISDIR;
      if (!MayReplace(level, probe, target)) return EEXIST;
      // A write-protected file stays as it is, as the platform copy does.
      if (probe.isRegular && !probe.writable) return EACCES;
    }
    cache_.stampAfterRename = level.names != nullptr;  // file systems in user space
    int err = platform::CopyFileAt(srcFd, name, destinationFd, target.c_str(), cache_, &written, false, &source);
    if (!err) {
      if (level.names) level.names->written.insert(target);
      else writtenFiles_.insert(written);
    }
    return err;
  }

  void AddFlushTarget(const Level& level, int fd, dev_t device) {
    for (const auto& target : flushTargets_) {
      if (target.device == device) return;
    }
    int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy >= 0) flushTargets_.push_back(FlushTarget{device, UniqueFd(copy), WithoutSlash(level.D)});
  }

  // Writes everything the run wrote back to the devices before the end
  // report, so a stick pulled when the report appears holds the whole copy.
  // The window keeps its waiting work running meanwhile.
  void Flush() {
    for (auto& target : flushTargets_) {
      const int fd = target.fd.Get();
      std::future<int> result = std::async(std::launch::async, [fd] { return platform::FlushFileSystem(fd); });
      const std::uint64_t start = platform::TickCountMs();
      while (result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (platform::TickCountMs() - start > 300) sink_.Flushing();
      }
      if (int err = result.get(); err != 0) {
        sink_.AddLongName(std::string(kFailureMark) + target.path);
        sink_.LastProblemReason(err);
      }
    }
  }

  static bool IsAncestor(const Level& level, dev_t device, ino_t inode) {
    for (const Level* l = &level; l; l = l->parent) {
      if (l->device == device && l->inode == inode) return true;
    }
    return false;
  }

  // |level| knows its folder's device and inode already.
  void WalkFolder(Level& level, int fd) {
    DirReader reader(fd);
    if (!reader.Ok()) {
      FolderLine(level, WithoutSlash(level.S));
      return;
    }
    const int srcFd = reader.Fd();
    bool destinationChecked = false;
    unsigned counter = 0;
    DirReader::Entry entry{};
    platform::FileAttributes attributes;

    while (!AbortFlag.load(std::memory_order_relaxed) && reader.Next(entry)) {
      const char* name = entry.name;
      bool isFolder = entry.type == DirReader::Type::kDirectory;
      bool haveAttributes = false;
      if (entry.type == DirReader::Type::kLink || entry.type == DirReader::Type::kUnknown) {
        // Links to folders count as folders; a dangling link is a file whose
        // attributes cannot be read.
        haveAttributes = platform::ReadAttributesAt(srcFd, name, attributes) == 0;
        isFolder = haveAttributes && attributes.isDirectory;
      }

      if (isFolder) {
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || std::strcmp(name, "$RECYCLE.BIN") == 0) {
          continue;  // not counted, no messages processed
        }
        HandleFolder(level, srcFd, name);
      } else {
        HandleFile(level, srcFd, name, destinationChecked, haveAttributes ? &attributes : nullptr);
      }

      if (++counter % kCaptionEvery == 0) {
        sink_.SetCaption(ProgressCaption(level.Join(level.S, name), conditions_.LangNum()));
      }
      sink_.ProcessMessages();
    }
    // A listing that broke off (an I/O error) leaves files out: say so.
    if (reader.Error() != 0) FolderLine(level, WithoutSlash(level.S));
  }

  void HandleFolder(Level& level, int srcFd, const char* name) {
    if (AbortFlag.load(std::memory_order_relaxed)) return;  // neither walked nor created

    Level child;
    child.parent = &level;
    child.name = name;
    child.S = level.S + name + '/';
    child.D = level.D + name + '/';
    int fd = platform::OpenDirAt(srcFd, name);
    if (fd >= 0) {
      struct stat st{};
      const bool known = ::fstat(fd, &st) == 0;
      if (known && (IsAncestor(level, st.st_dev, st.st_ino) ||
                    destinationFolders_.count(FileIdentity{st.st_dev, st.st_ino}))) {
        // A link or bind mount back to one of its own ancestors (walking it
        // would never end), or into the destination (the copy would copy
        // itself): not entered.
        ::close(fd);
        FolderLine(child, level.Join(level.S, name));
      } else {
        if (known) {
          child.device = st.st_dev;
          child.inode = st.st_ino;
        }
        WalkFolder(child, fd);
      }
    } else {
      // Cannot be listed: the files inside are not copied, and the user
      // must not take the run for complete. Its destination is still made
      // and stamped below.
      FolderLine(child, level.Join(level.S, name));
    }

    if (conditions_.CapacityCheck()) return;
    int destinationFd = EnsureDestination(child);
    FolderTimes times;
    if (ReadFolderTimes(srcFd, name, times) != 0) {
      FolderLine(child, level.Join(level.S, name));
      return;
    }
    if (destinationFd >= 0) {
      platform::SetFolderOwnerAndMode(destinationFd, times.mode, times.owner, times.group, cache_.isRoot);
      SetFolderTimes(destinationFd, times);
    }
  }

  void HandleFile(Level& level, int srcFd, const char* name, bool& destinationChecked,
                  const platform::FileAttributes* known) {
    std::string_view nameView(name);
    JudgeResult judged;
    platform::FileAttributes attributes;
    if (known) {
      attributes = *known;
      judged = JudgeAttributes(attributes, conditions_.Dates());
    } else {
      judged = JudgeFileDates(srcFd, name, conditions_.Dates(), attributes);
    }
    if (judged.error) {
      std::string line = level.Join(level.D, nameView);
      line.append(kUnreadableMark);
      line.append(std::to_string(level.DLegacyLength() + platform::LegacyLength(nameView)));
      sink_.AddLongName(line);
      sink_.LastProblemReason(judged.error);
      return;
    }
    sink_.FileJudged(level.Join(level.S, nameView), nameView, attributes, judged.verdict);
    if (!judged.verdict) return;

    if (!destinationChecked) {
      if (!conditions_.CapacityCheck()) EnsureDestination(level);
      destinationChecked = true;
    }

    if (AbortFlag.load(std::memory_order_relaxed)) return;
    Exclusions exclusions{conditions_.SkipExecutables(), conditions_.SkipTemporaryNames(),
                          conditions_.SkipThumbnailCaches()};
    if (IsExcludedName(nameView, exclusions)) return;

    // Only in code page 932 can a name be taken for Shift-JIS: in 1252 a
    // Japanese character has already become "?", and the accented letters
    // and dashes of Western names look like lead bytes.
    const bool japaneseCodePage = platform::LegacyCodePage() == kShiftJis;
    bool ascii = platform::IsAscii(nameView);
    std::string legacyName = ascii ? std::string() : platform::ToLegacy(nameView);
    std::string_view legacy = ascii ? nameView : std::string_view(legacyName);
    int codePage = 0;
    if (japaneseCodePage) {
      std::size_t detectCount = legacy.size() < kDetectBytes ? legacy.size() : kDetectBytes;
      codePage = DetectCodePage(reinterpret_cast<const unsigned char*>(legacy.data()),
                                static_cast<std::int32_t>(detectCount));
    }

    sink_.AddProcessed(level.Join(level.S, nameView), judged.size);

    const bool converted = codePage == kShiftJis;
    std::string destinationName = converted ? ConvertJapaneseName(nameView) : std::string(nameView);
    sink_.FileSelected(level.Join(level.D, destinationName), judged.size);

    if (!conditions_.CapacityCheck()) {
      int err = S_ISREG(attributes.mode) ? CopyInto(level, srcFd, name, destinationName, attributes)
                                         : EINVAL;  // FIFOs, sockets and devices are never opened
      if (err) {
        sink_.AddLongName(std::string(kFailureMark) + level.Join(level.S, nameView));
        sink_.LastProblemReason(err);
      }
    }

    std::size_t destinationLegacy =
        level.DLegacyLength() + (converted ? platform::LegacyLength(destinationName) : legacy.size());
    if (destinationLegacy > kLegacyPathLimit) {
      sink_.AddLongName(std::string(kLongPathMark) + level.Join(level.D, destinationName));
    }
  }

  struct FlushTarget {
    dev_t device;
    UniqueFd fd;
    std::string path;
  };

  const IRunConditions& conditions_;
  IWalkSink& sink_;
  platform::CopyCache cache_;
  IdentitySet writtenFiles_;        // files this run wrote (where identities are stable)
  IdentitySet destinationFolders_;  // the destination and every folder this run made or wrote in it
  std::vector<FlushTarget> flushTargets_;  // one folder per destination file system
};

}  // namespace

void CopySubTree(const std::string& source, const std::string& destination, const IRunConditions& conditions,
                 IWalkSink& sink) {
  Walker(conditions, sink).Run(source, destination);
}

}  // namespace tamberlo::engine
