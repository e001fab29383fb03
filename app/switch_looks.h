// What the access-control switch and the controls it governs show: the
// switch's caption and hint, the capacity check box, the access date's box
// and picker, the notice, for a class of the last-access setting (after a
// refresh) or a step of the switch, in a language. A front end applies the
// fields that are set, in the order they are declared, and leaves the
// others as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/last_access.h"

namespace tamberlo::app {

// The notice panel's change.
enum class NoteChange {
  kKeep,
  kClear,       // emptied (when it holds a text)
  kAccessNote,  // the access note, when the panel is empty
};

struct SwitchLooks {
  bool capacityUnticked = false;          // the capacity check box is unticked first
  std::optional<std::string> message;     // shown before anything else changes
  std::optional<std::string> caption;     // the switch's caption
  std::optional<std::string> hint;        // the switch's hint
  bool accessDateUnticked = false;        // the access date's box is unticked
  std::optional<bool> capacityEnabled;    // the capacity check box (unticked when disabled)
  std::optional<bool> accessDateEnabled;  // the access date's picker
  NoteChange note = NoteChange::kKeep;
  bool closeWindow = false;  // the switch was confirmed: the window closes
};

// After a refresh that found |found| (|announce|: the user asked, and is
// told the class). Nothing for a store that is not available or failed.
std::optional<SwitchLooks> RefreshLooks(AccessClass found, bool announce, int langNum);

// The switch's direction from its caption: towards the ready class when
// it shows the blocked one.
bool SwitchTowardsReady(std::string_view caption, int langNum);
// The value the switch writes (LastAccessState::Switch).
inline std::uint32_t SwitchValue(bool towardsReady) { return towardsReady ? 0x80000001u : 0x80000000u; }
// Before the switch writes.
SwitchLooks SwitchStartLooks(bool towardsReady, int langNum);
// After it: nothing more when the write or the undo failed.
std::optional<SwitchLooks> SwitchEndLooks(bool towardsReady, SwitchAnswer answer, int langNum);

// A date condition's box ticked or unticked (|kind| 0 access, 1 modified,
// 2 created): its picker follows it; the access box unticked clears the
// notice, ticked it refreshes the state (RefreshLooks, announced) and
// changes nothing itself.
struct DateBoxLook {
  bool refresh = false;
  std::optional<bool> pickerEnabled;
  NoteChange note = NoteChange::kKeep;
};
DateBoxLook DateBoxLooks(int kind, bool ticked);

}  // namespace tamberlo::app
