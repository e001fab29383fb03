/*
 * Moves and destroys MemoryBlock. A move leaves its source null with size 0, and move assignment
 * releases the target's own block before it takes the other's.
 */
#include "platform/memory.h"

#include <utility>

namespace tamberlo::platform {

MemoryBlock::MemoryBlock(MemoryBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MemoryBlock& MemoryBlock::operator=(MemoryBlock&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

MemoryBlock::~MemoryBlock() { Release(); }

}  // namespace tamberlo::platform
