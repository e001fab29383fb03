#include "platform/paths.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/fs.h"

namespace tamberlo::platform {

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  AppendSeparator(path);
  path.append(name);
  return path;
}

bool AppendSeparator(std::string& path) {
  if (!path.empty() && path.back() == kPathSeparator) return false;
  path.push_back(kPathSeparator);
  return true;
}

std::string WithoutFinalSeparator(const std::string& path) {
  return path.size() > 1 && path.back() == kPathSeparator ? path.substr(0, path.size() - 1) : path;
}

bool FolderIsAtOrBelow(const std::string& outer, const std::string& inner, bool* same) {
  if (same) *same = false;
  struct stat outerStat{};
  UniqueFd outerFd(OpenDirPath(outer));
  if (!outerFd.Valid() || ::fstat(outerFd.Get(), &outerStat) != 0) return false;
  UniqueFd at(OpenDirPath(inner));
  if (!at.Valid()) return false;
  for (bool first = true;; first = false) {
    struct stat st{};
    if (::fstat(at.Get(), &st) != 0) return false;
    if (st.st_dev == outerStat.st_dev && st.st_ino == outerStat.st_ino) {
      if (same) *same = first;
      return true;
    }
    UniqueFd up(::openat(at.Get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!up.Valid()) return false;
    struct stat upStat{};
    if (::fstat(up.Get(), &upStat) != 0) return false;
    if (upStat.st_dev == st.st_dev && upStat.st_ino == st.st_ino) return false;  // the root
    at = std::move(up);
  }
}

}  // namespace tamberlo::platform
