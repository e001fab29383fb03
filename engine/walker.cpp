#include "engine/walker.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>
#include <deque>
#include <future>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/abort_flag.h"
#include "engine/copy_workers.h"
#include "engine/folder_times.h"
#include "engine/judge.h"
#include "engine/messages.h"
#include "engine/names.h"
#include "engine/read_ahead.h"
#include "engine/uCode.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "platform/localtime.h"
#include "platform/paths.h"
#include "platform/subtree.h"

namespace tamberlo::engine {
namespace {

using platform::DirReader;


constexpr int kShiftJis = 932;
constexpr std::size_t kDetectBytes = 8;
constexpr unsigned kCaptionEvery = 12;

using platform::FileIdentity;
using platform::FileIdentityHash;
using IdentitySet = std::unordered_set<FileIdentity, FileIdentityHash>;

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

// Could a file system that folds names resolve |a| and |b| to one entry?
// Without its rules at hand: when they are equal but for ASCII case and
// trailing dots and blanks, and whenever either holds a letter beyond ASCII
// or a short-name tilde, whose folding is the file system's own.
bool MayNameOneEntry(std::string_view a, std::string_view b) {
  const auto trimmed = [](std::string_view s) {
    while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.remove_suffix(1);
    return s;
  };
  const auto unsure = [](std::string_view s) {
    for (unsigned char c : s) {
      if (c >= 0x80 || c == '~') return true;
    }
    return false;
  };
  if (unsure(a) || unsure(b)) return true;
  a = trimmed(a);
  b = trimmed(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::shared_ptr<NameGuard> NameGuard::FolderFor(const std::string& name) const {
  if (auto found = folders.find(name); found != folders.end()) return found->second;
  // Two names the folder listed are two entries; only a name it did not
  // list can have been resolved to another's entry.
  if (before.count(name)) {
    for (const std::string& other : unlisted) {
      if (MayNameOneEntry(other, name)) return folders.at(other);
    }
  } else {
    for (const auto& [other, guard] : folders) {
      if (MayNameOneEntry(other, name)) return guard;
    }
  }
  return nullptr;
}

// One folder level of the walk. It holds only what this level needs: the
// two path prefixes for the lists, the source enumeration, and the
// destination folder once it is known to exist. Copies waiting to take
// their names share it, so it lives until the last of them is done.
struct Level {
  std::shared_ptr<Level> parent;
  std::string name;                    // this folder's name in its parent
  const std::string* topDestination = nullptr;  // set on the top level only
  std::string S, D;                    // path prefixes ending with a separator
  std::size_t dLegacy = static_cast<std::size_t>(-1);
  FileIdentity identity;               // the source folder's
  std::unique_ptr<DirReader> reader;   // the source folder, open while its files wait for copying
  platform::DirHandle destination;
  bool destinationFailed = false;
  bool destinationMade = false;        // this run made the folder: all in it is ours
  std::uint64_t destinationDevice = 0;
  long long newFileGroup = -1;         // the group files made in it get
  bool inheritsAcl = true;             // it may give new files an access ACL
  bool reported = false;               // this folder already has its failure line
  std::shared_ptr<NameGuard> names;    // only where identities are per name
  std::int64_t timeStep = 0;           // of the destination's times, once asked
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
// where no one sees it; it takes its name later, in walk order.
struct FileCopy : CopyWorkers::Task {
  platform::DirRef srcDir;
  std::string srcName;
  platform::FileAttributes attributes;
  platform::StageTarget target;
  platform::StagedCopy staged;
  int error = 0;
};

// What the walk reports, in walk order: a long-name line, a selected file
// (its processed-list line, its copy, its failure and long-path lines), or
// a folder whose contents are done (made if missing, given its times).
struct Step {
  enum class Kind { kLine, kFile, kFolder } kind = Kind::kLine;
  std::string text;    // the line; the file's source path
  std::uint64_t size = 0;
  LevelPtr level;      // the file's folder; the folder to finish
  std::string target;  // the file's destination name
  std::unique_ptr<FileCopy> copy;  // the file's copy, when one is made
  int error = 0;       // why the file is not copied, when it is not; why a line's failure happened
  std::string longPath;  // the file's long-path line, or empty
  bool alreadyThere = false;  // the destination held it when it was judged: no copy made yet
  bool announced = false;     // its processed-list line is shown (its copy has started)
};

class Walker {
 public:
  Walker(const IRunConditions& conditions, IWalkSink& sink) : conditions_(conditions), sink_(sink) {
    cache_.isRoot = platform::RunningAsAdministrator();
    cache_.cancel = &StopCopyFlag;
    workerCache_ = cache_;  // no waiting work between chunks on a worker's thread
    cache_.betweenChunks = [](void* context) { static_cast<Walker*>(context)->BetweenChunks(); };
    cache_.betweenChunksContext = this;
    skipSame_ = conditions_.SkipSame();
    verify_ = conditions_.Verify();
    skipLinks_ = conditions_.Links() == SourceLinks::kSkip;
    danglingBySource_ = conditions_.DanglingLinkBySource();
    const unsigned jobs = conditions_.CapacityCheck() ? 1 : conditions_.Jobs();
    // A capacity check writes nothing: a second processor reads attributes.
    if (conditions_.CapacityCheck() && conditions_.Jobs() > 1) readAhead_ = std::make_unique<ReadAhead>();
    if (jobs > 1) {
      // The walk writes copies too whenever it would wait for one.
      workers_ = std::make_unique<CopyWorkers>(jobs - 1, &AbortFlag);
      maxPending_ = 16 * jobs;
    }
  }

  ~Walker() {
    workers_.reset();  // before the folders the copies write into are closed
  }

  void Run(const std::string& source, const std::string& destination) {
    auto top = std::make_shared<Level>();
    top->S = source;
    top->D = destination;
    platform::AppendSeparator(top->S);
    platform::AppendSeparator(top->D);
    top->topDestination = &destination;
    // The destination folder itself is never walked as a source folder,
    // also where a link in the source leads into it.
    platform::DirHandle destinationDir = platform::OpenDirPath(destination);
    {
      FileIdentity id;
      if (destinationDir.Valid() && platform::ReadIdentity(destinationDir, id) == 0) destinationFolders_.insert(id);
    }
    platform::DirHandle dir = platform::OpenDirPath(source);
    if (!dir.Valid()) {
      FolderLine(*top, platform::WithoutFinalSeparator(source));  // cannot be listed: nothing of it is copied
    } else {
      platform::ReadIdentity(dir, top->identity);
      sourceTop_ = top->identity;
      // Where the two trees lie relative to each other, once.
      sourceTree_ = std::make_unique<platform::FolderSubtree>(dir);
      if (destinationDir.Valid()) {
        destinationTree_ = std::make_unique<platform::FolderSubtree>(destinationDir);
        sourceInDestination_ = destinationTree_->Holds(dir);
        destinationInSource_ = sourceTree_->Holds(destinationDir);
      }
      destinationDir = {};
      WalkFolder(top, std::move(dir));
    }
    // Stop hands out no more work: what has not started is dropped, what
    // is in hand finishes (or, stopped inside its data, is removed).
    if (AbortFlag.load(std::memory_order_relaxed) && workers_) workers_->DropQueued();
    ReleaseAll();
    workers_.reset();
    if (!conditions_.CapacityCheck()) Flush();
  }

 private:
  // ---- Reporting in walk order ----

  void Emit(Step&& step) {
    if (pending_.empty() || releasing_) {
      Release(step);
      return;
    }
    pending_.push_back(std::move(step));
  }

  // |reason|: why, as an errno value, when the line reports a failure.
  void Line(std::string line, int reason = 0) {
    Step step;
    step.text = std::move(line);
    step.error = reason;
    Emit(std::move(step));
  }

  // Releases the steps at the head whose copies are done; with |all|,
  // waits for each in turn. The window's waiting work runs while it waits.
  void ReleaseReady(bool all) {
    while (!pending_.empty()) {
      Announce();
      Step& head = pending_.front();
      if (head.copy && !head.alreadyThere && workers_ && !workers_->Finished(*head.copy)) {
        if (!all) return;
        WaitFor(*head.copy);
      }
      Step step = std::move(head);
      pending_.pop_front();
      if (announcedUpTo_ > 0) --announcedUpTo_;
      Release(step);
    }
  }
  void ReleaseAll() { ReleaseReady(true); }

  // Shows the processed-list lines of the waiting files whose copies have
  // started, in walk order, as a sequential run shows each as its copy
  // starts. It stops at a copy not started yet (after a Stop, one that
  // never will) and at a file found already there, which is looked at
  // again only at its turn (its line and its mark come together then).
  void Announce() {
    while (announcedUpTo_ < pending_.size()) {
      Step& step = pending_[announcedUpTo_];
      if (step.kind == Step::Kind::kFile && !step.announced) {
        if (step.alreadyThere) return;
        if (step.copy) {
          const int state = step.copy->state.load();
          if (state == CopyWorkers::Task::kQueued || state == CopyWorkers::Task::kDropped) return;
        } else if (AbortFlag.load(std::memory_order_relaxed)) {
          return;  // (one that is not copied: after a Stop it is not listed)
        }
        step.announced = true;
        sink_.AddProcessed(step.text, step.size);
      }
      ++announcedUpTo_;
    }
  }

  // Between two chunks of a copy the walk writes itself: the lines of the
  // copies the workers start meanwhile are shown too.
  void BetweenChunks() {
    if (workers_) Announce();
    sink_.BetweenChunks();
  }

  // Makes room for one more step: memory and open files stay bounded.
  void MakeRoom() {
    ReleaseReady(false);
    while (pending_.size() >= maxPending_) {
      WaitFor(*pending_.front().copy);
      ReleaseReady(false);
    }
  }

  // Waits for a copy in hand while the window's waiting work runs. Rather
  // than wait while copies not started are queued, the walk writes them
  // itself, oldest first (with its own cache, so the window's waiting work
  // runs inside a large file as in a sequential run). A Stop seen meanwhile
  // hands out no more work: the copies not started are dropped.
  void WaitFor(FileCopy& copy) {
    while (!workers_->Finished(copy)) {
      if (CopyWorkers::Task* task = workers_->TakeQueued()) {
        Announce();  // its line shows as its copy starts
        RunCopy(static_cast<FileCopy&>(*task), cache_);
        workers_->Done(*task);
      } else if (workers_->WaitFor(copy, 20)) {
        break;
      }
      Announce();
      sink_.ProcessMessages();
      if (AbortFlag.load(std::memory_order_relaxed)) workers_->DropQueued();
    }
  }

  void Release(Step& step) {
    releasing_ = true;
    switch (step.kind) {
      case Step::Kind::kLine:
        sink_.AddLongName(step.text);
        if (step.error) sink_.LastProblemReason(step.error);
        break;
      case Step::Kind::kFile:
        ReleaseFile(step);
        break;
      case Step::Kind::kFolder:
        FinishFolder(*step.level);
        break;
    }
    releasing_ = false;
  }

  void ReleaseFile(Step& step) {
    if (step.copy && step.copy->Dropped()) return;  // stopped before it started: neither listed nor copied
    // A file whose copy a worker wrote has started; any other starts now,
    // on this thread, and after a Stop it never does.
    const bool handedOut = step.copy && workers_ && !step.alreadyThere;
    if (!step.announced && !handedOut && AbortFlag.load(std::memory_order_relaxed)) return;
    // Looked at before its line is shown: the line and its mark come
    // together (the read-back may let the lines of other copies through).
    const bool there =
        !conditions_.CapacityCheck() && step.alreadyThere && StillThere(*step.level, *step.copy, step.target);
    if (!step.announced) sink_.AddProcessed(step.text, step.size);
    if (!conditions_.CapacityCheck()) {
      int err = step.error;
      if (there) {
        sink_.AlreadyThere(step.text);
        step.copy.reset();
      }
      const bool written = step.copy != nullptr;
      if (written) {
        // Not handed to a worker (one file at a time, or one found already
        // there and gone or changed since): copied here, now.
        if (!handedOut) RunCopy(*step.copy, cache_);
        err = step.copy->error ? step.copy->error : TakeNameFor(*step.level, *step.copy, step.target);
        if (err == EILSEQ && verify_) err = kReasonCopyDiffers;
        step.copy.reset();  // an unnamed copy that could not take its name is removed here
      }
      // (A file with an error and no copy was never opened: not a regular
      // file, or its copy could not be prepared.)
      if (written || err) sink_.FileCopied(step.text, err);
      if (err) {
        sink_.AddLongName(std::string(kFailureMark) + step.text);
        sink_.LastProblemReason(err);
      }
    }
    if (!step.longPath.empty()) sink_.AddLongName(step.longPath);
  }

  // The destination's step of times, asked once per folder and file system.
  std::int64_t TimeStepFor(Level& level) {
    if (level.timeStep == 0) {
      auto known = timeSteps_.find(level.destinationDevice);
      level.timeStep = known != timeSteps_.end() ? known->second : platform::TimeStepOf(level.destination);
      timeSteps_.emplace(level.destinationDevice, level.timeStep);
    }
    return level.timeStep;
  }

  // Does the destination still hold, now in walk order, the file found there
  // when the walk judged it, and is it one that was there before the run
  // (one this run wrote for another source file is not this file's copy)?
  // It then counts as written by this run: no later source file replaces it.
  bool StillThere(Level& level, const FileCopy& copy, const std::string& target) {
    FileIdentity found;
    if (!platform::HoldsSameFile(level.destination, target.c_str(), copy.attributes, TimeStepFor(level), found)) {
      return false;
    }
    // With the read-back asked for, a file left in place is read back too:
    // one that differs from its source (or cannot be read) is copied anew.
    if (verify_ && platform::CompareWithSource(copy.srcDir, copy.srcName.c_str(), level.destination, target.c_str(),
                                               TimeStepFor(level), cache_) != 0) {
      return false;
    }
    if (level.names) {
      NameGuard& guard = *level.names;
      if (guard.merged || guard.folded || guard.written.count(target) || !guard.before.count(target)) return false;
      guard.written.insert(target);
    } else {
      if (writtenFiles_.count(found)) return false;
      writtenFiles_.insert(found);
    }
    return true;
  }

  static void RunCopy(FileCopy& copy, platform::CopyCache& cache) {
    copy.error = platform::StageCopy(copy.srcDir, copy.srcName.c_str(), copy.target, &copy.attributes, cache,
                                     copy.staged);
  }

  // Each worker's own cache, started from the walk's.
  platform::CopyCache& WorkerCache() {
    thread_local platform::CopyCache cache = workerCache_;
    return cache;
  }

  void FolderLine(Level& level, std::string_view path) {
    if (level.reported) return;
    level.reported = true;
    Line(std::string(kFailureMark).append(path));
  }

  // ---- Destination folders ----

  // Makes sure the level's destination folder exists (with its missing
  // parents) and is open. Folders below the top are opened without
  // following links: a link, or a file, standing where a folder goes fails
  // it, and nothing of its subtree is written there. Returns the folder, or
  // no folder (not Valid) when it cannot be had.
  platform::DirRef EnsureDestination(Level& level) {
    if (level.destination.Valid()) return level.destination;
    if (level.destinationFailed) return {};
    bool created = false;
    platform::DirHandle fd;
    // A folder that cannot be made or opened gets its failure line (once;
    // the folders below it fail with it and say nothing more), so a mirror
    // with folders missing is never reported as complete.
    if (!level.parent) {
      fd = platform::OpenDirPath(*level.topDestination);
      if (!fd.Valid()) FolderLine(level, platform::WithoutFinalSeparator(level.S));
    } else {
      const platform::DirRef parent = EnsureDestination(*level.parent);
      if (parent.Valid()) fd = platform::MakeAndOpenDestinationDirAt(parent, level.name.c_str(), created);
      if (parent.Valid() && !fd.Valid()) FolderLine(level, platform::WithoutFinalSeparator(level.S));
    }
    platform::FolderInfo info;
    if (!fd.Valid() || platform::ReadFolderInfo(fd, info) != 0) {
      level.destinationFailed = true;
      return {};
    }
    if (!created && IsInSource(level, fd, info)) {
      // The copy would write into its own source: the folder gets its line
      // and nothing below it is written.
      FolderLine(level, platform::WithoutFinalSeparator(level.S));
      level.destinationFailed = true;
      return {};
    }
    level.destination = std::move(fd);
    const platform::DirRef dir = level.destination;
    // A folder this run made, met again under another name (a destination
    // that takes two names for one): everything in it is still ours.
    const bool ours = created || madeFolders_.count(info.identity);
    level.destinationMade = ours;
    level.destinationDevice = info.identity.device;
    level.newFileGroup = info.newFileGroup;
    level.inheritsAcl = info.defaultAcl;
    destinationFolders_.insert(info.identity);
    if (created) madeFolders_.insert(info.identity);
    AddFlushTarget(level, info.identity.device);

    NameGuard* parentNames = level.parent ? level.parent->names.get() : nullptr;
    const bool stable = level.parent && level.parent->destinationDevice == info.identity.device
                            ? !parentNames
                            : platform::IdentitiesAreStable(dir);
    bool known = false;  // the folder's guard was made when the run went into it before
    if (!stable) {
      // The folder another source folder of this run went into already,
      // under a name the file system takes for this one: its guard is
      // shared, so what one wrote the other never replaces.
      if (parentNames && !created) level.names = parentNames->FolderFor(level.name);
      known = level.names != nullptr;
      if (!known) {
        level.names = std::make_shared<NameGuard>();
        // A folder this run made holds only what this run writes, and below a
        // merged folder every folder is merged too.
        level.names->merged = created || (parentNames && parentNames->merged);
      }
    }
    if (!created) {
      // A folder left read-only by an earlier run's copy of a read-only
      // source folder: its times and mode are set again after its contents.
      platform::RestoreOwnerRights(dir, info);
      if (!known) {
        std::vector<std::string> names;
        platform::SweepFolder(dir, level.names ? &names : nullptr);
        if (level.names) {
          level.names->before.insert(std::make_move_iterator(names.begin()), std::make_move_iterator(names.end()));
          // Found under a name its parent did not hold, and the run wrote
          // there already: whatever is inside may be ours.
          if (parentNames && !parentNames->before.count(level.name) && !parentNames->written.empty()) {
            level.names->merged = true;
          }
        }
      }
    }
    if (parentNames) {
      parentNames->written.insert(level.name);
      parentNames->AddFolder(level.name, level.names);
    }
    return dir;
  }

  // Is the destination folder |dir|, found already there, the source folder
  // or one the walk entered through a link, or (a mount's root) shown
  // anywhere below the source? A folder made by this run is none of these,
  // and a plain subfolder lies where its parent does. A destination inside
  // the source is the walk's own and passed over by it.
  bool IsInSource(const Level& level, platform::DirRef dir, const platform::FolderInfo& info) {
    if (info.identity == sourceTop_ || linkedSources_.count(info.identity)) return true;
    if (!level.parent || destinationInSource_ || !sourceTree_) return false;
    if (!info.mountRoot && info.identity.device == level.parent->destinationDevice) return false;
    return sourceTree_->Holds(dir);
  }

  // May the entry found under |name| in the level's destination folder be
  // replaced? Never when this run wrote it: within one run a file written
  // by it is never replaced by another source file, whatever names the
  // file system takes to be the same (case, Unicode folding, width).
  bool MayReplace(Level& level, const platform::EntryProbe& probe, const std::string& name) {
    if (!level.names) return !writtenFiles_.count(probe.identity);
    NameGuard& guard = *level.names;
    if (guard.merged || guard.written.count(name)) return false;
    if (guard.before.count(name)) return !guard.folded;
    // Found under a name the folder did not hold: the file system resolved
    // it to an entry stored under another name. Only before the run wrote
    // anything here can that entry be an old one.
    if (!guard.written.empty()) return false;
    guard.folded = true;
    return true;
  }

  // Where a selected file's copy is written. Returns an errno value when it
  // cannot be.
  int PrepareCopy(Level& level, platform::DirRef srcDir, const char* name, const platform::FileAttributes& source,
                  FileCopy& copy) {
    const platform::DirRef destination = EnsureDestination(level);
    if (!destination.Valid()) return ENOENT;
    copy.srcDir = srcDir;
    copy.srcName = name;
    copy.attributes = source;
    copy.target.dir = destination;
    // In a folder this run made, whatever stands under a name is this
    // run's own: the copy takes the name only when it is free, and may be
    // written unnamed. Elsewhere the run must know what it wrote.
    const bool onlyNew = level.destinationMade && !level.names;
    copy.target.unnamed = onlyNew;
    copy.target.wantIdentity = !onlyNew && !level.names;
    copy.target.newFileGroup = level.newFileGroup;
    copy.target.inheritsAcl = level.inheritsAcl;
    copy.target.verify = verify_;
    if (verify_) copy.target.timeStep = TimeStepFor(level);
    return 0;
  }

  // Gives a finished copy its name, in walk order: the first of two files
  // that meet at one name keeps it, the second fails.
  int TakeNameFor(Level& level, FileCopy& copy, const std::string& target) {
    platform::StagedCopy& staged = copy.staged;
    cache_.stampAfterRename = level.names != nullptr;  // file systems in user space
    int err = platform::TakeName(staged, target.c_str(), false, cache_);
    if (err == EEXIST && !(level.destinationMade && !level.names)) {
      // Something stands there: replaced only where it may be.
      platform::EntryProbe probe;
      err = platform::ProbeEntryAt(level.destination, target.c_str(), probe);
      if (!err && probe.exists) {
        if (probe.isDirectory) err = EISDIR;
        else if (!MayReplace(level, probe, target)) err = EEXIST;
        // A write-protected file stays as it is, as the platform copy does.
        else if (probe.isRegular && !probe.writable) err = EACCES;
        else err = platform::TakeName(staged, target.c_str(), true, cache_);
      } else if (!err) {
        err = platform::TakeName(staged, target.c_str(), false, cache_);  // gone meanwhile
      }
    }
    if (!err) {
      if (level.names) level.names->written.insert(target);
      else if (copy.target.wantIdentity) writtenFiles_.insert(staged.identity);
    }
    // The copy and its folder are there: a name that cannot be made in it
    // is one its file system does not take (exFAT and FAT refuse ":" and
    // others; file systems in user space say ENOENT, EINVAL or, where
    // nothing stands under the name, EPERM).
    if (err == ENOENT || err == EINVAL) {
      err = kReasonNameRefused;
    } else if (err == EPERM) {
      platform::EntryProbe probe;
      if (platform::ProbeEntryAt(level.destination, target.c_str(), probe) != 0 || !probe.exists) {
        err = kReasonNameRefused;
      }
    }
    return err;
  }

  void AddFlushTarget(const Level& level, std::uint64_t device) {
    for (const auto& target : flushTargets_) {
      if (target.device == device) return;
    }
    platform::DirHandle copy = level.destination.Duplicate();
    if (copy.Valid()) flushTargets_.push_back(FlushTarget{device, std::move(copy), platform::WithoutFinalSeparator(level.D)});
  }

  // Writes everything the run wrote back to the devices before the end
  // report, so a stick pulled when the report appears holds the whole copy.
  // The window keeps its waiting work running meanwhile.
  void Flush() {
    for (auto& target : flushTargets_) {
      const platform::DirRef dir = target.dir;
      int err = 0;
      try {
        std::future<int> result = std::async(std::launch::async, [dir] { return platform::FlushFileSystem(dir); });
        const std::uint64_t start = platform::TickCountMs();
        while (result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
          if (platform::TickCountMs() - start > 300) sink_.Flushing();
        }
        err = result.get();
      } catch (const std::system_error&) {
        err = platform::FlushFileSystem(dir);  // no thread to flush on: the walk's own waits
      }
      if (err != 0) {
        sink_.AddLongName(std::string(kFailureMark) + target.path);
        sink_.LastProblemReason(err);
      }
    }
  }

  static bool IsAncestor(const Level& level, const FileIdentity& identity) {
    for (const Level* l = &level; l; l = l->parent.get()) {
      if (l->identity == identity) return true;
    }
    return false;
  }

  // ---- The walk ----

  // Whether |entry| is a link (looked at without following it where the
  // listing did not say).
  static bool IsLink(platform::DirRef dir, const ReadAhead::Entry& entry) {
    if (entry.type == DirReader::Type::kLink) return true;
    if (entry.type != DirReader::Type::kUnknown) return false;
    platform::EntryProbe probe;
    return platform::ProbeEntryAt(dir, entry.name, probe) == 0 && probe.isLink;
  }

  // |level| knows its folder's identity already.
  void WalkFolder(const LevelPtr& level, platform::DirHandle dir) {
    level->reader = std::make_unique<DirReader>(std::move(dir));
    DirReader& reader = *level->reader;
    if (!reader.Ok()) {
      FolderLine(*level, platform::WithoutFinalSeparator(level->S));
      return;
    }
    const platform::DirRef srcDir = reader.Dir();
    bool destinationChecked = false;
    unsigned counter = 0;
    DirReader::Entry listed{};
    ReadAhead::Entry entry;
    // (withdrawn from the read-ahead when it goes, before the folder closes)
    std::unique_ptr<ReadAhead::Batch> batch = readAhead_ ? std::make_unique<ReadAhead::Batch>(*readAhead_) : nullptr;

    while (!AbortFlag.load(std::memory_order_relaxed)) {
      const ReadAhead::Entry* next = &entry;
      if (batch) {
        next = readAhead_->Next(reader, *batch);
        if (!next) break;
      } else {
        if (!reader.Next(listed)) break;
        entry.name = listed.name;
        entry.type = listed.type;
        entry.read = false;
      }
      const char* name = next->name;
      bool isFolder = next->type == DirReader::Type::kDirectory;
      if (skipLinks_ && IsLink(srcDir, *next)) continue;  // neither counted nor walked
      if (next->type == DirReader::Type::kLink || next->type == DirReader::Type::kUnknown) {
        // Links to folders count as folders; a dangling link is a file whose
        // attributes cannot be read.
        if (!next->read) {
          entry.error = platform::ReadAttributesAt(srcDir, name, entry.attributes);
          entry.read = true;
        }
        isFolder = next->error == 0 && next->attributes.isDirectory;
      }

      if (isFolder) {
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || std::strcmp(name, "$RECYCLE.BIN") == 0) {
          continue;  // not counted, no messages processed
        }
        HandleFolder(level, srcDir, name, next->type != DirReader::Type::kDirectory);
      } else {
        HandleFile(level, srcDir, name, destinationChecked, *next);
      }

      if (++counter % kCaptionEvery == 0) {
        sink_.SetCaption(ProgressCaption(level->Join(level->S, name), conditions_.LangNum()));
      }
      if (!pending_.empty()) ReleaseReady(false);
      sink_.ProcessMessages();
    }
    // A listing that broke off (an I/O error) leaves files out: say so.
    if (reader.Error() != 0) FolderLine(*level, platform::WithoutFinalSeparator(level->S));
  }

  // Does a source folder reached through a link or a mount point (|dir|)
  // lead into the destination, where the copy writes? A source inside its
  // destination still walks its own folders.
  bool LeadsIntoDestination(platform::DirRef dir) {
    if (!destinationTree_ || !destinationTree_->Holds(dir)) return false;
    return !(sourceInDestination_ && sourceTree_->Holds(dir));
  }

  // |throughLink|: the entry is a link (or of a type not told), not a plain
  // folder.
  void HandleFolder(const LevelPtr& level, platform::DirRef srcDir, const char* name, bool throughLink) {
    if (AbortFlag.load(std::memory_order_relaxed)) return;  // neither walked nor created

    auto child = std::make_shared<Level>();
    child->parent = level;
    child->name = name;
    child->S = platform::JoinPath(level->S, name) + platform::kPathSeparator;
    child->D = platform::JoinPath(level->D, name) + platform::kPathSeparator;
    platform::DirHandle dir = platform::OpenDirAt(srcDir, name);
    if (dir.Valid()) {
      platform::FolderPlace place;
      const FileIdentity& identity = place.identity;
      const bool known = platform::ReadFolderPlace(dir, place) == 0;
      bool refused = known && (IsAncestor(*level, identity) || destinationFolders_.count(identity));
      // A plain subfolder lies where its parent does; only a link or a mount
      // point can lead into the destination elsewhere than at a folder
      // already known there.
      if (known && !refused && (throughLink || place.mountRoot || identity.device != level->identity.device)) {
        refused = LeadsIntoDestination(dir);
        if (!refused) linkedSources_.insert(identity);
      }
      if (refused) {
        // A link or bind mount back to one of its own ancestors (walking it
        // would never end), or into the destination (the copy would copy
        // itself): not entered.
        FolderLine(*child, level->Join(level->S, name));
      } else {
        if (known) child->identity = identity;
        WalkFolder(child, std::move(dir));
      }
    } else {
      // Cannot be listed: the files inside are not copied, and the user
      // must not take the run for complete. Its destination is still made
      // and stamped below.
      FolderLine(*child, level->Join(level->S, name));
    }
    if (pending_.empty()) child->reader.reset();  // nothing of it waits: its descriptor goes now

    if (conditions_.CapacityCheck()) return;
    // Made if missing and given its times once everything inside is done.
    Step step;
    step.kind = Step::Kind::kFolder;
    step.level = std::move(child);
    Emit(std::move(step));
  }

  void FinishFolder(Level& child) {
    const platform::DirRef destination = EnsureDestination(child);
    FolderTimes times;
    Level& parent = *child.parent;
    if (ReadFolderTimes(parent.reader->Dir(), child.name.c_str(), times) != 0) {
      FolderLine(child, parent.Join(parent.S, child.name));
      return;
    }
    if (destination.Valid()) {
      platform::SetFolderOwnerAndMode(destination, times.mode, times.owner, times.group, cache_.isRoot);
      SetFolderTimes(destination, times);
    }
  }

  // |entry|: the file's attributes when they have been read already.
  void HandleFile(const LevelPtr& levelPtr, platform::DirRef srcDir, const char* name, bool& destinationChecked,
                  const ReadAhead::Entry& entry) {
    Level& level = *levelPtr;
    std::string_view nameView(name);
    JudgeResult judged;
    platform::FileAttributes attributes;
    if (!entry.read) {
      judged = JudgeFileDates(srcDir, name, conditions_.Dates(), attributes);
    } else if (entry.error) {
      judged.error = entry.error;
    } else {
      attributes = entry.attributes;
      judged = JudgeAttributes(attributes, conditions_.Dates());
    }
    if (judged.error) {
      sink_.FileUnreadable(level.Join(level.S, nameView), judged.error);
      const bool bySource = danglingBySource_ && IsLink(srcDir, entry);
      std::string line = level.Join(bySource ? level.S : level.D, nameView);
      line.append(kUnreadableMark);
      line.append(std::to_string((bySource ? platform::LegacyLength(level.S) : level.DLegacyLength()) +
                                 platform::LegacyLength(nameView)));
      Line(std::move(line), judged.error);
      return;
    }
    sink_.FileJudged(level.S, nameView, attributes, judged);
    if (!judged.verdict) return;

    if (!destinationChecked) {
      if (!conditions_.CapacityCheck()) EnsureDestination(level);
      destinationChecked = true;
    }

    if (AbortFlag.load(std::memory_order_relaxed)) return;
    Exclusions exclusions{conditions_.SkipExecutables(), conditions_.SkipTemporaryNames(),
                          conditions_.SkipThumbnailCaches()};
    if (IsExcludedName(nameView, exclusions)) return;

    // Only in code page 932 can a name be taken for Shift-JIS: in 1252 a
    // Japanese character has already become "?", and the accented letters
    // and dashes of Western names look like lead bytes.
    const bool japaneseCodePage = platform::LegacyCodePage() == kShiftJis;
    bool ascii = platform::IsAscii(nameView);
    std::string legacyName = ascii ? std::string() : platform::ToLegacy(nameView);
    std::string_view legacy = ascii ? nameView : std::string_view(legacyName);
    int codePage = 0;
    if (japaneseCodePage) {
      std::size_t detectCount = legacy.size() < kDetectBytes ? legacy.size() : kDetectBytes;
      codePage = DetectCodePage(reinterpret_cast<const unsigned char*>(legacy.data()),
                                static_cast<std::int32_t>(detectCount));
    }

    const bool converted = codePage == kShiftJis;
    // The destination name is the source's own unless it is converted.
    const std::string convertedName = converted ? ConvertJapaneseName(nameView) : std::string();
    const std::string_view destinationName = converted ? std::string_view(convertedName) : nameView;
    sink_.FileSelected(level.D, destinationName, judged.size);
    std::size_t destinationLegacy =
        level.DLegacyLength() + (converted ? platform::LegacyLength(destinationName) : legacy.size());
    const bool longPath = destinationLegacy > kLegacyPathLimit;
    if (conditions_.CapacityCheck() && pending_.empty()) {
      // Nothing is written and nothing waits: reported at once, as Release
      // would.
      sink_.AddProcessed(level.Join(level.S, nameView), judged.size);
      if (longPath) sink_.AddLongName(std::string(kLongPathMark) + level.Join(level.D, destinationName));
      return;
    }

    Step step;
    step.kind = Step::Kind::kFile;
    step.text = level.Join(level.S, nameView);
    step.size = judged.size;
    if (longPath) step.longPath = std::string(kLongPathMark) + level.Join(level.D, destinationName);

    if (!conditions_.CapacityCheck()) {
      if (!attributes.isRegular) {
        step.error = kReasonNotRegularFile;  // FIFOs, sockets and devices are never opened
      } else {
        auto copy = std::make_unique<FileCopy>();
        step.error = PrepareCopy(level, srcDir, name, attributes, *copy);
        if (!step.error) {
          step.level = levelPtr;
          FileIdentity found;
          // A file already there is looked at again when its turn comes;
          // only if it is gone or changed by then is it copied.
          step.alreadyThere = skipSame_ && !level.destinationMade &&
                              platform::HoldsSameFile(level.destination, converted ? convertedName.c_str() : name, attributes,
                                                      TimeStepFor(level), found);
          step.copy = std::move(copy);
        }
      }
      step.target = destinationName;
    }
    if (step.copy && workers_ && !step.alreadyThere) {
      MakeRoom();
      FileCopy* copy = step.copy.get();
      if (AbortFlag.load(std::memory_order_relaxed)) return;  // Stop came while waiting for room: not started
      copy->run = [copy, this] { RunCopy(*copy, WorkerCache()); };
      workers_->Submit(*copy);
      pending_.push_back(std::move(step));
      return;
    }
    Emit(std::move(step));
  }

  struct FlushTarget {
    std::uint64_t device;
    platform::DirHandle dir;
    std::string path;
  };

  const IRunConditions& conditions_;
  IWalkSink& sink_;
  platform::CopyCache cache_;
  platform::CopyCache workerCache_;  // what each worker's cache starts from
  IdentitySet writtenFiles_;        // files this run wrote (where identities are stable)
  IdentitySet destinationFolders_;  // the destination and every folder this run made or wrote in it
  IdentitySet madeFolders_;         // the folders this run made
  IdentitySet linkedSources_;       // source folders entered through a link or a mount point
  FileIdentity sourceTop_;          // the source folder's
  std::unique_ptr<platform::FolderSubtree> sourceTree_, destinationTree_;
  bool sourceInDestination_ = false;       // the source lies inside the destination
  bool destinationInSource_ = false;       // the destination lies inside the source (the walk passes over it)
  std::vector<FlushTarget> flushTargets_;  // one folder per destination file system
  std::unique_ptr<CopyWorkers> workers_;
  std::unique_ptr<ReadAhead> readAhead_;  // a capacity check's second reader of attributes
  std::deque<Step> pending_;        // reported in walk order once their copies are done
  std::size_t maxPending_ = 0;
  std::size_t announcedUpTo_ = 0;  // pending_ before it: lines shown where due
  bool releasing_ = false;
  bool skipSame_ = false;
  bool verify_ = false;
  bool skipLinks_ = false;
  bool danglingBySource_ = false;
  std::unordered_map<std::uint64_t, std::int64_t> timeSteps_;  // per destination device
};

}  // namespace

void CopySubTree(const std::string& source, const std::string& destination, const IRunConditions& conditions,
                 IWalkSink& sink) {
  Walker(conditions, sink).Run(source, destination);
}

}  // namespace tamberlo::engine
