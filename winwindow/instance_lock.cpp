// One instance per user on Windows (winwindow/instance_lock.h).
#include "winwindow/instance_lock.h"

#include <utility>

namespace tamberlo::winwindow {

InstanceLock::InstanceLock(std::wstring name) : name_(std::move(name)) {}
InstanceLock::~InstanceLock() { Release(); }
InstanceLock::Result InstanceLock::Acquire() { return Result::kAcquired; }
void InstanceLock::HandOver() {}
void InstanceLock::Listen(HWND) {}
void InstanceLock::Release() {
  if (mutex_) CloseHandle(mutex_);
  mutex_ = nullptr;
}

}  // namespace tamberlo::winwindow
