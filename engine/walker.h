// The subtree walker: mirrors a source folder tree under a destination
// folder, selecting files by date, copying them, and reporting through a
// sink. In capacity-check mode it walks and totals the same way and writes
// nothing.
#pragma once

#include <cstddef>
#include <string>

#include "engine/conditions.h"
#include "engine/run_stop.h"
#include "engine/sink.h"

namespace tamberlo::engine {

// Long-name list line forms.
inline constexpr std::string_view kFailureMark = "【S】";   // a copy or a folder's times failed
inline constexpr std::string_view kLongPathMark = "【C】";  // destination longer than 253 legacy bytes
inline constexpr std::string_view kUnreadableMark = " --- ";  // attributes could not be read
inline constexpr std::size_t kLegacyPathLimit = 253;

// Why a file failed where no errno value says it plainly. The walk passes
// them where the sink takes an errno value (LastProblemReason, FileCopied);
// they lie beyond every errno value.
inline constexpr int kReasonCopyDiffers = 0x10001;     // read back, the copy is not the source
inline constexpr int kReasonNameRefused = 0x10002;     // the destination does not take the name
inline constexpr int kReasonNotRegularFile = 0x10003;  // a pipe, socket or device: never opened

// Copies read back after they are written wait in groups of this many
// files (or 64 MiB) for their read-back; up to kReadBackGroupsInFlight
// groups are read back while the next one is gathered. The size keeps the
// descriptors they hold within |openFileLimit|.
inline constexpr std::size_t kReadBackGroupsInFlight = 2;
std::size_t ReadBackGroupFiles(std::size_t openFileLimit, unsigned jobs);

// Walks |source| depth first and mirrors it under |destination| (an
// existing folder). Returns when the tree is done or |stop| was raised.
// Problems never stop the walk: they become long-name lines.
void CopySubTree(const std::string& source, const std::string& destination, const IRunConditions& conditions,
                 IWalkSink& sink, RunStop& stop);

}  // namespace tamberlo::engine
