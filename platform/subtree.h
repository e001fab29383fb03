// Where open folders stand relative to one another, decided by the file
// system's identity of each folder rather than by the path it was reached
// by: a link, a mount point or a bind mount (which shows one folder at more
// than one place) leads into a folder's subtree as surely as a plain
// subfolder does.
#pragma once

#include <memory>

#include "platform/fs.h"

namespace tamberlo::platform {

// What a walk needs to know of a folder it has opened to decide whether it
// can lie somewhere other than below its parent.
struct FolderPlace {
  FileIdentity identity;
  bool mountRoot = false;  // the root of a mount (a bind mount of a folder too), where the system tells
};

// Reads the place of the open folder |dir|. Returns 0 or an errno value.
int ReadFolderPlace(DirRef dir, FolderPlace& out);

// The subtree of one open folder: every folder a walk down from it reaches,
// mount points crossed, links not followed.
class FolderSubtree {
 public:
  // |top| is read now; it need not stay open.
  explicit FolderSubtree(DirRef top);
  ~FolderSubtree();
  FolderSubtree(const FolderSubtree&) = delete;
  FolderSubtree& operator=(const FolderSubtree&) = delete;

  // True when the open folder |dir| is the top folder or is shown anywhere
  // below it. False when it cannot be told (the top could not be read).
  bool Holds(DirRef dir);

  const FileIdentity& Top() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tamberlo::platform
