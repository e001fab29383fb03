// What the settings file remembers, as one value: read at start, written at
// close. The front end applies it to its controls and collects it back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/ini_file.h"

namespace tamberlo::app {

struct Settings {
  // Section "Window": the main window's place and size.
  int left = 50, top = 50, width = 640, height = 480;
  // Section "Condition".
  int theme = 0;  // StyleNum
  int lang = 0;   // LangNum, before the per-user language override
  std::string sourceFolder, destinationFolder;  // SFolder, DFolder
  int mode = 0;  // PMode: 0 "and function", 1 "or function", -1 none
  // ChkBx1 to ChkBx6: access, modified, created, *.exe, *.~ *.$, Thumbs.db.
  std::array<bool, 6> boxes{false, false, false, false, false, true};
  // NDisLAUpd; nothing when none is stored ("" or "99999999").
  std::optional<std::uint32_t> initialValue;
  // CreateDate, ModifyDate, AccessDate as stored (the locale's short date
  // form). Nothing when the reading stopped before them.
  std::optional<std::string> createDate, modifyDate, accessDate;
  // Section "Extras", settings of this program's own, read only (edited by
  // hand). Jobs: the files a copy writes at once; 0 lets the engine choose.
  int jobs = 0;
  // Section "Extras", keys of their own, each written only once it has a
  // value (a file of a user who never touched them stays as it was).
  std::optional<bool> freeSpaceCheck;  // FreeSpace: a capacity check also weighs the free space
  std::optional<bool> recordRuns;      // RecordRuns: a copy with no problem is recorded for its pair
  // SkipSame, Verify: the window's copy toggles (IRunConditions). Nothing
  // when the file holds no such key; a key is written only once held.
  std::optional<bool> skipSame, verify;
};

struct SettingsRead {
  Settings settings;
  // The stored "NDisLAUpd" when it is no hexadecimal number of 32 bits:
  // the reading stopped there (the dates were not read).
  std::optional<std::string> badInitialValue;
};

SettingsRead ReadSettings(const IniFile& ini);

// Writes every key in the close sequence's order, "NDisLAUpd" only when
// |writeInitialValue| and a value is held. Each write stores the file; the
// first that fails raises IniWriteError and ends the writing.
void WriteSettings(IniFile& ini, const Settings& settings, bool writeInitialValue);

}  // namespace tamberlo::app
