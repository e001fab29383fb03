#include "engine/copy_workers.h"

#include <chrono>

namespace tamberlo::engine {

CopyWorkers::CopyWorkers(unsigned threads) {
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Loop(); });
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
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(&task);
  }
  work_.notify_one();
}

bool CopyWorkers::WaitFor(Task& task, int milliseconds) {
  std::unique_lock lock(mutex_);
  return finished_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                            [&task] { return task.done || task.dropped; });
}

bool CopyWorkers::Finished(Task& task) {
  std::lock_guard lock(mutex_);
  return task.done || task.dropped;
}

void CopyWorkers::DropQueued() {
  {
    std::lock_guard lock(mutex_);
    for (Task* task : queue_) task->dropped = true;
    queue_.clear();
  }
  finished_.notify_all();
}

void CopyWorkers::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    if (queue_.empty()) return;  // closing, nothing left
    Task* task = queue_.front();
    queue_.pop_front();
    task->started = true;
    lock.unlock();
    task->run();
    lock.lock();
    task->done = true;
    finished_.notify_all();
  }
}

unsigned DefaultCopyJobs() {
  unsigned n = std::thread::hardware_concurrency();
  return n < 2 ? 2 : n;
}

}  // namespace tamberlo::engine
