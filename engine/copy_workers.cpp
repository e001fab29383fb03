#include "engine/copy_workers.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace tamberlo::engine {

CopyWorkers::CopyWorkers(unsigned threads, const std::atomic<bool>* stop) : stop_(stop) {
  // Where the process may start no more threads (its limit of processes is
  // reached), fewer workers, or none, are started: the caller copies what
  // they would have taken from the queue itself, as it does whenever it
  // would otherwise wait.
  for (unsigned i = 0; i < threads; ++i) {
    try {
      threads_.emplace_back([this] { Loop(); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

CopyWorkers::~CopyWorkers() {
  DropQueued();
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  work_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void CopyWorkers::Submit(Task& task) {
  bool wake;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(&task);
    // A sleeping worker is woken when none is at work, so a copy starts
    // at once, and otherwise only once work piles up: a wake-up per file
    // costs two context switches, about what a small file's copy does. A
    // worker at work takes the queue when it is done, and the caller takes
    // from it when it would wait (TakeQueued).
    wake = idle_ > 0 && (idle_ == threads_.size() || queue_.size() >= kWakeDepth);
  }
  if (wake) work_.notify_one();
}

bool CopyWorkers::Finished(Task& task) { return task.state.load() >= Task::kDone; }

bool CopyWorkers::WaitFor(Task& task, int milliseconds) {
  if (Finished(task) || milliseconds <= 0) return Finished(task);
  std::unique_lock lock(mutex_);
  // Work queued behind a busy worker waits for it or for the caller; one
  // who waits instead gets an idle worker for it.
  if (!queue_.empty() && idle_ > 0) work_.notify_one();
  ++waiting_;
  const bool finished =
      finished_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&task] { return task.state.load() >= Task::kDone; });
  --waiting_;
  return finished;
}

void CopyWorkers::DropQueued() {
  std::lock_guard lock(mutex_);
  DropQueuedLocked();
}

void CopyWorkers::DropQueuedLocked() {
  for (Task* task : queue_) task->state.store(Task::kDropped);
  queue_.clear();
}

CopyWorkers::Task* CopyWorkers::TakeQueued() {
  std::lock_guard lock(mutex_);
  if (Stopped()) DropQueuedLocked();
  if (queue_.empty()) return nullptr;
  return StartLocked();
}

void CopyWorkers::Done(Task& task) {
  {
    std::lock_guard lock(mutex_);
    EndLocked(task);
  }
  task.state.store(Task::kDone);
}

std::vector<std::pair<const void*, unsigned>>::iterator CopyWorkers::InHandLocked(const void* folder) {
  return std::find_if(inHand_.begin(), inHand_.end(), [folder](const auto& entry) { return entry.first == folder; });
}

CopyWorkers::Task* CopyWorkers::StartLocked() {
  // The oldest task, unless its folder has enough in hand: then the oldest
  // of a folder that has fewer, so that the round trips of several folders
  // overlap. None such near the front: the oldest all the same.
  auto pick = queue_.begin();
  const std::size_t look = queue_.size() < kLookAhead ? queue_.size() : kLookAhead;
  for (std::size_t i = 0; i < look; ++i) {
    const void* folder = queue_[i]->folder;
    const auto entry = InHandLocked(folder);
    if (!folder || entry == inHand_.end() || entry->second < kPerFolder) {
      pick = queue_.begin() + static_cast<std::ptrdiff_t>(i);
      break;
    }
  }
  Task* task = *pick;
  queue_.erase(pick);
  if (task->folder) {
    if (const auto entry = InHandLocked(task->folder); entry != inHand_.end())
      ++entry->second;
    else
      inHand_.emplace_back(task->folder, 1u);
  }
  task->state.store(Task::kRunning);
  return task;
}

void CopyWorkers::EndLocked(const Task& task) {
  if (!task.folder) return;
  if (const auto entry = InHandLocked(task.folder); entry != inHand_.end() && --entry->second == 0)
    inHand_.erase(entry);
}

void CopyWorkers::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    while (!closing_ && queue_.empty()) {
      ++idle_;
      work_.wait(lock);
      --idle_;
    }
    if (Stopped() && !queue_.empty()) {
      // A Stop starts nothing more: whoever waits for a dropped task is
      // told at once.
      DropQueuedLocked();
      finished_.notify_all();
      continue;
    }
    if (queue_.empty()) return;  // closing, nothing left
    Task* task = StartLocked();
    lock.unlock();
    task->run();
    lock.lock();
    EndLocked(*task);
    lock.unlock();
    task->state.store(Task::kDone);
    // Whoever waits checks the state under the lock: taking it before the
    // signal means no wake-up is lost.
    if (waiting_.load() > 0) {
      { std::lock_guard signal(mutex_); }
      finished_.notify_all();
    }
    lock.lock();
  }
}

unsigned DefaultCopyJobs() {
  unsigned n = std::thread::hardware_concurrency();
  return n < 2 ? 2 : n;
}

unsigned DefaultCopyJobs(platform::DirRef destination) {
  const unsigned n = DefaultCopyJobs();
  if (!destination.Valid() || !platform::IsRemoteOrUserSpace(destination)) return n;
  return n < kRemoteCopyJobs ? kRemoteCopyJobs : n;
}

}  // namespace tamberlo::engine
