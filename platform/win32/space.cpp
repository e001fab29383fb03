/*
 * Reports the space free on a folder's volume and its cluster size, rounds sizes up to whole
 * clusters, and reads a regular file's size. Only the free-space query can fail the call; the
 * cluster query merely refines a default of 1.
 */
#include "platform/space.h"

#include <cerrno>

#include "platform/win32/wide.h"

namespace tamberlo::platform {

int ReadFreeSpace(const std::string& folder, SpaceInfo& out) {
  const std::wstring path = win32::LongPath(folder);
  ULARGE_INTEGER available{};
  // The first output is the space available to the calling user, which can be less than the
  // volume's total free space.
  if (!::GetDiskFreeSpaceExW(path.c_str(), &available, nullptr, nullptr)) return win32::LastErrno();
  out.available = available.QuadPart;
  out.cluster = 1;
  wchar_t root[MAX_PATH + 1] = {};
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  if (::GetVolumePathNameW(path.c_str(), root, MAX_PATH + 1) &&
      ::GetDiskFreeSpaceW(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters)) {
    const std::uint64_t cluster = static_cast<std::uint64_t>(sectorsPerCluster) * bytesPerSector;
    if (cluster > 0) out.cluster = cluster;
  }
  return 0;
}

std::uint64_t RoundToCluster(std::uint64_t size, std::uint64_t cluster) {
  if (cluster <= 1) return size;
  // For example, 5000 bytes with 4096-byte clusters gives (5000 + 4095) / 4096 * 4096 = 8192.
  return (size + cluster - 1) / cluster * cluster;
}

std::optional<std::uint64_t> RegularFileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(win32::LongPath(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  // Folders and reparse points (links and junctions) report no size.
  if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return std::nullopt;
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace tamberlo::platform
