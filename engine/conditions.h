// What a run is asked to do, as the window's controls hold it. The walker
// reads these through IRunConditions at every use, so a change the user
// makes during a run applies from the next entry on.
#pragma once

#include <cstdint>

#include "platform/localtime.h"

namespace tamberlo::engine {

// One date condition: a check box and its picker's day.
struct DateCondition {
  bool checked = false;
  platform::LocalDateTime since;  // midnight of the picker's day
};

// How the ticked conditions combine.
enum class Combine : std::uint8_t {
  kAnd,        // "and function": every ticked condition holds (none ticked selects nothing)
  kOr,         // "or function": one of them holds
  kNone,       // neither chosen: nothing is selected
  kEveryFile,  // every file whose times can be read passes (a walk that looks at all of them)
};

// The radio group's item index and the settings file's PMode value (0
// "and function", 1 "or function", anything else neither) as a Combine,
// and back.
constexpr Combine CombineOfIndex(int index) {
  return index == 0 ? Combine::kAnd : index == 1 ? Combine::kOr : Combine::kNone;
}
constexpr int IndexOfCombine(Combine combine) {
  return combine == Combine::kAnd ? 0 : combine == Combine::kOr ? 1 : -1;
}

// The three conditions and how they combine.
struct DateConditions {
  DateCondition access;    // last-access time
  DateCondition modified;  // last-write time
  DateCondition created;   // creation (birth) time
  Combine combine = Combine::kAnd;
};

// What the walk does with a link met in the source (a symbolic link, a
// junction): follows it to its file or folder, or leaves it out.
enum class SourceLinks { kFollow, kSkip };

// What a run is asked once, when it starts: one value a front end fills.
// A new option of a run is a member here (and the walk's read of it).
struct RunOptions {
  // Files copied at once: 1 copies each file in turn on the walk's own
  // thread; 0 lets the walk choose for its destination (DefaultCopyJobs).
  unsigned jobs = 1;
  // A selected file whose destination already holds a file of its size and
  // last-write time is left as it is ("already there").
  bool skipSame = false;
  // Each copy is read back from the destination and compared with its
  // source before it takes its name.
  bool verify = false;
  SourceLinks links = SourceLinks::kFollow;
  // A link whose target cannot be read gets its unreadable line by its
  // source path (the one that exists, with its legacy length) rather than
  // by the destination path it would have had.
  bool danglingLinkBySource = false;
};

class IRunConditions {
 public:
  virtual ~IRunConditions() = default;
  virtual bool CapacityCheck() const = 0;     // JvCheckBox1
  virtual bool SkipExecutables() const = 0;   // CheckBox4
  virtual bool SkipTemporaryNames() const = 0;  // CheckBox5
  virtual bool SkipThumbnailCaches() const = 0;  // CheckBox6
  virtual int LangNum() const = 0;
  virtual DateConditions Dates() const = 0;
  // Read when a run starts.
  virtual RunOptions Options() const { return {}; }
  unsigned Jobs() const { return Options().jobs; }
  bool SkipSame() const { return Options().skipSame; }
  bool Verify() const { return Options().verify; }
  SourceLinks Links() const { return Options().links; }
  bool DanglingLinkBySource() const { return Options().danglingLinkBySource; }
};

// Conditions fixed for the whole run (headless front end, tests).
struct FixedConditions : IRunConditions, RunOptions {
  bool capacityCheck = false;
  bool skipExecutables = false;
  bool skipTemporaryNames = false;
  bool skipThumbnailCaches = true;
  int langNum = 0;
  DateConditions dates;

  bool CapacityCheck() const override { return capacityCheck; }
  bool SkipExecutables() const override { return skipExecutables; }
  bool SkipTemporaryNames() const override { return skipTemporaryNames; }
  bool SkipThumbnailCaches() const override { return skipThumbnailCaches; }
  int LangNum() const override { return langNum; }
  DateConditions Dates() const override { return dates; }
  RunOptions Options() const override { return *this; }
};

}  // namespace tamberlo::engine
