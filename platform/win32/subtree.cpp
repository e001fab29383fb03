// Windows has no bind mounts; junctions, folder links and volume mount
// points lead elsewhere. A folder's final path (links and junctions
// resolved, on its volume's own name) tells where it really stands; a
// folder shown below the top only through a volume mounted inside it is not
// seen this way (the walk's identities of the folders it opened still are).
#include <io.h>

#include <string>

#include "platform/subtree.h"
#include "platform/win32/wide.h"

namespace tamberlo::platform {
namespace {

HANDLE NativeOf(DirRef dir) { return reinterpret_cast<HANDLE>(::_get_osfhandle(dir.Native())); }

// The final path of the open folder |dir| in upper case, or empty.
std::wstring FinalPath(DirRef dir) {
  std::wstring path(1024, L'\0');
  for (int tries = 0; tries < 2; ++tries) {
    const DWORD n = ::GetFinalPathNameByHandleW(NativeOf(dir), path.data(), static_cast<DWORD>(path.size()),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_GUID);
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      while (path.size() > 1 && path.back() == L'\\') path.pop_back();
      ::CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
      return path;
    }
    path.assign(n + 1, L'\0');
  }
  return {};
}

}  // namespace

int ReadFolderPlace(DirRef dir, FolderPlace& out) {
  out.mountRoot = false;  // a junction or a mount point is met as a link
  return ReadIdentity(dir, out.identity);
}

struct FolderSubtree::State {
  FileIdentity top;
  bool known = false;
  std::wstring topPath;
};

FolderSubtree::FolderSubtree(DirRef top) : state_(std::make_unique<State>()) {
  state_->known = top.Valid() && ReadIdentity(top, state_->top) == 0;
  if (state_->known) state_->topPath = FinalPath(top);
}

FolderSubtree::~FolderSubtree() = default;

const FileIdentity& FolderSubtree::Top() const { return state_->top; }

bool FolderSubtree::Holds(DirRef dir) {
  State& s = *state_;
  FileIdentity id;
  if (!s.known || ReadIdentity(dir, id) != 0) return false;
  if (id == s.top) return true;
  // Up through the path it was reached by.
  FileIdentity at = id;
  DirHandle up = OpenDirAt(dir, "..");
  for (int steps = 0; steps < 4096 && up.Valid(); ++steps) {
    FileIdentity upId;
    if (ReadIdentity(up, upId) != 0 || upId == at) break;
    if (upId == s.top) return true;
    at = upId;
    DirHandle next = OpenDirAt(up, "..");
    up = std::move(next);
  }
  if (s.topPath.empty()) return false;
  const std::wstring path = FinalPath(dir);
  return path.size() > s.topPath.size() && path.compare(0, s.topPath.size(), s.topPath) == 0 &&
         path[s.topPath.size()] == L'\\';
}

}  // namespace tamberlo::platform
