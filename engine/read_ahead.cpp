#include "engine/read_ahead.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>

namespace tamberlo::engine {

using platform::DirReader;

namespace {
constexpr std::chrono::microseconds kLookOut{100};
constexpr std::size_t kGroup = 4;
inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}
}  // namespace

// A batch's slots and names are handed on from a folder left to the next
// one entered (all on the walk's thread), rather than made anew for each.
ReadAhead::Batch::Batch(ReadAhead& owner) : owner(owner) {
  if (owner.spare_.empty()) {
    slots = std::make_unique<Slot[]>(kSlots);
    names.reserve(kSlots * 24);
  } else {
    slots = std::move(owner.spare_.back().slots);
    names = std::move(owner.spare_.back().names);
    owner.spare_.pop_back();
  }
}
ReadAhead::Batch::~Batch() {
  owner.Withdraw(*this);
  owner.spare_.push_back({std::move(slots), std::move(names)});
}

ReadAhead::ReadAhead() {
  // Where no thread can be started, nobody claims entries ahead and the
  // walk reads every one itself.
  try {
    thread_ = std::thread([this] { Loop(); });
  } catch (const std::system_error&) {
  }
}

ReadAhead::~ReadAhead() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  work_.notify_all();
  thread_.join();
}

bool ReadAhead::Fill(DirReader& reader, Batch& batch) {
  batch.dir = reader.Dir();
  batch.names.clear();
  batch.count = batch.taken = 0;
  DirReader::Entry entry{};
  while (batch.count < Batch::kSlots && reader.Next(entry)) {
    Batch::Slot& slot = batch.slots[batch.count++];
    slot.name = static_cast<std::uint32_t>(batch.names.size());
    batch.names.insert(batch.names.end(), entry.name, entry.name + std::strlen(entry.name) + 1);
    slot.entry.type = entry.type;
    slot.entry.read = entry.type != DirReader::Type::kDirectory;
    slot.entry.error = 0;
    slot.done.store(!slot.entry.read, std::memory_order_relaxed);
  }
  // The names are in place only now (the vector may have moved them).
  for (std::size_t i = 0; i < batch.count; ++i) {
    batch.slots[i].entry.name = batch.names.data() + batch.slots[i].name;
  }
  if (batch.count == 0) return false;
  batch.next.store(0, std::memory_order_relaxed);
  {
    std::lock_guard lock(mutex_);
    offers_.push_back(&batch);
    batch.offered = true;
    generation_.fetch_add(1, std::memory_order_relaxed);
  }
  work_.notify_one();
  return true;
}

bool ReadAhead::ReadOne(Batch& batch, platform::DirRef dir) {
  const std::size_t first = batch.next.fetch_add(kGroup, std::memory_order_relaxed);
  if (first >= batch.count) return false;
  const std::size_t end = std::min(first + kGroup, batch.count);
  for (std::size_t i = first; i < end; ++i) {
    Batch::Slot& slot = batch.slots[i];
    if (!slot.entry.read) continue;
    slot.entry.error = platform::ReadAttributesAt(dir, slot.entry.name, slot.entry.attributes);
    slot.done.store(true, std::memory_order_release);
  }
  return true;
}

const ReadAhead::Entry* ReadAhead::Next(DirReader& reader, Batch& batch) {
  if (batch.taken == batch.count) {
    Withdraw(batch);
    if (!Fill(reader, batch)) return nullptr;
  }
  Batch::Slot& slot = batch.slots[batch.taken++];
  // Not read yet: read the next ones nobody has taken (this one among
  // them, unless the thread has it in hand), then wait for the thread; a
  // read that takes long (a slow network folder) is waited for asleep.
  unsigned spins = 0;
  while (!slot.done.load(std::memory_order_acquire)) {
    if (ReadOne(batch, batch.dir)) continue;
    if (++spins < 4096) {
      Relax();
      if (spins % 64 == 0) std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  return &slot.entry;
}

void ReadAhead::Withdraw(Batch& batch) {
  if (!batch.offered) return;
  std::unique_lock lock(mutex_);
  batch.next.store(batch.count, std::memory_order_relaxed);  // nothing more is claimed
  offers_.erase(std::find(offers_.begin(), offers_.end(), &batch));
  batch.offered = false;
  left_.wait(lock, [&] { return current_ != &batch; });
}

ReadAhead::Batch* ReadAhead::Offered() {
  for (auto it = offers_.rbegin(); it != offers_.rend(); ++it) {
    if ((*it)->next.load(std::memory_order_relaxed) < (*it)->count) return *it;
  }
  return nullptr;
}

void ReadAhead::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    Batch* batch = Offered();
    if (!batch && !closing_) {
      // The walk offers the next folder's entries soon after the last
      // ones: looking out for them a while costs less than a sleep and a
      // wake-up per folder.
      const unsigned seen = generation_.load(std::memory_order_relaxed);
      lock.unlock();
      const auto until = std::chrono::steady_clock::now() + kLookOut;
      for (unsigned i = 1; generation_.load(std::memory_order_relaxed) == seen; ++i) {
        if (i % 32 == 0 && std::chrono::steady_clock::now() >= until) break;
        Relax();
      }
      lock.lock();
    }
    work_.wait(lock, [&] { return closing_ || (batch = Offered()) != nullptr; });
    if (closing_) return;
    current_ = batch;
    const unsigned seen = generation_.load(std::memory_order_relaxed);
    lock.unlock();
    if (!batch->own.Valid()) batch->own = platform::ReopenDirForThread(batch->dir);
    const platform::DirRef dir = batch->own.Valid() ? platform::DirRef(batch->own) : batch->dir;
    // Reads on until the batch is all claimed, or the walk has entered a
    // folder whose entries it wants sooner.
    while (ReadOne(*batch, dir) && generation_.load(std::memory_order_relaxed) == seen) {
    }
    lock.lock();
    current_ = nullptr;
    left_.notify_all();
  }
}

}  // namespace tamberlo::engine
