// Where a walk reports. The main window implements it; the headless front
// end and the tests have their own.
#pragma once

#include <cstdint>
#include <string_view>

namespace tamberlo::platform {
struct FileAttributes;
}

namespace tamberlo::engine {

struct JudgeResult;

// What decided a file the walk judged.
enum class Verdict : std::uint8_t {
  kSelected,
  kDate,          // left out: its dates do not meet the conditions
  kExcludedName,  // left out: an exclusion by name (*.exe, *.~ *.$, Thumbs.db)
  kUnreadable,    // left out: its attributes or a needed time could not be read
  kStopped,       // left out: the run was stopped before its turn
};

class IWalkSink {
 public:
  virtual ~IWalkSink() = default;
  // A selected file: add |size| to TotalSizeNum, then append |sourcePath| to
  // the processed list (in that order, so the list's change handling sees a
  // total that includes this file).
  virtual void AddProcessed(std::string_view sourcePath, std::uint64_t size) = 0;
  // Follows AddProcessed for a file that was not written because its
  // destination already held it (IRunConditions::SkipSame), at once.
  virtual void AlreadyThere(std::string_view sourcePath) { (void)sourcePath; }
  // One line of the long-name list.
  virtual void AddLongName(std::string_view line) = 0;
  // The main window's caption (progress text during a walk).
  virtual void SetCaption(std::string_view caption) = 0;
  // Let waiting work run (the window processes its messages; the abort
  // button and dialog run here).
  virtual void ProcessMessages() = 0;
  // Called between chunks of one file's data while it is copied, so that a
  // front end can let its waiting work run inside a large file too. It must
  // not expect the file to stop: the walk still stops only between entries.
  virtual void BetweenChunks() {}
  // The copy is written and the destination's file system is being flushed
  // to the device: called when that has taken more than a moment, then again
  // every few milliseconds until it is done (the front end can show that it
  // is flushing and let its waiting work run).
  virtual void Flushing() {}
  // A file the walk judged, once, with what decided it (|verdict|); its
  // source path is |folder| followed by |name| (joined only by a sink that
  // wants it). |attributes| were read unless the verdict is kUnreadable;
  // |judged| holds the date conditions' result (its error: why the file is
  // unreadable, whose long-name line follows in walk order). For walks that
  // look at every file (the date histogram, the audit of a selection).
  virtual void FileJudged(std::string_view folder, std::string_view name, const platform::FileAttributes& attributes,
                          const JudgeResult& judged, Verdict verdict) {
    (void)folder, (void)name, (void)attributes, (void)judged, (void)verdict;
  }
  // A selected file, just after its FileJudged, and the path its copy takes
  // in the destination (|folder| followed by |name|), in both modes (a
  // capacity check reports where the copy would go). Its AddProcessed comes
  // when the walk releases it: files are released in the order they were
  // selected.
  virtual void FileSelected(std::string_view folder, std::string_view name, std::uint64_t size) {
    (void)folder, (void)name, (void)size;
  }
  // Why the long-name line just added came about (an errno value, or one
  // of the walk's own reasons of engine/walker.h), where
  // the walk knows it: a file that could not be read or copied, a flush
  // that failed.
  virtual void LastProblemReason(int error) { (void)error; }
  // In a copy run, after AddProcessed of a file that was written (not one
  // already there): 0 when its copy took its name, else why there is none
  // (its failure line follows). Every file listed in a copy run gets this
  // or AlreadyThere, in the order of their AddProcessed; with several
  // copies at once, AddProcessed comes as a copy starts, so other files'
  // lines may come between a file's AddProcessed and its FileCopied.
  virtual void FileCopied(std::string_view sourcePath, int error) { (void)sourcePath, (void)error; }
};

// Passes everything on to another sink; a sink that watches a walk derives
// from it and overrides what it looks at (calling the relay's own as well).
class RelaySink : public IWalkSink {
 public:
  explicit RelaySink(IWalkSink& inner) : inner_(&inner) {}

  void AddProcessed(std::string_view sourcePath, std::uint64_t size) override {
    Inner().AddProcessed(sourcePath, size);
  }
  void AlreadyThere(std::string_view sourcePath) override { Inner().AlreadyThere(sourcePath); }
  void AddLongName(std::string_view line) override { Inner().AddLongName(line); }
  void SetCaption(std::string_view caption) override { Inner().SetCaption(caption); }
  void ProcessMessages() override { Inner().ProcessMessages(); }
  void BetweenChunks() override { Inner().BetweenChunks(); }
  void Flushing() override { Inner().Flushing(); }
  void FileJudged(std::string_view folder, std::string_view name, const platform::FileAttributes& attributes,
                  const JudgeResult& judged, Verdict verdict) override {
    Inner().FileJudged(folder, name, attributes, judged, verdict);
  }
  void FileSelected(std::string_view folder, std::string_view name, std::uint64_t size) override {
    Inner().FileSelected(folder, name, size);
  }
  void LastProblemReason(int error) override { Inner().LastProblemReason(error); }
  void FileCopied(std::string_view sourcePath, int error) override { Inner().FileCopied(sourcePath, error); }

 protected:
  // For a relay whose target is made later: it overrides Inner().
  RelaySink() = default;
  // The sink passed to.
  virtual IWalkSink& Inner() { return *inner_; }

 private:
  IWalkSink* inner_ = nullptr;
};

}  // namespace tamberlo::engine
