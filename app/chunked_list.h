// A list that grows by whole chunks of many elements: appending never moves
// what is there (references stay valid) and costs an allocation only once
// per chunk, where std::deque allocates every few hundred bytes. The first
// chunk is small (256 KiB) and taken page by page as it fills, so a short
// list costs what it holds; the later ones are blocks of 2 MiB in huge pages
// where the system has them, so a list of hundreds of thousands of elements
// costs a few dozen page faults rather than thousands.
#pragma once

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#include "platform/memory.h"

namespace tamberlo::app {

template <typename T>
class ChunkedList {
 public:
  static constexpr std::size_t kChunk = platform::kLargeBlockBytes / sizeof(T);
  static constexpr std::size_t kFirst = platform::kFirstBlockBytes / sizeof(T);  // elements of the first chunk
  static_assert(kFirst > 0 && alignof(T) <= alignof(std::max_align_t));

  ChunkedList() = default;
  ChunkedList(ChunkedList&& other) noexcept
      : chunks_(std::move(other.chunks_)), size_(std::exchange(other.size_, 0)) {}
  ChunkedList& operator=(ChunkedList&& other) noexcept {
    if (this != &other) {
      clear();
      chunks_ = std::move(other.chunks_);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  ~ChunkedList() { clear(); }

  T& emplace_back() {
    if (chunks_.empty()) {
      chunks_.emplace_back(kFirst * sizeof(T), false);
    } else if (size_ == kFirst + (chunks_.size() - 1) * kChunk) {
      chunks_.emplace_back(kChunk * sizeof(T), true);
    }
    T* slot = new (Slot(size_)) T();
    ++size_;
    return *slot;
  }
  T& operator[](std::size_t i) { return *std::launder(reinterpret_cast<T*>(Slot(i))); }
  const T& operator[](std::size_t i) const { return *std::launder(reinterpret_cast<const T*>(Slot(i))); }
  T& back() { return (*this)[size_ - 1]; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() {
    for (std::size_t i = 0; i < size_; ++i) (*this)[i].~T();
    chunks_.clear();
    chunks_.shrink_to_fit();
    size_ = 0;
  }

 private:
  char* Slot(std::size_t i) const {
    if (i < kFirst) return chunks_[0].data() + i * sizeof(T);
    i -= kFirst;
    return chunks_[1 + i / kChunk].data() + i % kChunk * sizeof(T);
  }

  std::vector<platform::MemoryBlock> chunks_;
  std::size_t size_ = 0;
};

}  // namespace tamberlo::app
