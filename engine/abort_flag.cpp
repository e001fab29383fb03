/*
 * Defines the run-wide abort flags; both start lowered, never raised here.
 */
#include "engine/abort_flag.h"

namespace tamberlo::engine {
std::atomic<bool> AbortFlag{false};
std::atomic<bool> StopCopyFlag{false};
}
