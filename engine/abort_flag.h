#pragma once

#include <atomic>

namespace tamberlo::engine {

// Cleared when a Tree Copy command starts, raised by the end-confirmation
// dialog (or Ctrl-C in the headless front end), read by the walker after
// every entry. Lock-free, so a signal handler may raise it.
extern std::atomic<bool> AbortFlag;
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace tamberlo::engine
