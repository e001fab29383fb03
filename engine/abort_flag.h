#pragma once

#include <atomic>

namespace tamberlo::engine {

// Cleared when a Tree Copy command starts, raised by the end-confirmation
// dialog (or Ctrl-C in the headless front end), read by the walker after
// every entry. Lock-free, so a signal handler may raise it.
extern std::atomic<bool> AbortFlag;
static_assert(std::atomic<bool>::is_always_lock_free);

// Raised by a second Ctrl-C in the headless front end: the file being
// copied stops between two chunks of its data, its partial copy is removed
// (an existing destination file stays as it was), and the walk stops.
extern std::atomic<bool> StopCopyFlag;

}  // namespace tamberlo::engine
