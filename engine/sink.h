// Where a walk reports. The main window implements it; the headless front
// end and the tests have their own.
#pragma once

#include <cstdint>
#include <string_view>

namespace tamberlo::engine {

class IWalkSink {
 public:
  virtual ~IWalkSink() = default;
  // A selected file: add |size| to TotalSizeNum, then append |sourcePath| to
  // the processed list (in that order, so the list's change handling sees a
  // total that includes this file).
  virtual void AddProcessed(std::string_view sourcePath, std::uint64_t size) = 0;
  // One line of the long-name list.
  virtual void AddLongName(std::string_view line) = 0;
  // The main window's caption (progress text during a walk).
  virtual void SetCaption(std::string_view caption) = 0;
  // Let waiting work run (the window processes its messages; the abort
  // button and dialog run here).
  virtual void ProcessMessages() = 0;
  // Called during long work inside one entry (between chunks of one file's
  // data while it is copied, and while the destination is flushed), so that
  // a front end can let its waiting work run there too. It must not expect
  // the work to stop: the walk still stops only between entries.
  virtual void BetweenChunks() {}
  // The copy is written; the destination's file system is being flushed to
  // the device. Called only when that takes more than a moment.
  virtual void Flushing() {}
};

}  // namespace tamberlo::engine
