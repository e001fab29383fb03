// Free space and allocation unit of the file system holding a folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tamberlo::platform {

struct SpaceInfo {
  std::uint64_t available = 0;  // bytes an unprivileged writer may still use
  std::uint64_t cluster = 0;    // allocation unit in bytes (1 when unknown)
};

// Reads the space of the file system holding |folder|. Returns 0 or an
// errno value.
int ReadFreeSpace(const std::string& folder, SpaceInfo& out);

// The size of the regular file at |path| (a link is not followed), or
// nothing when no regular file stands there.
std::optional<std::uint64_t> RegularFileSize(const std::string& path);

// |size| rounded up to whole clusters (0 stays 0).
std::uint64_t RoundToCluster(std::uint64_t size, std::uint64_t cluster);

}  // namespace tamberlo::platform
