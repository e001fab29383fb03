// One instance per user on Windows: a named mutex; a second start hands
// over to the first, which restores and raises its window.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace tamberlo::winwindow {

class InstanceLock {
 public:
  enum class Result { kAcquired, kRunning, kFailed };
  explicit InstanceLock(std::wstring name);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  Result Acquire();
  // Asks the running instance to show its window.
  void HandOver();
  // The first instance: |window| is the one a second start brings forward.
  void Listen(HWND window);
  void Release();
  std::wstring Why() const { return why_; }

 private:
  std::wstring name_;
  HANDLE mutex_ = nullptr;
  std::wstring why_;
};

}  // namespace tamberlo::winwindow
