// A list that grows by whole chunks of many elements: appending never moves
// what is there (references stay valid) and costs an allocation only once
// per chunk, where std::deque allocates every few hundred bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace tamberlo::app {

template <typename T, std::size_t kChunk = 4096>
class ChunkedList {
 public:
  T& emplace_back() {
    if (size_ == chunks_.size() * kChunk) chunks_.push_back(std::make_unique<T[]>(kChunk));
    return (*this)[size_++];
  }
  T& operator[](std::size_t i) { return chunks_[i / kChunk][i % kChunk]; }
  const T& operator[](std::size_t i) const { return chunks_[i / kChunk][i % kChunk]; }
  T& back() { return (*this)[size_ - 1]; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    size_ = 0;
  }

 private:
  std::vector<std::unique_ptr<T[]>> chunks_;
  std::size_t size_ = 0;
};

}  // namespace tamberlo::app
