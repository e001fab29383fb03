// One instance per user on Windows: a named mutex; a second start hands
// over to the first, which restores and raises its window.
//
// The mutex is named after the executable's file name (upper-cased: the
// file system does not tell cases apart) and the user's SID, in the
// session's namespace, so two users never exclude each other and two
// programs of different names run side by side. The running instance keeps
// a hidden window titled "Tmbrl" of a class named after the mutex; a
// second start finds it, lets it take the foreground and sends it the
// hand-over message.
#pragma once

#include <windows.h>

#include <string>

namespace tamberlo::winwindow {

class InstanceLock {
 public:
  enum class Result { kAcquired, kRunning, kFailed };
  // |name|: the executable's file name (no folder).
  explicit InstanceLock(std::wstring name);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  Result Acquire();
  // Asks the running instance to show its window; false when none answered
  // (it is still starting, or it was killed and left nothing to answer).
  bool HandOver();
  // The first instance: |window| is the one a second start brings forward
  // (restored when minimised, then raised).
  void Listen(HWND window);
  void Release();
  std::wstring Why() const { return why_; }
  // The mutex's name (the hand-over window's class is made from it).
  std::wstring MutexName() const { return mutexName_; }

 private:
  std::wstring name_;
  std::wstring mutexName_;
  HANDLE mutex_ = nullptr;
  HWND listener_ = nullptr;
  std::wstring why_;
};

}  // namespace tamberlo::winwindow
