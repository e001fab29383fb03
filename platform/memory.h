// Memory for containers that may grow to many megabytes over one run (the
// lists of a walk over hundreds of thousands of files). A block is taken
// from the system as address space: a page costs memory only once it is
// first touched. Each first touch of a page is a fault, and on a virtual
// machine a fault can cost 10 microseconds: where the system has huge pages
// (2 MiB) for the asking, a block that asks for them is filled with one
// fault per huge page instead of 512.
#pragma once

#include <cstddef>

namespace tamberlo::platform {

// The size of a block that huge pages back whole.
inline constexpr std::size_t kLargeBlockBytes = std::size_t{2} << 20;
// A growing container's first block: small, and taken page by page, so a
// short list costs what it holds; the blocks after it are large ones in
// huge pages.
inline constexpr std::size_t kFirstBlockBytes = kLargeBlockBytes / 8;

class MemoryBlock {
 public:
  MemoryBlock() = default;
  // |bytes| of zeroed memory (rounded up to whole pages). With |hugePages|,
  // backed by huge pages where the system gives them (then a first touch
  // takes one whole; ask for them only where the block will be filled).
  // Throws std::bad_alloc when the system has no room.
  MemoryBlock(std::size_t bytes, bool hugePages);
  ~MemoryBlock();
  MemoryBlock(MemoryBlock&& other) noexcept;
  MemoryBlock& operator=(MemoryBlock&& other) noexcept;
  MemoryBlock(const MemoryBlock&) = delete;
  MemoryBlock& operator=(const MemoryBlock&) = delete;

  char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  void Release();

  char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace tamberlo::platform
