#include "app/last_access.h"

#include <chrono>
#include <string>
#include <thread>

#include "app/texts.h"
#include "engine/messages.h"

namespace tamberlo::app {

LastAccessState::LastAccessState(lastaccess::ILastAccessStore& store, IAskUser& ask)
    : pause([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }), store_(store), ask_(ask) {}

void LastAccessState::Reset() {
  PCShutDownFlg = false;
  OrgNDisLAUpdChgFlg = false;
  OrgNDisLAUpdKnownFlg = false;
  NDisLAUpdWrites = {};
}

void LastAccessState::TakeStoredInitialValue(std::optional<std::uint32_t> stored) {
  OrgNDisLAUpd = stored.value_or(0);
  if (!stored) OrgNDisLAUpdChgFlg = true;
}

AccessClass LastAccessState::Refresh(bool announce) {
  const lastaccess::ReadOutcome read = store_.Read();
  if (read.kind == lastaccess::ReadOutcome::kNotAvailable) return AccessClass::kNotAvailable;
  if (read.kind == lastaccess::ReadOutcome::kError) {
    ask_.ShowError(read.error);
    return AccessClass::kError;
  }
  if (OrgNDisLAUpdChgFlg) {
    OrgNDisLAUpd = read.value;
    OrgNDisLAUpdKnownFlg = true;
  }
  if (!announce) CrntNDisLAUpd = read.value;
  return lastaccess::IsBlockedClass(read.value) ? AccessClass::kBlocked : AccessClass::kReady;
}

LastAccessState::WriteResult LastAccessState::WriteValue(std::uint32_t& value) {
  try {
    return lastaccess::WriteLastAccessSetting(store_, value, &NDisLAUpdWrites) == lastaccess::WriteOutcome::kWritten
               ? WriteResult::kWritten
               : WriteResult::kNotOpened;
  } catch (const lastaccess::SettingError& e) {
    ask_.ShowError(e.what());
    return WriteResult::kFailed;
  }
}

SwitchAnswer LastAccessState::Switch(std::uint32_t value, int langNum) {
  switch (WriteValue(value)) {
    case WriteResult::kFailed:
      return SwitchAnswer::kFailed;
    case WriteResult::kNotOpened:
      // Nothing was written (no record folder, no right to the registry
      // key): a restart would bring nothing into force, so none is offered.
      ask_.ShowMessage(texts::kSwitchNotWritten.For(langNum));
      return SwitchAnswer::kFailed;
    case WriteResult::kWritten:
      break;
  }
  pause(500);
  if (ask_.Confirm(texts::kSwitchQuestion.For(langNum))) {
    PCShutDownFlg = true;
    return SwitchAnswer::kYes;
  }
  if (!Write(CrntNDisLAUpd)) return SwitchAnswer::kUndoFailed;  // the field itself: a 0 becomes 0x80000000
  pause(500);
  ask_.ShowMessage(texts::kUndoNotice.For(langNum));
  return SwitchAnswer::kNo;
}

bool LastAccessState::RestoreInitialValue() {
  std::uint32_t value = OrgNDisLAUpd;  // a copy: the field keeps a 0
  // A store that cannot be written (a folder in the value's place, a full
  // file system) is shown; one that cannot be opened writes nothing, and a
  // restart made due by the initial-value dialog would bring nothing into
  // force either.
  const WriteResult written = WriteValue(value);
  if (written == WriteResult::kNotOpened) PCShutDownFlg = false;
  if (written != WriteResult::kWritten) return false;
  pause(500);
  // A restart applies only what the store holds: after a write that left
  // it as it was, there is nothing for a restart to bring into force.
  if (!NDisLAUpdWrites.Changed()) return false;
  PCShutDownFlg = true;
  return true;
}

void LastAccessState::RestoreAfterRun(int langNum) {
  if (OrgNDisLAUpd == CrntNDisLAUpd) return;
  if (RestoreInitialValue()) ask_.ShowMessage(engine::MessageText(engine::Message::kRestartAfterExit, langNum));
}

void LastAccessState::CloseQuery() {
  // A failed write still lets the window close: it must never become
  // impossible to close.
  if (OrgNDisLAUpd == CrntNDisLAUpd) return;
  RestoreInitialValue();
}
InitialValueResult LastAccessState::AcceptInitialValue(std::string_view text, std::uint32_t shown, int langNum) {
  const std::optional<std::uint32_t> value = lastaccess::ParseSettingValue(text);
  if (!value) {
    std::string shownText(texts::kNotAnInteger.For(langNum));
    shownText.replace(shownText.find("%1"), 2, "0x" + std::string(text));
    ask_.ShowError(shownText);
    return InitialValueResult::kNotANumber;
  }
  if (*value == shown) return InitialValueResult::kUnchanged;
  // The value is written at close: into a store this user may not write, it
  // never would be, and the restart promised for it would not come.
  if (!store_.Writable()) {
    ask_.ShowMessage(texts::kOrgSetNotWritable.For(langNum));
    return InitialValueResult::kNotWritable;
  }
  OrgNDisLAUpd = *value;
  PCShutDownFlg = true;
  OrgNDisLAUpdChgFlg = true;
  OrgNDisLAUpdKnownFlg = true;
  ask_.ShowMessage(texts::kOrgSetChanged.For(langNum));
  return InitialValueResult::kChanged;
}

}  // namespace tamberlo::app
