#include "engine/walker.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/run_stop.h"
#include "engine/copy_workers.h"
#include "engine/destination.h"
#include "engine/judge.h"
#include "engine/messages.h"
#include "engine/names.h"
#include "engine/read_ahead.h"
#include "engine/selection.h"
#include "engine/uCode.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/subtree.h"

namespace tamberlo::engine {
namespace {

using platform::DirReader;

constexpr int kShiftJis = 932;
constexpr std::size_t kDetectBytes = 8;
constexpr unsigned kCaptionEvery = 12;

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
  IDestination* destination = nullptr;  // the file's or folder's, chosen when it was met
};

}  // namespace

std::size_t ReadBackGroupFiles(std::size_t openFileLimit, unsigned jobs) {
  // Each copy waiting for its read-back holds two descriptors (its source
  // and its copy) until it takes its name: the group being gathered and
  // the ones being read back. So do the copies waiting for their turn (up
  // to 16 a job); the rest is the walk's folders and the run's own files.
  // Under a very low limit the groups shrink to single files: slower, but
  // no copy fails for want of a descriptor.
  const std::size_t others = 96 + 32 * static_cast<std::size_t>(jobs);
  const std::size_t spare = openFileLimit > others ? openFileLimit - others : 0;
  return std::clamp<std::size_t>(spare / (2 * (kReadBackGroupsInFlight + 1)), 1, 1024);
}

namespace {

class Walker {
 public:
  Walker(const IRunConditions& conditions, IWalkSink& sink, RunStop& stop)
      : conditions_(conditions), selection_(conditions), sink_(sink), stop_(stop) {
    cache_.isRoot = platform::RunningAsAdministrator();
    cache_.cancel = &stop_.copiesInFlight;
    workerCache_ = cache_;  // no waiting work between chunks on a worker's thread
    cache_.betweenChunks = [](void* context) { static_cast<Walker*>(context)->BetweenChunks(); };
    cache_.betweenChunksContext = this;
    skipLinks_ = conditions_.Links() == SourceLinks::kSkip;
    danglingBySource_ = conditions_.DanglingLinkBySource();
    writing_ = MakeWritingDestination(
        places_, cache_, [this](Level& level, std::string_view path) { FolderLine(level, path); },
        conditions_.SkipSame(), conditions_.Verify());
    checking_ = MakeCheckingDestination();
    // A capacity check writes nothing: a second processor reads attributes.
    if (conditions_.CapacityCheck() && conditions_.Jobs() != 1) readAhead_ = std::make_unique<ReadAhead>();
    // Jobs 0: chosen by Run once the destination is open.
    if (!conditions_.CapacityCheck() && conditions_.Jobs() != 0) StartWorkers(conditions_.Jobs());
  }

  // Copies |jobs| files at once: the walk and jobs - 1 workers.
  void StartWorkers(unsigned jobs) {
    if (jobs > 1) {
      // The walk writes copies too whenever it would wait for one.
      workers_ = std::make_unique<CopyWorkers>(jobs - 1, &stop_.afterEntry);
      maxPending_ = 16 * jobs;
    }
    readBackGroupFiles_ = ReadBackGroupFiles(platform::OpenFileLimit(), jobs);
  }

  ~Walker() {
    for (GroupInFlight& group : readingBack_) {
      if (group.done.valid()) group.done.wait();  // its copies and folders are ours
    }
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
      if (destinationDir.Valid() && platform::ReadIdentity(destinationDir, id) == 0)
        places_.destinationFolders.insert(id);
    }
    // Not asked for a number: more where the destination's calls are round trips.
    if (!conditions_.CapacityCheck() && conditions_.Jobs() == 0) StartWorkers(DefaultCopyJobs(destinationDir));
    platform::DirHandle dir = platform::OpenDirPath(source);
    if (!dir.Valid()) {
      FolderLine(*top, platform::WithoutFinalSeparator(source));  // cannot be listed: nothing of it is copied
    } else {
      platform::ReadIdentity(dir, top->identity);
      places_.sourceTop = top->identity;
      // Where the two trees lie relative to each other, once.
      places_.sourceTree = std::make_unique<platform::FolderSubtree>(dir);
      if (destinationDir.Valid()) {
        places_.destinationTree = std::make_unique<platform::FolderSubtree>(destinationDir);
        places_.sourceInDestination = places_.destinationTree->Holds(dir);
        places_.destinationInSource = places_.sourceTree->Holds(destinationDir);
      }
      destinationDir = {};
      WalkFolder(top, std::move(dir));
    }
    // Stop hands out no more work: what has not started is dropped, what
    // is in hand finishes (or, stopped inside its data, is removed).
    if (stop_.Raised() && workers_) workers_->DropQueued();
    ReleaseAll();
    ReadBackGroup();
    FinishReadBack();
    workers_.reset();
    writing_->Flush(sink_);  // (nothing when the run wrote nothing)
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
        } else if (stop_.Raised()) {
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
        WriteCopy(static_cast<FileCopy&>(*task), cache_);
        workers_->Done(*task);
      } else if (workers_->WaitFor(copy, 20)) {
        break;
      }
      Announce();
      sink_.ProcessMessages();
      if (stop_.Raised()) workers_->DropQueued();
    }
  }

  // A step in walk order. A file's copy that is to be read back waits in
  // the group of read-backs (without its name) together with every step
  // behind it, so that what is reported keeps the walk's order.
  void Release(Step& step) {
    releasing_ = true;
    const bool reported = step.kind != Step::Kind::kFile || StartFile(step);
    const bool readBack = step.kind == Step::Kind::kFile && step.copy && !step.copy->error &&
                          step.destination->ReadsBackLater();
    if (reported && (readBack || !readBacks_.empty() || !readingBack_.empty())) {
      if (readBack) {
        ++readBackFiles_;
        readBackBytes_ += step.size;
      }
      readBacks_.push_back(std::move(step));
      if (readBackFiles_ >= readBackGroupFiles_ || readBackBytes_ >= kReadBackBytes) ReadBackGroup();
    } else if (reported) {
      Finish(step);
    }
    releasing_ = false;
  }

  // The rest of a step: a file's name and lines, a line, a folder's times.
  void Finish(Step& step) {
    switch (step.kind) {
      case Step::Kind::kLine:
        sink_.AddLongName(step.text);
        if (step.error) sink_.LastProblemReason(step.error);
        break;
      case Step::Kind::kFile:
        FinishFile(step);
        break;
      case Step::Kind::kFolder: step.destination->SetFolderTimes(*step.level); break;
    }
  }

  // The group of copies waiting for their read-back: they go to the device
  // together and are read back on a thread of their own while the walk and
  // the workers go on with the next groups; they take their names (or,
  // found different, none), with the steps between them, in walk order,
  // when later groups fill (FinishOldestReadBack) or the walk ends.
  void ReadBackGroup() {
    // The ones before take their names first.
    while (readingBack_.size() >= kReadBackGroupsInFlight) FinishOldestReadBack();
    if (readBacks_.empty()) return;
    GroupInFlight& group = readingBack_.emplace_back();
    group.steps.swap(readBacks_);
    readBackFiles_ = 0;
    readBackBytes_ = 0;
    std::vector<std::pair<IDestination*, std::vector<std::pair<Level*, FileCopy*>>>> batches;
    for (Step& step : group.steps) {
      if (step.kind != Step::Kind::kFile || !step.copy || step.copy->error) continue;
      if (batches.empty() || batches.back().first != step.destination)
        batches.emplace_back(step.destination, std::vector<std::pair<Level*, FileCopy*>>());
      batches.back().second.emplace_back(step.level.get(), step.copy.get());
    }
    if (batches.empty()) return;
    auto readBack = [batches = std::move(batches), cache = workerCache_] {
      for (const auto& [destination, copies] : batches) destination->ReadBack(copies, cache);
    };
    try {
      group.done = std::async(std::launch::async, std::move(readBack));
    } catch (const std::system_error&) {
      readBack();  // no thread to read back on: the walk reads back itself
    }
  }

  void FinishReadBack() {
    while (!readingBack_.empty()) FinishOldestReadBack();
  }

  // Waits for the oldest group being read back (the window's waiting work
  // runs meanwhile) and finishes its steps.
  void FinishOldestReadBack() {
    GroupInFlight& oldest = readingBack_.front();
    if (oldest.done.valid()) {
      while (oldest.done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) sink_.ProcessMessages();
      oldest.done.get();
    }
    std::deque<Step> group;
    group.swap(oldest.steps);
    readingBack_.pop_front();
    const bool wasReleasing = std::exchange(releasing_, true);
    for (Step& step : group) Finish(step);
    releasing_ = wasReleasing;
  }

  // Starts a file's release: its processed-list line, and its copy where
  // no worker wrote it. False when nothing more is reported of it.
  bool StartFile(Step& step) {
    if (step.copy && step.copy->Dropped()) return false;  // stopped before it started: neither listed nor copied
    // A file whose copy a worker wrote has started; any other starts now,
    // on this thread, and after a Stop it never does.
    const bool handedOut = step.copy && workers_ && !step.alreadyThere;
    if (!step.announced && !handedOut && stop_.Raised()) return false;
    // Looked at before its line is shown: the line and its mark come
    // together (the read-back may let the lines of other copies through).
    const bool there = step.alreadyThere && step.destination->StillThere(*step.level, *step.copy, step.target);
    if (!step.announced) sink_.AddProcessed(step.text, step.size);
    // (A capacity check stages no copy and finds no failure: it reports
    // nothing more than the file's lines.)
    if (there) {
      sink_.AlreadyThere(step.text);
      step.copy.reset();
    }
    // Not handed to a worker (one file at a time, or one found already
    // there and gone or changed since): copied here, now.
    if (step.copy && !handedOut) WriteCopy(*step.copy, cache_);
    return true;
  }

  void FinishFile(Step& step) {
    int err = step.error;
    const bool written = step.copy != nullptr;
    if (written) {
      err = step.destination->TakeName(*step.level, *step.copy, step.target);
      step.copy.reset();  // an unnamed copy that could not take its name is removed here
    }
    // (A file with an error and no copy was never opened: not a regular
    // file, or its copy could not be prepared.)
    if (written || err) sink_.FileCopied(step.text, err);
    if (err) {
      sink_.AddLongName(std::string(kFailureMark) + step.text);
      sink_.LastProblemReason(err);
    }
    if (!step.longPath.empty()) sink_.AddLongName(step.longPath);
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

    while (!stop_.Raised()) {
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
    if (!places_.destinationTree || !places_.destinationTree->Holds(dir)) return false;
    return !(places_.sourceInDestination && places_.sourceTree->Holds(dir));
  }

  // |throughLink|: the entry is a link (or of a type not told), not a plain
  // folder.
  void HandleFolder(const LevelPtr& level, platform::DirRef srcDir, const char* name, bool throughLink) {
    if (stop_.Raised()) return;  // neither walked nor created
    // Its name is claimed before the files after it: none of them takes a
    // name it may meet before it is made.
    Target().ClaimFolderName(*level, name);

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
      bool refused = known && (IsAncestor(*level, identity) || places_.destinationFolders.count(identity));
      // A plain subfolder lies where its parent does; only a link or a mount
      // point can lead into the destination elsewhere than at a folder
      // already known there.
      if (known && !refused && (throughLink || place.mountRoot || identity.device != level->identity.device)) {
        refused = LeadsIntoDestination(dir);
        if (!refused) places_.linkedSources.insert(identity);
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
    // Nothing of it waits (for its copy or its read-back): its descriptor
    // goes now. (Its subfolders' times are read through it.)
    if (pending_.empty() && readBacks_.empty() && readingBack_.empty()) child->reader.reset();

    // Made if missing and given its times once everything inside is done.
    Step step;
    step.kind = Step::Kind::kFolder;
    step.level = std::move(child);
    step.destination = &Target();
    Emit(std::move(step));
  }

  // Where an entry met now is written: the capacity check box is read at
  // each entry, so a change during a run applies from the next entry on.
  IDestination& Target() { return conditions_.CapacityCheck() ? *checking_ : *writing_; }

  // |entry|: the file's attributes when they have been read already.
  void HandleFile(const LevelPtr& levelPtr, platform::DirRef srcDir, const char* name, bool& destinationChecked,
                  const ReadAhead::Entry& entry) {
    Level& level = *levelPtr;
    std::string_view nameView(name);
    platform::FileAttributes attributes;
    const JudgeResult judged =
        selection_.JudgeDates(srcDir, name, entry.read ? &entry.attributes : nullptr, entry.error, attributes);
    if (judged.error) {
      sink_.FileJudged(level.S, nameView, attributes, judged, Verdict::kUnreadable);
      const bool bySource = danglingBySource_ && IsLink(srcDir, entry);
      std::string line = level.Join(bySource ? level.S : level.D, nameView);
      line.append(kUnreadableMark);
      line.append(std::to_string((bySource ? platform::LegacyLength(level.S) : level.DLegacyLength()) +
                                 platform::LegacyLength(nameView)));
      Line(std::move(line), judged.error);
      return;
    }

    if (judged.verdict && !destinationChecked) {
      Target().MakeFolder(level);
      destinationChecked = true;
    }
    const Verdict verdict = selection_.Decide(nameView, judged, stop_.Raised());
    sink_.FileJudged(level.S, nameView, attributes, judged, verdict);
    if (verdict != Verdict::kSelected) return;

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
    Step step;
    step.kind = Step::Kind::kFile;
    step.text = level.Join(level.S, nameView);
    step.size = judged.size;
    if (longPath) step.longPath = std::string(kLongPathMark) + level.Join(level.D, destinationName);

    step.target = destinationName;
    step.destination = &Target();
    step.error =
        step.destination->StageCopy(level, srcDir, name, attributes, step.target, step.copy, step.alreadyThere);
    if (step.copy) step.level = levelPtr;
    if (step.copy && workers_ && !step.alreadyThere) {
      MakeRoom();
      FileCopy* copy = step.copy.get();
      if (stop_.Raised()) return;  // Stop came while waiting for room: not started
      copy->run = [copy, this] { WriteCopy(*copy, WorkerCache()); };
      copy->folder = &level;
      workers_->Submit(*copy);
      pending_.push_back(std::move(step));
      return;
    }
    Emit(std::move(step));
  }

  const IRunConditions& conditions_;
  Selection selection_;
  IWalkSink& sink_;
  RunStop& stop_;
  platform::CopyCache cache_;
  platform::CopyCache workerCache_;  // what each worker's cache starts from
  WalkPlaces places_;
  // Where the walk writes: a copy run's folders and files, or (a capacity
  // check) nowhere.
  std::unique_ptr<IDestination> writing_, checking_;
  std::unique_ptr<CopyWorkers> workers_;
  std::unique_ptr<ReadAhead> readAhead_;  // a capacity check's second reader of attributes
  std::deque<Step> pending_;        // reported in walk order once their copies are done
  std::size_t maxPending_ = 0;
  std::size_t announcedUpTo_ = 0;  // pending_ before it: lines shown where due
  // Released steps waiting for the read-backs among them, and how many
  // files and bytes those are (a group is read back at either bound).
  std::deque<Step> readBacks_;
  struct GroupInFlight {
    std::deque<Step> steps;
    std::future<void> done;  // its read-back
  };
  std::deque<GroupInFlight> readingBack_;  // the groups being read back, oldest first
  std::size_t readBackFiles_ = 0;
  std::uint64_t readBackBytes_ = 0;
  std::size_t readBackGroupFiles_ = 1;  // ReadBackGroupFiles, set with the jobs (StartWorkers)
  static constexpr std::uint64_t kReadBackBytes = 64 << 20;
  bool releasing_ = false;
  bool skipLinks_ = false;
  bool danglingBySource_ = false;
};

}  // namespace

void CopySubTree(const std::string& source, const std::string& destination, const IRunConditions& conditions,
                 IWalkSink& sink, RunStop& stop) {
  Walker(conditions, sink, stop).Run(source, destination);
}

}  // namespace tamberlo::engine
