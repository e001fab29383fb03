/*
 * Reads a folder's free space and allocation unit with statvfs, rounds sizes up to whole units,
 * and sizes regular files without following links.
 */
#include "platform/space.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>

namespace tamberlo::platform {

int ReadFreeSpace(const std::string& folder, SpaceInfo& out) {
  struct statvfs st {};
  if (::statvfs(folder.c_str(), &st) != 0) return errno;
  // f_frsize is the unit f_bavail counts in, with f_bsize used when it is 0.
  const std::uint64_t unit = st.f_frsize ? st.f_frsize : st.f_bsize;
  out.available = static_cast<std::uint64_t>(st.f_bavail) * unit;
  out.cluster = unit ? unit : 1;
  return 0;
}

std::uint64_t RoundToCluster(std::uint64_t size, std::uint64_t cluster) {
  if (cluster <= 1) return size;
  // For example, size 5000 with cluster 4096 gives (5000 + 4095) / 4096 = 2 clusters, so 8192.
  return (size + cluster - 1) / cluster * cluster;
}

std::optional<std::uint64_t> RegularFileSize(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace tamberlo::platform
