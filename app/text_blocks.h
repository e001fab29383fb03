// Many paths kept in a few large blocks that never move: adding one costs
// no allocation of its own, and a list of hundreds of thousands of paths
// grows without copying what it already holds. A path is held as its
// folder and its name, and a folder shared with the path before it is
// held once, so a path costs about what its name does.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory.h"

namespace tamberlo::app {

class TextBlocks {
 public:
  // Where one text is held: its folder part (shared) and the rest.
  struct Ref {
    std::uint32_t folder = 0;  // index in folders_
    std::uint32_t block = 0;
    std::uint32_t at = 0;
    std::uint32_t length = 0;
  };

  Ref Add(std::string_view text) {
    // Split after the last separator of either system: any split gives the
    // text back whole, this one lets paths in one folder share it.
    // (A loop of its own: find_last_of searches the set once per character.)
    std::size_t cut = text.size();  // 0 when there is none
    while (cut > 0 && text[cut - 1] != '/' && text[cut - 1] != '\\') --cut;
    return Add(text.substr(0, cut), text.substr(cut));
  }
  // The text |folder| followed by |rest|, given apart.
  Ref Add(std::string_view folder, std::string_view rest) {
    if (folders_.empty() || View(folders_.back()) != folder) folders_.push_back(Store(folder));
    Span name = Store(rest);
    return Ref{static_cast<std::uint32_t>(folders_.size() - 1), name.block, name.at, name.length};
  }
  std::string Text(const Ref& ref) const {
    const std::string_view folder = View(folders_[ref.folder]);
    std::string text;
    text.reserve(folder.size() + ref.length);
    text.append(folder).append(View({ref.block, ref.at, ref.length}));
    return text;
  }
  bool Equals(const Ref& ref, std::string_view text) const {
    const std::string_view folder = View(folders_[ref.folder]);
    return text.size() == folder.size() + ref.length && text.substr(0, folder.size()) == folder &&
           text.substr(folder.size()) == View({ref.block, ref.at, ref.length});
  }
  std::size_t Length(const Ref& ref) const { return folders_[ref.folder].length + ref.length; }
  void Clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    folders_.clear();
    folders_.shrink_to_fit();
  }

 private:
  struct Span {
    std::uint32_t block = 0, at = 0, length = 0;
  };
  Span Store(std::string_view text) {
    if (blocks_.empty() || blocks_.back().memory.size() - blocks_.back().used < text.size()) {
      // As in ChunkedList: a small first block taken page by page, then
      // blocks of 2 MiB in huge pages; a text larger than a block gets a
      // block of its own.
      const std::size_t size = blocks_.empty() ? platform::kFirstBlockBytes : platform::kLargeBlockBytes;
      const bool large = text.size() > size;
      blocks_.push_back(Block{platform::MemoryBlock(large ? text.size() : size, !large && !blocks_.empty()), 0});
    }
    Block& block = blocks_.back();
    Span span{static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(block.used),
              static_cast<std::uint32_t>(text.size())};
    if (!text.empty()) std::memcpy(block.memory.data() + block.used, text.data(), text.size());
    block.used += text.size();
    return span;
  }
  std::string_view View(const Span& span) const {
    return std::string_view(blocks_[span.block].memory.data() + span.at, span.length);
  }

  struct Block {
    platform::MemoryBlock memory;
    std::size_t used = 0;
  };
  std::vector<Block> blocks_;
  std::vector<Span> folders_;
};

}  // namespace tamberlo::app
