#include "engine/walker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "engine/abort_flag.h"
#include "engine/folder_times.h"
#include "engine/judge.h"
#include "engine/messages.h"
#include "engine/names.h"
#include "engine/uCode.h"
#include "platform/codepage.h"
#include "platform/fs.h"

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
  // Destination names written in this folder from names taken for
  // Shift-JIS: only their conversion can make two source names meet in one
  // destination name, and the second must not replace the first.
  std::unordered_set<std::string> convertedNames;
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
    int fd = platform::OpenDirPath(source);
    if (fd < 0) return;  // cannot be enumerated: nothing to report
    struct stat st{};
    if (::fstat(fd, &st) == 0) {
      top.device = st.st_dev;
      top.inode = st.st_ino;
    }
    WalkFolder(top, fd);
  }

 private:
  // Makes sure the level's destination folder exists (with its missing
  // parents) and is open. Returns its descriptor or -1.
  int EnsureDestination(Level& level) {
    if (level.destination.Valid()) return level.destination.Get();
    if (!level.parent) {
      level.destination.Reset(platform::OpenDirPath(*level.topDestination));
      if (!level.destination.Valid()) level.destination.Reset();
      return level.destination.Get();
    }
    int parentFd = EnsureDestination(*level.parent);
    if (parentFd < 0) return -1;
    if (platform::MakeDirAt(parentFd, level.name) != 0) return -1;
    int fd = platform::OpenDirAt(parentFd, level.name);
    if (fd >= 0) level.destination.Reset(fd);
    return level.destination.Get();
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
    if (!reader.Ok()) return;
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
      if (known && IsAncestor(level, st.st_dev, st.st_ino)) {
        // A link or bind mount back to one of its own ancestors: walking it
        // would never end.
        ::close(fd);
        sink_.AddLongName(std::string(kFailureMark) + level.Join(level.S, name));
      } else {
        if (known) {
          child.device = st.st_dev;
          child.inode = st.st_ino;
        }
        WalkFolder(child, fd);
      }
    }
    // A folder that cannot be enumerated is passed over silently; its
    // destination is still made and stamped below.

    if (conditions_.CapacityCheck()) return;
    int destinationFd = EnsureDestination(child);
    FolderTimes times;
    if (ReadFolderTimes(srcFd, name, times) != 0) {
      sink_.AddLongName(std::string(kFailureMark) + level.Join(level.S, name));
      return;
    }
    if (destinationFd >= 0) SetFolderTimes(destinationFd, times);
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
      return;
    }
    if (!judged.verdict) return;

    if (!destinationChecked) {
      if (!conditions_.CapacityCheck()) EnsureDestination(level);
      destinationChecked = true;
    }

    if (AbortFlag.load(std::memory_order_relaxed)) return;
    Exclusions exclusions{conditions_.SkipExecutables(), conditions_.SkipTemporaryNames(),
                          conditions_.SkipThumbnailCaches()};
    if (IsExcludedName(nameView, exclusions)) return;

    bool ascii = platform::IsAscii(nameView);
    std::string legacyName = ascii ? std::string() : platform::ToLegacy(nameView);
    std::string_view legacy = ascii ? nameView : std::string_view(legacyName);
    std::size_t detectCount = legacy.size() < kDetectBytes ? legacy.size() : kDetectBytes;
    int codePage = DetectCodePage(reinterpret_cast<const unsigned char*>(legacy.data()),
                                  static_cast<std::int32_t>(detectCount));

    sink_.AddProcessed(level.Join(level.S, nameView), judged.size);

    std::string convertedName;
    std::string_view destinationName = nameView;
    if (codePage == kShiftJis) {
      convertedName = ConvertJapaneseName(nameView);
      destinationName = convertedName;
    }

    if (!conditions_.CapacityCheck()) {
      int err;
      if (codePage == kShiftJis && level.convertedNames.count(convertedName)) {
        err = EEXIST;  // another file of this run already went to that name
      } else {
        int destinationFd = EnsureDestination(level);
        const char* target = codePage == kShiftJis ? convertedName.c_str() : name;
        if (!S_ISREG(attributes.mode)) {
          err = EINVAL;  // FIFOs, sockets and devices are never opened
        } else {
          err = destinationFd < 0 ? ENOENT : platform::CopyFileAt(srcFd, name, destinationFd, target, cache_);
        }
        if (!err && codePage == kShiftJis) level.convertedNames.insert(convertedName);
      }
      if (err) sink_.AddLongName(std::string(kFailureMark) + level.Join(level.S, nameView));
    }

    std::size_t destinationLegacy =
        level.DLegacyLength() + (codePage == kShiftJis ? platform::LegacyLength(destinationName) : legacy.size());
    if (destinationLegacy > kLegacyPathLimit) {
      sink_.AddLongName(std::string(kLongPathMark) + level.Join(level.D, destinationName));
    }
  }

  const IRunConditions& conditions_;
  IWalkSink& sink_;
  platform::CopyCache cache_;
};

}  // namespace

void CopySubTree(const std::string& source, const std::string& destination, const IRunConditions& conditions,
                 IWalkSink& sink) {
  Walker(conditions, sink).Run(source, destination);
}

}  // namespace tamberlo::engine
