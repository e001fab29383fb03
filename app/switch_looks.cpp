/*
 * Turns a last-access refresh, a step of the access-control switch or a date box's click into a
 * record of what the window shows, with each text picked by LangNum. Nothing is kept between
 * calls. A switch takes its direction from the caption, then the looks before its write, then the
 * looks after the user's answer.
 */
#include "app/switch_looks.h"

#include "app/texts.h"

namespace tamberlo::app {

namespace {

// Only the caption and the hint are set; every other field keeps its default, so those controls
// stay as they are.
SwitchLooks Shows(const Text& caption, const Text& hint, int langNum) {
  SwitchLooks looks;
  looks.caption = std::string(caption.For(langNum));
  looks.hint = std::string(hint.For(langNum));
  return looks;
}

}  // namespace

std::optional<SwitchLooks> RefreshLooks(AccessClass found, bool announce, int langNum) {
  if (found != AccessClass::kBlocked && found != AccessClass::kReady) return std::nullopt;
  const bool blocked = found == AccessClass::kBlocked;
  SwitchLooks looks;
  looks.capacityUnticked = true;
  if (announce) looks.message = std::string((blocked ? texts::kBlockedMessage : texts::kReadyMessage).For(langNum));
  looks.caption = std::string((blocked ? texts::kBlockedCaption : texts::kReadyCaption).For(langNum));
  // Hints show only in English: a refresh leaves the Japanese one alone.
  if (langNum != 0) looks.hint = std::string((blocked ? texts::kBlockedHint : texts::kReadyHint).For(langNum));
  looks.accessDateUnticked = blocked;
  looks.capacityEnabled = !blocked;
  if (!blocked) looks.accessDateEnabled = true;
  looks.note = blocked ? NoteChange::kClear : NoteChange::kAccessNote;
  return looks;
}

bool SwitchTowardsReady(std::string_view caption, int langNum) {
  return caption == texts::kBlockedCaption.For(langNum);
}

SwitchLooks SwitchStartLooks(bool towardsReady, int langNum) {
  SwitchLooks looks;
  if (towardsReady) {
    looks.hint = std::string(texts::kBlockedHint.For(langNum));
    looks.capacityEnabled = true;
  } else {
    looks.capacityEnabled = false;
  }
  return looks;
}

std::optional<SwitchLooks> SwitchEndLooks(bool towardsReady, SwitchAnswer answer, int langNum) {
  if (answer != SwitchAnswer::kYes && answer != SwitchAnswer::kNo) return std::nullopt;
  // Confirmed: the class switched to; declined: the class it stays in.
  const bool ready = towardsReady == (answer == SwitchAnswer::kYes);
  // Example: towards ready and answered No gives ready false, so the blocked caption and hint
  // return, and the capacity box enabled at the start is disabled again.
  SwitchLooks looks = ready ? Shows(texts::kReadyCaption, texts::kReadyHint, langNum)
                            : Shows(texts::kBlockedCaption, texts::kBlockedHint, langNum);
  looks.closeWindow = answer == SwitchAnswer::kYes;
  if (answer == SwitchAnswer::kYes && !towardsReady) looks.accessDateUnticked = true;
  if (answer == SwitchAnswer::kNo && towardsReady) looks.capacityEnabled = false;
  return looks;
}

DateBoxLook DateBoxLooks(int kind, bool ticked) {
  DateBoxLook look;
  // A ticked access box returns refresh alone; the picker and the notice then come from the
  // announced refresh.
  if (kind == 0 && ticked) {
    look.refresh = true;
    return look;
  }
  look.pickerEnabled = ticked;
  if (kind == 0) look.note = NoteChange::kClear;
  return look;
}

}  // namespace tamberlo::app
