#include "engine/folder_times.h"

#include <cerrno>

#include "platform/fs.h"

namespace tamberlo::engine {
namespace {
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600LL;
constexpr std::uint64_t kTicksPerSecond = 10000000ULL;
}  // namespace

FileTime TimespecToFileTime(const platform::Timespec& t) {
  if (t.sec < -kSecondsFrom1601To1970) return 0;
  return static_cast<std::uint64_t>(t.sec + kSecondsFrom1601To1970) * kTicksPerSecond + t.nsec / 100u;
}

platform::Timespec FileTimeToTimespec(FileTime t) {
  return platform::Timespec{static_cast<std::int64_t>(t / kTicksPerSecond) - kSecondsFrom1601To1970,
                            static_cast<std::uint32_t>((t % kTicksPerSecond) * 100u)};
}

int ReadFolderTimes(platform::DirRef dir, const char* name, FolderTimes& out) {
  platform::FileAttributes attributes;
  if (int err = platform::ReadAttributesAt(dir, name, attributes)) return err;
  out.hasCreation = attributes.hasCreation;
  out.mode = attributes.mode;
  out.owner = attributes.owner;
  out.group = attributes.group;
  if (attributes.hasCreation) {
    auto creation = platform::ToLocal(attributes.creation);
    if (!creation) return EOVERFLOW;
    out.creation = *creation;
  }
  auto lastWrite = platform::ToLocal(attributes.lastWrite);
  auto lastAccess = platform::ToLocal(attributes.lastAccess);
  if (!lastWrite || !lastAccess) return EOVERFLOW;
  out.lastWrite = *lastWrite;
  out.lastAccess = *lastAccess;
  return 0;
}

FileTime DateToFileTime(const platform::LocalDateTime& local) {
  auto utc = platform::FromLocal(local);
  return utc ? TimespecToFileTime(*utc) : 0;
}

void SetFolderTimes(platform::DirRef folder, const FolderTimes& times) {
  // The folder is opened for its times by its ordinary path, with no second
  // attempt in the long form: a folder deeper than that keeps its own times.
  if (!platform::ReachableByOrdinaryPath(folder)) return;
  // Linux has no call that sets a creation time: there the folder keeps its
  // own.
  FileTime lastWrite = DateToFileTime(times.lastWrite);
  FileTime lastAccess = DateToFileTime(times.lastAccess);
  FileTime creation = times.hasCreation ? DateToFileTime(times.creation) : 0;
  platform::Timespec write = FileTimeToTimespec(lastWrite);
  platform::Timespec access = FileTimeToTimespec(lastAccess);
  platform::Timespec made = FileTimeToTimespec(creation);
  platform::SetTimesOf(folder, lastAccess ? &access : nullptr, lastWrite ? &write : nullptr,
                       creation ? &made : nullptr);
}

}  // namespace tamberlo::engine
