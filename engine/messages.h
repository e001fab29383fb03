// Every message the copy run shows, in Japanese (LangNum 0) and English
// (any other LangNum). The texts are exact; "\r\n" is a line break.
#pragma once

#include <string>
#include <string_view>

namespace tamberlo::engine {

enum class Message {
  // Folder checks before a run, in the order they are made.
  kSetTransferFolder,
  kSetSourceFolder,
  kSetDestinationFolder,
  kSameFolder,
  kNoDestinationFolder,
  kNoSourceFolder,
  kDestinationInsideSource,
  // End reports: copy or capacity check, completed or aborted, with or
  // without a long-name list.
  kCopyCompleted,
  kCopyCompletedWithList,
  kCopyAborted,
  kCopyAbortedWithList,
  kCheckCompleted,
  kCheckCompletedWithList,
  kCheckAborted,
  kCheckAbortedWithList,
  // After a run that selected by access date.
  kContinueAfterCheck,
  kContinueCopyingOrChecking,
  kRestartAfterExit,
  // While the destination is flushed to its device at the end of a copy.
  kFlushing,
};

std::string_view MessageText(Message message, int langNum);

// The main window's caption when idle.
inline constexpr std::string_view kMainCaption = "Tamberlo";

// The progress caption shown at every twelfth entry of a folder.
std::string ProgressCaption(std::string_view sourcePath, int langNum);

}  // namespace tamberlo::engine
