#include "platform/subtree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace tamberlo::platform {
namespace {

// One line of the mount table: a folder of a file system shown at a place.
struct Mount {
  std::uint64_t id = 0;
  std::string device;  // "major:minor"
  std::string root;    // the folder of its file system it shows
  std::string point;   // where it shows it
};

// A field of the mount table, whose blanks and backslashes come as \ooo.
std::string Unescape(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
      out.push_back(
          static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

std::vector<Mount> ReadMounts() {
  std::vector<Mount> mounts;
  std::FILE* file = std::fopen("/proc/self/mountinfo", "re");
  if (!file) return mounts;
  char* line = nullptr;
  std::size_t capacity = 0;
  while (::getline(&line, &capacity, file) > 0) {
    std::vector<std::string_view> fields;
    std::string_view rest(line);
    while (fields.size() < 5) {
      const std::size_t start = rest.find_first_not_of(' ');
      if (start == std::string_view::npos) break;
      rest.remove_prefix(start);
      const std::size_t end = rest.find_first_of(" \n");
      fields.push_back(rest.substr(0, end));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end);
    }
    if (fields.size() < 5) continue;
    Mount mount;
    mount.id = std::strtoull(std::string(fields[0]).c_str(), nullptr, 10);
    mount.device = fields[2];
    mount.root = Unescape(fields[3]);
    mount.point = Unescape(fields[4]);
    mounts.push_back(std::move(mount));
  }
  std::free(line);
  std::fclose(file);
  return mounts;
}

// The path this process sees the open folder |fd| under, or empty.
std::string PathOf(int fd) {
  char link[40];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  std::string path(4096, '\0');
  const ssize_t n = ::readlink(link, path.data(), path.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= path.size() || path[0] != '/') return {};
  path.resize(static_cast<std::size_t>(n));
  if (path.ends_with(" (deleted)")) return {};
  return path;
}

// |inner| is |outer| or lies below it, component by component.
bool PathAtOrBelow(std::string_view outer, std::string_view inner) {
  if (outer == "/") return inner.starts_with('/');
  return inner.starts_with(outer) && (inner.size() == outer.size() || inner[outer.size()] == '/');
}

// |path|, which lies at or below |from|, moved to lie at or below |to|.
std::string Rebase(std::string_view path, std::string_view from, std::string_view to) {
  const std::string_view rest = path.substr(from == "/" ? 0 : from.size());
  if (to == "/") return rest.empty() ? std::string("/") : std::string(rest);
  return std::string(to).append(rest);
}

}  // namespace

int ReadFolderPlace(DirRef dir, FolderPlace& out) {
  struct statx sx{};
  if (::statx(dir.Native(), "", AT_EMPTY_PATH, STATX_INO, &sx) < 0) {
    if (errno != ENOSYS) return errno;
    out.mountRoot = false;
    return ReadIdentity(dir, out.identity);
  }
  out.identity = FileIdentity{makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino};
  out.mountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
  return 0;
}

struct FolderSubtree::State {
  FileIdentity top;
  bool known = false;
  std::string topPath;  // where this process sees the top, or empty
  bool mountsRead = false;
  std::vector<Mount> mounts;  // read once, when first needed
};

FolderSubtree::FolderSubtree(DirRef top) : state_(std::make_unique<State>()) {
  state_->known = top.Valid() && ReadIdentity(top, state_->top) == 0;
  if (state_->known) state_->topPath = PathOf(top.Native());
}

FolderSubtree::~FolderSubtree() = default;

const FileIdentity& FolderSubtree::Top() const { return state_->top; }

bool FolderSubtree::Holds(DirRef dir) {
  State& s = *state_;
  FileIdentity id;
  if (!s.known || ReadIdentity(dir, id) != 0) return false;
  if (id == s.top) return true;
  // Up through the folders it was reached by (from a mount's root, the
  // folder holding its mount point).
  FileIdentity at = id;
  DirHandle up = OpenDirAt(dir, "..");
  for (int steps = 0; steps < 4096 && up.Valid(); ++steps) {
    FileIdentity upId;
    if (ReadIdentity(up, upId) != 0 || upId == at) break;  // the root
    if (upId == s.top) return true;
    at = upId;
    DirHandle next = OpenDirAt(up, "..");
    up = std::move(next);
  }
  // A mount shows a folder of its file system, and everything below it, at
  // its mount point: the folder may also be shown below the top by another
  // mount of its file system (a bind mount) than the one it was reached by.
  if (s.topPath.empty()) return false;
  const std::string path = PathOf(dir.Native());
  if (path.empty()) return false;
  if (!s.mountsRead) {
    s.mounts = ReadMounts();
    s.mountsRead = true;
  }
  const Mount* own = nullptr;
  struct statx sx{};
  if (::statx(dir.Native(), "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) == 0 && (sx.stx_mask & STATX_MNT_ID)) {
    for (const Mount& m : s.mounts) {
      if (m.id == sx.stx_mnt_id) own = &m;
    }
  }
  if (!own) {
    // The mount whose point is nearest above the path (the later one where
    // mounts are stacked).
    for (const Mount& m : s.mounts) {
      if (PathAtOrBelow(m.point, path) && (!own || m.point.size() >= own->point.size())) own = &m;
    }
  }
  if (!own || !PathAtOrBelow(own->point, path)) return false;
  const std::string inFileSystem = Rebase(path, own->point, own->root);
  for (const Mount& m : s.mounts) {
    if (m.device != own->device || !PathAtOrBelow(m.root, inFileSystem)) continue;
    const std::string shown = Rebase(inFileSystem, m.root, m.point);
    if (!PathAtOrBelow(s.topPath, shown)) continue;
    // Shown there unless another mount covers it.
    struct stat st{};
    if (::stat(shown.c_str(), &st) == 0 && FileIdentity{st.st_dev, st.st_ino} == id) return true;
  }
  return false;
}

}  // namespace tamberlo::platform
