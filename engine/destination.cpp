#include "engine/destination.h"

#include <cerrno>
#include <chrono>
#include <future>
#include <system_error>

#include "engine/folder_times.h"
#include "engine/names.h"
#include "engine/walker.h"
#include "platform/localtime.h"
#include "platform/paths.h"

namespace tamberlo::engine {
bool NameClaims::Claim(std::string_view name) {
  std::optional<std::string> key = FoldedNameKey(name);
  if (!key) {
    // From a name without a key on, every name here waits for its turn.
    unsure = true;
    return false;
  }
  return folded.insert(std::move(*key)).second && !unsure;
}

void WriteCopy(FileCopy& copy, platform::CopyCache& cache) {
  copy.error =
      platform::StageCopy(copy.srcDir, copy.srcName.c_str(), copy.target, &copy.attributes, cache, copy.staged);
  // A copy whose read-back is put off to its group waits for it, and for
  // the walk to name it.
  if (copy.error || !copy.nameEarly || copy.staged.ReadBackDue()) return;
  // Only a free name is taken here; anything standing there is left to
  // the walk, which decides in walk order (the copy stays staged).
  cache.stampAfterRename = copy.stampAfterRename;
  const int err = platform::TakeName(copy.staged, copy.name.c_str(), false, cache);
  copy.named = !copy.staged.Staged();
  if (copy.named) copy.nameError = err;
}

std::shared_ptr<NameGuard> NameGuard::FolderFor(const std::string& name) const {
  if (auto found = folders.find(name); found != folders.end()) return found->second;
  // Could a file system that folds names resolve |other| and |name| to one
  // entry? Whenever their keys are equal, or either has none.
  const std::optional<std::string> key = FoldedNameKey(name);
  const auto mayMeet = [&key](std::string_view other) {
    if (!key) return true;
    const std::optional<std::string> theirs = FoldedNameKey(other);
    return !theirs || *theirs == *key;
  };
  // Two names the folder listed are two entries; only a name it did not
  // list can have been resolved to another's entry.
  if (before.count(name)) {
    for (const std::string& other : unlisted) {
      if (mayMeet(other)) return folders.at(other);
    }
  } else {
    for (const auto& [other, guard] : folders) {
      if (mayMeet(other)) return guard;
    }
  }
  return nullptr;
}

namespace {

// The size from which a copy is read back on its own (not in a group).
constexpr std::uint64_t kGroupedReadBackSize = 4 << 20;

// Writes the copy run's folders and files.
class WritingDestination : public IDestination {
 public:
  WritingDestination(WalkPlaces& places, platform::CopyCache& cache, FolderLineFn folderLine, bool skipSame,
                     bool verify)
      : places_(places), cache_(cache), folderLine_(std::move(folderLine)), skipSame_(skipSame), verify_(verify) {}

  platform::DirRef MakeFolder(Level& level) override { return EnsureDestination(level); }

  int StageCopy(Level& level, platform::DirRef srcDir, const char* name, const platform::FileAttributes& attributes,
                const std::string& target, std::unique_ptr<FileCopy>& copy, bool& alreadyThere) override {
    if (!attributes.isRegular) return kReasonNotRegularFile;  // FIFOs, sockets and devices are never opened
    auto staged = std::make_unique<FileCopy>();
    if (int err = PrepareCopy(level, srcDir, name, attributes, *staged)) return err;
    FileIdentity found;
    // A file already there is looked at again when its turn comes; only if
    // it is gone or changed by then is it copied.
    alreadyThere = skipSame_ && !level.destinationMade &&
                   platform::HoldsSameFile(level.destination, target.c_str(), attributes, TimeStepFor(level), found);
    // Every copy claims its name, in walk order; one written on a worker
    // may take a name no earlier one may meet there as soon as it is done.
    staged->nameEarly = level.claims && level.claims->Claim(target);
    if (staged->nameEarly) {
      staged->name = target;
      staged->stampAfterRename = StampAfterRename(level);
    }
    copy = std::move(staged);
    return 0;
  }

  void ClaimFolderName(Level& level, const char* name) override {
    if (level.claims)
      level.claims->Claim(name);
    else
      level.unclaimed.emplace_back(name);
  }

  bool ReadsBackLater() const override { return verify_; }

  // The group's copies go to their devices with one flush per file system
  // (a flush per file would cost a journal commit each); each read-back
  // then finds its data there already (and would write it itself if not).
  void ReadBack(const std::vector<std::pair<Level*, FileCopy*>>& copies, const platform::CopyCache& cache) override {
    struct Device {
      std::uint64_t id;
      platform::DirRef dir;
      bool flushed = false;
    };
    std::vector<Device> devices;
    for (const auto& [level, copy] : copies) {
      if (copy->error) continue;
      bool known = false;
      for (const auto& device : devices) known = known || device.id == level->destinationDevice;
      if (!known) devices.push_back({level->destinationDevice, level->destination});
    }
    for (auto& device : devices) device.flushed = platform::FlushFileSystem(device.dir) == 0;
    // The group's reads from the device overlap: each copy is dropped from
    // the cache and asked for again before the first is compared. A copy
    // whose file system was flushed is not flushed again on its own (that
    // would cost a flush of the device's cache each); where the flush
    // failed, each copy's own says which.
    for (const auto& [level, copy] : copies) {
      if (copy->error) continue;
      bool flushed = false;
      for (const auto& device : devices) flushed = flushed || (device.id == level->destinationDevice && device.flushed);
      copy->error = platform::StartReadBack(copy->staged, flushed);
    }
    for (const auto& [level, copy] : copies) {
      if (!copy->error) copy->error = platform::ReadBackStaged(copy->staged, cache);
    }
  }

  int TakeName(Level& level, FileCopy& copy, const std::string& target) override {
    int err = copy.error   ? copy.error
              : copy.named ? NamedEarly(level, copy, target)
                           : TakeNameFor(level, copy, target);
    if (err == EILSEQ && verify_) err = kReasonCopyDiffers;
    return err;
  }

 private:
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
      if (!fd.Valid()) folderLine_(level, platform::WithoutFinalSeparator(level.S));
    } else {
      const platform::DirRef parent = EnsureDestination(*level.parent);
      if (parent.Valid()) fd = platform::MakeAndOpenDestinationDirAt(parent, level.name.c_str(), created);
      if (parent.Valid() && !fd.Valid()) folderLine_(level, platform::WithoutFinalSeparator(level.S));
    }
    platform::FolderInfo info;
    if (!fd.Valid() || platform::ReadFolderInfo(fd, info) != 0) {
      level.destinationFailed = true;
      return {};
    }
    if (!created && IsInSource(level, fd, info)) {
      // The copy would write into its own source: the folder gets its line
      // and nothing below it is written.
      folderLine_(level, platform::WithoutFinalSeparator(level.S));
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
    places_.destinationFolders.insert(info.identity);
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
    level.claims = level.names ? &level.names->claims : &claims_[info.identity];
    for (const std::string& folder : level.unclaimed) level.claims->Claim(folder);
    level.unclaimed.clear();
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
    if (info.identity == places_.sourceTop || places_.linkedSources.count(info.identity)) return true;
    if (!level.parent || places_.destinationInSource || !places_.sourceTree) return false;
    if (!info.mountRoot && info.identity.device == level.parent->destinationDevice) return false;
    return places_.sourceTree->Holds(dir);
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
    // Small copies are read back in groups (ReadBack), where one flush
    // serves many; a large one is read back on the thread that wrote it, as
    // soon as it is written: its own flush costs little beside its data,
    // and the workers read back several at once.
    copy.target.readBackLater = verify_ && source.size < kGroupedReadBackSize;
    if (verify_) copy.target.timeStep = TimeStepFor(level);
    return 0;
  }

  // A copy that took its free name where it was written is recorded in
  // walk order, as TakeNameFor records one.
  int NamedEarly(Level& level, FileCopy& copy, const std::string& target) {
    if (!copy.nameError) {
      if (level.names)
        level.names->written.insert(target);
      else if (copy.target.wantIdentity)
        writtenFiles_.insert(copy.staged.identity);
    }
    return copy.nameError;
  }

  // Gives a finished copy its name, in walk order: the first of two files
  // that meet at one name keeps it, the second fails.
  int TakeNameFor(Level& level, FileCopy& copy, const std::string& target) {
    platform::StagedCopy& staged = copy.staged;
    cache_.stampAfterRename = StampAfterRename(level);
    int err = platform::TakeName(staged, target.c_str(), false, cache_);
    if (err == EEXIST && !(level.destinationMade && !level.names)) {
      // Something stands there: replaced only where it may be.
      platform::EntryProbe probe;
      err = platform::ProbeEntryAt(level.destination, target.c_str(), probe);
      if (!err && probe.exists) {
        if (probe.isDirectory)
          err = EISDIR;
        else if (!MayReplace(level, probe, target))
          err = EEXIST;
        // A write-protected file stays as it is, as the platform copy does.
        else if (probe.isRegular && !probe.writable)
          err = EACCES;
        else
          err = platform::TakeName(staged, target.c_str(), true, cache_);
      } else if (!err) {
        err = platform::TakeName(staged, target.c_str(), false, cache_);  // gone meanwhile
      }
    }
    if (!err) {
      if (level.names)
        level.names->written.insert(target);
      else if (copy.target.wantIdentity)
        writtenFiles_.insert(staged.identity);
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
    if (copy.Valid())
      flushTargets_.push_back(FlushTarget{device, std::move(copy), platform::WithoutFinalSeparator(level.D)});
  }

  // Writes everything the run wrote back to the devices before the end
  // report, so a stick pulled when the report appears holds the whole copy.
  // The window keeps its waiting work running meanwhile.
  void Flush(IWalkSink& sink) override {
    for (auto& target : flushTargets_) {
      const platform::DirRef dir = target.dir;
      int err = 0;
      try {
        std::future<int> result = std::async(std::launch::async, [dir] { return platform::FlushFileSystem(dir); });
        const std::uint64_t start = platform::TickCountMs();
        while (result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
          if (platform::TickCountMs() - start > 300) sink.Flushing();
        }
        err = result.get();
      } catch (const std::system_error&) {
        err = platform::FlushFileSystem(dir);  // no thread to flush on: the walk's own waits
      }
      if (err != 0) {
        sink.AddLongName(std::string(kFailureMark) + target.path);
        sink.LastProblemReason(err);
      }
    }
  }

  // Are a copy's times set again after its rename? On file systems in user
  // space, where one does not keep them over a rename: asked once per
  // file system.
  bool StampAfterRename(Level& level) {
    if (!level.names) return false;
    auto known = keepsTimesOverRename_.find(level.destinationDevice);
    if (known == keepsTimesOverRename_.end()) {
      known = keepsTimesOverRename_.emplace(level.destinationDevice, platform::KeepsTimesOverRename(level.destination))
                  .first;
    }
    return !known->second;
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
  bool StillThere(Level& level, const FileCopy& copy, const std::string& target) override {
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

  void SetFolderTimes(Level& child) override {
    const platform::DirRef destination = EnsureDestination(child);
    FolderTimes times;
    Level& parent = *child.parent;
    if (ReadFolderTimes(parent.reader->Dir(), child.name.c_str(), times) != 0) {
      folderLine_(child, parent.Join(parent.S, child.name));
      return;
    }
    if (destination.Valid()) {
      platform::SetFolderOwnerAndMode(destination, times.mode, times.owner, times.group, cache_.isRoot);
      engine::SetFolderTimes(destination, times);
    }
  }

  struct FlushTarget {
    std::uint64_t device;
    platform::DirHandle dir;
    std::string path;
  };

  WalkPlaces& places_;
  platform::CopyCache& cache_;
  FolderLineFn folderLine_;
  bool skipSame_;
  bool verify_;
  IdentitySet writtenFiles_;                                   // files this run wrote (where identities are stable)
  IdentitySet madeFolders_;                                    // the folders this run made
  std::vector<FlushTarget> flushTargets_;                      // one folder per destination file system
  std::unordered_map<std::uint64_t, std::int64_t> timeSteps_;  // per destination device
  std::unordered_map<std::uint64_t, bool> keepsTimesOverRename_;                     // per destination device
  std::unordered_map<FileIdentity, NameClaims, platform::FileIdentityHash> claims_;  // by folder, where stable
};

// A capacity check: the walk totals what a copy run would write, and
// nothing is made, written or flushed.
class CheckingDestination : public IDestination {
 public:
  platform::DirRef MakeFolder(Level&) override { return {}; }
  int StageCopy(Level&, platform::DirRef, const char*, const platform::FileAttributes&, const std::string&,
                std::unique_ptr<FileCopy>&, bool&) override {
    return 0;
  }
  void ClaimFolderName(Level&, const char*) override {}
  bool StillThere(Level&, const FileCopy&, const std::string&) override { return false; }
  int TakeName(Level&, FileCopy&, const std::string&) override { return 0; }
  void SetFolderTimes(Level&) override {}
  void Flush(IWalkSink&) override {}
};

}  // namespace

std::unique_ptr<IDestination> MakeWritingDestination(WalkPlaces& places, platform::CopyCache& cache,
                                                     FolderLineFn folderLine, bool skipSame, bool verify) {
  return std::make_unique<WritingDestination>(places, cache, std::move(folderLine), skipSame, verify);
}

std::unique_ptr<IDestination> MakeCheckingDestination() { return std::make_unique<CheckingDestination>(); }

}  // namespace tamberlo::engine
