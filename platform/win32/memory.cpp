#include "platform/memory.h"

#include <windows.h>

#include <new>

namespace tamberlo::platform {

// Large pages on Windows need a privilege users do not hold: a block is
// committed memory, taken page by page as it is touched.
MemoryBlock::MemoryBlock(std::size_t bytes, bool /*hugePages*/) {
  if (bytes == 0) return;
  void* p = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!p) throw std::bad_alloc();
  data_ = static_cast<char*>(p);
  size_ = bytes;
}

void MemoryBlock::Release() {
  if (data_) ::VirtualFree(data_, 0, MEM_RELEASE);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace tamberlo::platform
