// A small pool of threads that write file copies for the walk: the walk
// hands each selected file to it and takes the finished copies back in the
// order it handed them out. Where the walk would wait, it takes a queued
// copy and writes it itself, so N files at once need N - 1 threads here.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/fs.h"

namespace tamberlo::engine {

class CopyWorkers {
 public:
  // One piece of work; the pool runs |run| on one of its threads.
  struct Task {
    enum State { kQueued, kRunning, kDone, kDropped };
    std::function<void()> run;
    std::atomic<int> state{kQueued};
    // The destination folder it writes in (any key, or none). A file system
    // in user space makes and renames entries one at a time per folder, each
    // a round trip: a task whose folder has kPerFolder in hand waits while a
    // later one for another folder goes first.
    const void* folder = nullptr;
    bool Dropped() const { return state.load() == kDropped; }
  };

  // Once |stop| is raised (a Stop), nothing queued starts any more: every
  // task not started is dropped, by a worker before it takes the next one
  // and by TakeQueued; the tasks in hand finish.
  explicit CopyWorkers(unsigned threads, const std::atomic<bool>* stop = nullptr);
  ~CopyWorkers();  // waits for the tasks in hand; drops those not started
  CopyWorkers(const CopyWorkers&) = delete;
  CopyWorkers& operator=(const CopyWorkers&) = delete;

  // Queues |task| (which must live until it is done or dropped).
  void Submit(Task& task);
  // Waits up to |milliseconds| for |task| to be done or dropped; true when
  // it is.
  bool WaitFor(Task& task, int milliseconds);
  // True when |task| is done or dropped, without waiting.
  bool Finished(Task& task);
  // Takes back every task that has not started yet: each is dropped.
  void DropQueued();
  // The oldest task not started yet (that of another folder where its
  // folder has kPerFolder in hand), now running on the caller's thread
  // (which calls Done() when it is), or nullptr when none waits (or the
  // stop is raised).
  Task* TakeQueued();
  void Done(Task& task);

 private:
  void Loop();
  bool Stopped() const { return stop_ && stop_->load(std::memory_order_relaxed); }
  void DropQueuedLocked();  // with mutex_ held
  Task* StartLocked();      // takes the next task to run, with mutex_ held and a task queued
  void EndLocked(const Task& task);
  std::vector<std::pair<const void*, unsigned>>::iterator InHandLocked(const void* folder);  // or end()

  std::mutex mutex_;
  std::condition_variable work_, finished_;
  std::deque<Task*> queue_;
  bool closing_ = false;
  unsigned idle_ = 0;              // workers waiting for work (guarded)
  static constexpr std::size_t kWakeDepth = 4;  // queued tasks that wake a second worker
  // Tasks in hand per folder (guarded), and how far into the queue a task
  // of another folder is looked for.
  std::vector<std::pair<const void*, unsigned>> inHand_;
  static constexpr unsigned kPerFolder = 2;
  static constexpr std::size_t kLookAhead = 64;
  std::atomic<unsigned> waiting_{0};  // callers waiting for a task to finish
  std::vector<std::thread> threads_;
  const std::atomic<bool>* stop_;
};

// Threads to copy with by default: the processors, at least 2.
unsigned DefaultCopyJobs();
// Threads to copy with into |destination| by default: more where each call
// is a round trip (a network share, a file system in user space such as
// sshfs), whose waits overlap; DefaultCopyJobs() elsewhere.
unsigned DefaultCopyJobs(platform::DirRef destination);
// What DefaultCopyJobs(destination) gives where each call is a round trip,
// at the least.
inline constexpr unsigned kRemoteCopyJobs = 8;

}  // namespace tamberlo::engine
