#include "engine/copy_run.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/fs.h"

namespace tamberlo::engine {

bool DestinationWithinSource(const std::string& source, const std::string& destination, bool* same) {
  if (same) *same = false;
  struct stat sourceStat{};
  platform::UniqueFd sourceFd(platform::OpenDirPath(source));
  if (!sourceFd.Valid() || ::fstat(sourceFd.Get(), &sourceStat) != 0) return false;
  platform::UniqueFd at(platform::OpenDirPath(destination));
  if (!at.Valid()) return false;
  for (bool first = true;; first = false) {
    struct stat st{};
    if (::fstat(at.Get(), &st) != 0) return false;
    if (st.st_dev == sourceStat.st_dev && st.st_ino == sourceStat.st_ino) {
      if (same) *same = first;
      return true;
    }
    platform::UniqueFd up(::openat(at.Get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!up.Valid()) return false;
    struct stat upStat{};
    if (::fstat(up.Get(), &upStat) != 0) return false;
    if (upStat.st_dev == st.st_dev && upStat.st_ino == st.st_ino) return false;  // the root
    at = std::move(up);
  }
}

std::optional<Message> CheckFolderFields(const std::string& source, const std::string& destination) {
  if (source.empty() && destination.empty()) return Message::kSetTransferFolder;
  if (source.empty()) return Message::kSetSourceFolder;
  if (destination.empty()) return Message::kSetDestinationFolder;
  if (source == destination) return Message::kSameFolder;
  if (!platform::IsExistingFolder(destination)) return Message::kNoDestinationFolder;
  if (!platform::IsExistingFolder(source)) return Message::kNoSourceFolder;
  bool same = false;
  if (DestinationWithinSource(source, destination, &same)) {
    return same ? Message::kSameFolder : Message::kDestinationInsideSource;
  }
  if (DestinationWithinSource(destination, source, nullptr)) return Message::kSourceInsideDestination;
  return std::nullopt;
}

Message EndReport(bool capacityCheck, bool aborted, bool longNameListNotEmpty) {
  if (capacityCheck) {
    if (aborted) return longNameListNotEmpty ? Message::kCheckAbortedWithList : Message::kCheckAborted;
    return longNameListNotEmpty ? Message::kCheckCompletedWithList : Message::kCheckCompleted;
  }
  if (aborted) return longNameListNotEmpty ? Message::kCopyAbortedWithList : Message::kCopyAborted;
  return longNameListNotEmpty ? Message::kCopyCompletedWithList : Message::kCopyCompleted;
}

Message ContinueQuestion(bool capacityCheck) {
  return capacityCheck ? Message::kContinueAfterCheck : Message::kContinueCopyingOrChecking;
}

}  // namespace tamberlo::engine
