// Many short texts kept in a few large blocks that never move: adding one
// costs no allocation of its own, and a list of hundreds of thousands of
// paths grows without copying what it already holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tamberlo::app {

class TextBlocks {
 public:
  // Where one text is held.
  struct Ref {
    std::uint32_t block = 0;
    std::uint32_t at = 0;
    std::uint32_t length = 0;
  };

  Ref Add(std::string_view text) {
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < text.size()) {
      blocks_.emplace_back().reserve(text.size() > kBlock ? text.size() : kBlock);
    }
    std::string& block = blocks_.back();
    Ref ref{static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(block.size()),
            static_cast<std::uint32_t>(text.size())};
    block.append(text);
    return ref;
  }
  std::string_view View(Ref ref) const { return std::string_view(blocks_[ref.block]).substr(ref.at, ref.length); }
  void Clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::vector<std::string> blocks_;
};

}  // namespace tamberlo::app
