#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

namespace tamberlo::platform {

MemoryBlock::MemoryBlock(std::size_t bytes, bool hugePages) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t size = (bytes + page - 1) / page * page;
  if (size == 0) return;
  // A huge page backs only a range aligned to its size: map one huge page
  // more than asked and give back what lies outside the aligned range.
  const std::size_t align = hugePages ? kLargeBlockBytes : page;
  const std::size_t mapped = size + (align > page ? align : 0);
  void* base = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) throw std::bad_alloc();
  char* start = static_cast<char*>(base);
  char* aligned = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(start) + align - 1) / align * align);
  if (aligned > start) ::munmap(start, static_cast<std::size_t>(aligned - start));
  if (start + mapped > aligned + size) ::munmap(aligned + size, static_cast<std::size_t>(start + mapped - (aligned + size)));
#ifdef MADV_HUGEPAGE
  // Only a hint: without huge pages the block works the same, page by page.
  if (hugePages) ::madvise(aligned, size, MADV_HUGEPAGE);
#endif
  data_ = aligned;
  size_ = size;
}

void MemoryBlock::Release() {
  if (data_) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace tamberlo::platform
