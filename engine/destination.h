// The two sides of a walk that meet in one folder level: the walk reads the
// source, and the destination side makes the folders, writes the copies
// and gives them their names. The walk writes only through IDestination;
// a capacity check is the destination that writes nothing. Internal to the
// walker.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/copy_workers.h"
#include "engine/sink.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "platform/subtree.h"

namespace tamberlo::engine {

using platform::FileIdentity;
using IdentitySet = std::unordered_set<FileIdentity, platform::FileIdentityHash>;

// The names the run's selected files and folders claimed in one destination
// folder so far, in walk order. A copy whose name no earlier claim may meet
// takes its name on the thread that wrote it, so the round trips of
// renaming overlap on a slow destination; any other takes it in walk
// order, where the first of two files meeting at one name keeps it. Two
// names may meet when their folded keys (FoldedNameKey) are equal; a name
// without a key may meet any name at all.
struct NameClaims {
  std::unordered_set<std::string> folded;  // the keys of the names claimed
  bool unsure = false;                     // a name without a key was claimed

  // Claims |name|; true when no earlier claim may name the same entry.
  bool Claim(std::string_view name);
};

// What decides, in one destination folder on a file system that numbers its
// files per name (FUSE), whether an entry found under a name may be
// replaced. The file system does the folding; this only knows which exact
// names the folder held before the run and which ones the run wrote. Source
// folders whose names the file system takes for one share the guard of the
// one folder they all go to, at every depth.
struct NameGuard {
  std::unordered_set<std::string> before;   // names present when the run first opened the folder
  std::unordered_set<std::string> written;  // files and folders this run put there
  // The guards of the subfolders the run went into, by the names it used,
  // and those names that the folder did not hold before the run.
  std::unordered_map<std::string, std::shared_ptr<NameGuard>> folders;
  std::vector<std::string> unlisted;
  NameClaims claims;    // shared by every source folder that writes here
  bool merged = false;  // nothing in the folder may be replaced (all of it may be this run's)
  bool folded = false;  // a name was resolved to an entry stored under another name and replaced

  // The guard of the subfolder found under |name| (not made by this run),
  // when the run went into it before, under that name or one the file
  // system may take for it; null otherwise.
  std::shared_ptr<NameGuard> FolderFor(const std::string& name) const;
  void AddFolder(const std::string& name, const std::shared_ptr<NameGuard>& guard) {
    if (folders.emplace(name, guard).second && !before.count(name)) unlisted.push_back(name);
  }
};

// One folder level of the walk. It holds only what this level needs: the
// two path prefixes for the lists, the source enumeration, and the
// destination folder once it is known to exist. Copies waiting to take
// their names share it, so it lives until the last of them is done.
struct Level {
  std::shared_ptr<Level> parent;
  std::string name;                             // this folder's name in its parent
  const std::string* topDestination = nullptr;  // set on the top level only
  std::string S, D;                             // path prefixes ending with a separator
  std::size_t dLegacy = static_cast<std::size_t>(-1);
  FileIdentity identity;                        // the source folder's
  std::unique_ptr<platform::DirReader> reader;  // the source folder, open while its files wait for copying
  platform::DirHandle destination;
  bool destinationFailed = false;
  bool destinationMade = false;  // this run made the folder: all in it is ours
  std::uint64_t destinationDevice = 0;
  long long newFileGroup = -1;       // the group files made in it get
  bool inheritsAcl = true;           // it may give new files an access ACL
  bool reported = false;             // this folder already has its failure line
  std::shared_ptr<NameGuard> names;  // only where identities are per name
  NameClaims* claims = nullptr;        // the destination folder's, once it is open
  std::vector<std::string> unclaimed;  // subfolders met before it was open
  std::int64_t timeStep = 0;         // of the destination's times, once asked
  std::string scratch;

  std::size_t DLegacyLength() {
    if (dLegacy == static_cast<std::size_t>(-1)) dLegacy = platform::LegacyLength(D);
    return dLegacy;
  }
  const std::string& Join(const std::string& prefix, std::string_view tail) {
    scratch.assign(prefix);
    scratch.append(tail);
    return scratch;
  }
};
using LevelPtr = std::shared_ptr<Level>;

// One selected file's copy, written by a worker into its destination folder
// where no one sees it; it takes its name later, in walk order, or (where
// no earlier file may meet its name) as soon as it is complete.
struct FileCopy : CopyWorkers::Task {
  platform::DirRef srcDir;
  std::string srcName;
  platform::FileAttributes attributes;
  platform::StageTarget target;
  platform::StagedCopy staged;
  int error = 0;
  // Take the name on the thread that wrote the copy once it is complete
  // (only where it is free): set where no earlier file may meet this name.
  bool nameEarly = false;
  bool stampAfterRename = false;
  std::string name;
  bool named = false;  // the copy took its name where it was written
  int nameError = 0;   // what went wrong after it took it (its times set again)
};

// Writes |copy| (on any thread, with that thread's |cache|); a copy that
// may take its name early takes it here when it is free.
void WriteCopy(FileCopy& copy, platform::CopyCache& cache);

// Where the source and the destination lie, for the walk (which folders
// it enters) and the destination side (which folders it writes in).
struct WalkPlaces {
  FileIdentity sourceTop;          // the source folder's
  IdentitySet destinationFolders;  // the destination and every folder this run made or wrote in it
  IdentitySet linkedSources;       // source folders entered through a link or a mount point
  std::unique_ptr<platform::FolderSubtree> sourceTree, destinationTree;
  bool sourceInDestination = false;  // the source lies inside the destination
  bool destinationInSource = false;  // the destination lies inside the source (the walk passes over it)
};

// The failure line of a folder level (once per level), in walk order.
using FolderLineFn = std::function<void(Level& level, std::string_view path)>;

// Where the walk writes.
class IDestination {
 public:
  virtual ~IDestination() = default;
  // Makes sure the level's destination folder exists (with its missing
  // parents) and is open. Returns it, or no folder (not Valid) when it
  // cannot be had (its failure line is reported).
  virtual platform::DirRef MakeFolder(Level& level) = 0;
  // Stages the copy of the selected file |name| in |srcDir| (|attributes|
  // read) to be written under |target| in the level's folder: |copy| is
  // made, or not when nothing is written. Returns why there is no copy (an
  // errno value or a reason of engine/walker.h), or 0. |alreadyThere|: the
  // destination holds the file already (skip-same; looked at again later).
  virtual int StageCopy(Level& level, platform::DirRef srcDir, const char* name,
                        const platform::FileAttributes& attributes, const std::string& target,
                        std::unique_ptr<FileCopy>& copy, bool& alreadyThere) = 0;
  // Claims, in walk order, the name of the subfolder |name| of the level's
  // folder: no file after it takes early a name that may meet it.
  virtual void ClaimFolderName(Level& level, const char* name) = 0;
  // Does the destination still hold, in walk order, the file found there
  // when it was judged (then it counts as written by this run)?
  virtual bool StillThere(Level& level, const FileCopy& copy, const std::string& target) = 0;
  // Whether a written copy waits for ReadBack before it takes its name (the
  // read-back asked for).
  virtual bool ReadsBackLater() const { return false; }
  // Reads back a group of written copies, each in its level (in walk
  // order), once they have gone to their devices together; a copy found
  // different or unreadable keeps why in its error (and no name). Runs on
  // a thread of its own, reporting nothing: |cache| calls nothing between
  // chunks.
  virtual void ReadBack(const std::vector<std::pair<Level*, FileCopy*>>& copies, const platform::CopyCache& cache) {
    (void)copies, (void)cache;
  }
  // Gives a written copy its name, in walk order (or records the name it
  // took early). Returns 0 or why the copy has none.
  virtual int TakeName(Level& level, FileCopy& copy, const std::string& target) = 0;
  // The folder |child| and everything inside it are done: it is made if
  // missing and given the source folder's times.
  virtual void SetFolderTimes(Level& child) = 0;
  // Writes what the run wrote back to the devices before the end report.
  virtual void Flush(IWalkSink& sink) = 0;
};

// The destination of a copy run. |cache|: the walk's own (the names are
// taken on its thread).
std::unique_ptr<IDestination> MakeWritingDestination(WalkPlaces& places, platform::CopyCache& cache,
                                                     FolderLineFn folderLine, bool skipSame, bool verify);
// The destination of a capacity check: it writes nothing.
std::unique_ptr<IDestination> MakeCheckingDestination();

}  // namespace tamberlo::engine
