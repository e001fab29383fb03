#pragma once

#include <atomic>

namespace tamberlo::engine {

// The stop of one run, handed to its walk. Each run has its own: stopping
// one walk never stops another running beside it. Lock-free, so a signal
// handler may raise it.
struct RunStop {
  // Raised by the end-confirmation dialog, the window's close or the first
  // Ctrl-C of the headless front end: the walk stops after its current
  // entry.
  std::atomic<bool> afterEntry{false};
  // Raised by a second Ctrl-C: the file being copied stops between two
  // chunks of its data, its partial copy is removed (an existing
  // destination file stays as it was), and the walk stops.
  std::atomic<bool> copiesInFlight{false};

  bool Raised() const { return afterEntry.load(std::memory_order_relaxed); }
  void Raise() { afterEntry.store(true); }
  // The first call stops after the current entry, a second one also stops
  // the copies in flight. Async-signal-safe.
  void RaiseAgain() {
    if (afterEntry.exchange(true)) copiesInFlight.store(true);
  }
  void RaiseAll() {
    afterEntry.store(true);
    copiesInFlight.store(true);
  }
  void Clear() {
    afterEntry.store(false);
    copiesInFlight.store(false);
  }
};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace tamberlo::engine
