/*
 * Turns the Tree Copy folder fields and a run's outcome into the messages the window shows.
 * CheckFolderFields returns the first failing check, or nothing when the run may start. EndReport
 * and ContinueQuestion only pick texts from their flags.
 */
#include "engine/copy_run.h"

#include "platform/fs.h"
#include "platform/paths.h"

namespace tamberlo::engine {

std::optional<Message> CheckFolderFields(const std::string& source, const std::string& destination) {
  if (source.empty() && destination.empty()) return Message::kSetTransferFolder;
  if (source.empty()) return Message::kSetSourceFolder;
  if (destination.empty()) return Message::kSetDestinationFolder;
  if (source == destination) return Message::kSameFolder;
  // Destination is checked before source, so with both missing the destination message is what the
  // user sees.
  if (!platform::IsExistingFolder(destination)) return Message::kNoDestinationFolder;
  if (!platform::IsExistingFolder(source)) return Message::kNoSourceFolder;
  // A source inside its destination is no reason to refuse: the walk writes
  // nothing into the source or below it.
  bool same = false;
  // Decided by identity, so a destination spelled differently from the source still counts as it;
  // |same| separates the folder itself from one below it.
  if (platform::FolderIsAtOrBelow(source, destination, &same)) {
    return same ? Message::kSameFolder : Message::kDestinationInsideSource;
  }
  return std::nullopt;
}

Message EndReport(bool capacityCheck, bool aborted, bool longNameListNotEmpty) {
  if (capacityCheck) {
    // Aborted takes precedence over completed, and the list flag only selects the variant with its
    // list.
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
