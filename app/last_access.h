// The one owner of the last-access state: the initial value, the start
// value, their flags and what this run wrote to the store, with every
// decision made on them. A front end only shows what these return.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "app/ask_user.h"
#include "lastaccess/last_access_setting.h"

namespace tamberlo::app {

// The class of the value read by a refresh, or why there is none.
enum class AccessClass { kNotAvailable, kError, kBlocked, kReady };

// The switch's outcome.
enum class SwitchAnswer {
  kFailed,      // the write failed or could not be made (shown); nothing else changed
  kYes,         // confirmed: the window closes, the machine restarts
  kNo,          // declined and the start value written back (notice shown)
  kUndoFailed,  // declined, but writing the start value back failed (shown)
};

// What OK in the initial-value dialog did.
enum class InitialValueResult {
  kNotANumber,   // shown; the dialog stays open
  kUnchanged,    // the value shown: nothing to do
  kChanged,      // the new initial value, a restart due at exit (told)
  kNotWritable,  // another value, but the store cannot be written: nothing changed (told why)
};

class LastAccessState {
 public:
  LastAccessState(lastaccess::ILastAccessStore& store, IAskUser& ask);

  // The initial value: what is restored when the tool is not in use.
  std::uint32_t OrgNDisLAUpd = 0;
  // The start value: what the store held when the tool started (0: none).
  std::uint32_t CrntNDisLAUpd = 0;
  // The initial value is taken from the store by every refresh and saved
  // at close.
  bool OrgNDisLAUpdChgFlg = false;
  // OrgNDisLAUpd came from a readable store or from the initial-value
  // dialog; until then it is no value worth saving.
  bool OrgNDisLAUpdKnownFlg = false;
  // The machine is to restart when the tool exits.
  bool PCShutDownFlg = false;
  // What this run wrote to the store.
  lastaccess::StoreWrites NDisLAUpdWrites;

  // Waits without letting anything else run (500 ms after every write).
  std::function<void(int milliseconds)> pause;

  // Start-up: the state set before the settings are read.
  void Reset();
  // The stored "NDisLAUpd" (nothing: none stored, so the next refresh takes
  // the store's value and the close saves it).
  void TakeStoredInitialValue(std::optional<std::uint32_t> stored);
  // Start-up, after the settings: the start value is 0 until the refresh.
  void ForgetStartValue() { CrntNDisLAUpd = 0; }

  // Reads the store. A store that is not available changes nothing; a
  // store error is shown and changes nothing. Otherwise the initial value
  // follows the store while OrgNDisLAUpdChgFlg is set, and the start-up
  // refresh (|announce| false) takes the start value.
  AccessClass Refresh(bool announce);

  // WriteLastAccessSetting, noted in NDisLAUpdWrites; false when the store
  // failed (the error was shown).
  bool Write(std::uint32_t& value) { return WriteValue(value) != WriteResult::kFailed; }

  // The switch: writes |value| (0x80000001 towards the ready class,
  // 0x80000000 towards the blocked one), waits, asks; on Yes the restart is
  // due; on No writes the start value back, waits and says so. A store
  // that cannot be opened takes nothing: the user is told, and no restart
  // is offered.
  SwitchAnswer Switch(std::uint32_t value, int langNum);

  // After a run that selected by access date, when the user does not go
  // on: a differing initial value is written back. Only when that write
  // changed the store is the restart due and the user told so; a store
  // that could not be opened (no record folder, no right to the registry
  // key) or already held the value restores nothing, and nothing is said.
  // Nothing at all when the two values are equal.
  void RestoreAfterRun(int langNum);

  // The close query: a differing initial value is written back; the
  // restart is due only when that changed the store. A failed write is
  // shown; the close goes on.
  void CloseQuery();

  // OK in the initial-value dialog with |text| (one to eight hexadecimal
  // digits), compared with |shown|, the value shown when the dialog opened.
  // A changed value becomes the initial value, to be saved, with a restart
  // due, and the user is told. Not a number: the error is shown. A changed
  // value that the store could not take (the user may not write it) would
  // never come into force: nothing changes, no restart is promised or made
  // due, and the user is told that only an administrator can change it.
  InitialValueResult AcceptInitialValue(std::string_view text, std::uint32_t shown, int langNum);

  // The close sequence saves "NDisLAUpd" only when this holds.
  bool InitialValueToSave() const { return OrgNDisLAUpdChgFlg && OrgNDisLAUpdKnownFlg; }
  // The stored value changes nothing until the machine restarts, and a
  // restart applies nothing the store does not hold: the restart is offered
  // only when this run left the store holding a different value.
  bool RestartOffered() const { return PCShutDownFlg && NDisLAUpdWrites.Changed(); }
  // The close saves the access-date box unticked only when the machine is
  // offered the restart that takes the restored value into force; without
  // one the value in force stays and so does the box.
  bool AccessDateSavedUnticked() const { return RestartOffered(); }

 private:
  enum class WriteResult { kFailed, kNotOpened, kWritten };
  // Write, telling whether the value reached the store.
  WriteResult WriteValue(std::uint32_t& value);
  // Writes the initial value back (a copy: the field keeps a 0); true when
  // that left the store holding another value than before this run.
  bool RestoreInitialValue();

  lastaccess::ILastAccessStore& store_;
  IAskUser& ask_;
};

}  // namespace tamberlo::app
