/*
 * Maps the Settings value onto the Window, Condition and Extras keys of an ini file and back.
 * ReadSettings uses defaults for absent keys, clamps PMode, and stops before the three dates when
 * NDisLAUpd is present but unparsable, returning the stored text. WriteSettings always writes the
 * window and condition keys, then only the optional values that are held.
 */
#include "app/settings.h"

#include <utility>

#include "lastaccess/last_access_setting.h"

namespace tamberlo::app {
namespace {

constexpr const char* kWindow = "Window";
constexpr const char* kCondition = "Condition";
constexpr const char* kExtras = "Extras";
constexpr const char* kFreeSpace = "FreeSpace";
constexpr const char* kRecordRuns = "RecordRuns";

// Index 0 becomes "ChkBx1", since the keys count from 1.
std::string BoxKey(std::size_t i) { return "ChkBx" + std::to_string(i + 1); }

}  // namespace

SettingsRead ReadSettings(const IniFile& ini) {
  SettingsRead read;
  Settings& s = read.settings;
  // An empty string means the key is absent, so the optional stays empty and a later write leaves
  // the key out.
  if (!ini.ReadString(kExtras, kFreeSpace, "").empty()) s.freeSpaceCheck = ini.ReadBool(kExtras, kFreeSpace, false);
  if (!ini.ReadString(kExtras, kRecordRuns, "").empty()) s.recordRuns = ini.ReadBool(kExtras, kRecordRuns, false);
  s.left = ini.ReadInteger(kWindow, "Left", 50);
  s.top = ini.ReadInteger(kWindow, "Top", 50);
  s.width = ini.ReadInteger(kWindow, "Width", 640);
  s.height = ini.ReadInteger(kWindow, "Height", 480);
  s.theme = ini.ReadInteger(kCondition, "Theme", 0);
  // Jobs is read here, and WriteSettings never writes it.
  s.jobs = ini.ReadInteger(kExtras, "Jobs", 0);
  for (auto [key, value] : {std::pair{"SkipSame", &s.skipSame}, std::pair{"Verify", &s.verify}}) {
    if (!ini.ReadString(kExtras, key, "").empty()) *value = ini.ReadBool(kExtras, key, false);
  }
  s.lang = ini.ReadInteger(kCondition, "Lang", 0);
  s.sourceFolder = ini.ReadString(kCondition, "SFolder", "");
  s.destinationFolder = ini.ReadString(kCondition, "DFolder", "");
  const int mode = ini.ReadInteger(kCondition, "PMode", 0);
  // PMode 5 becomes 1, -3 becomes -1, and values in range pass unchanged.
  s.mode = mode < -1 ? -1 : mode > 1 ? 1 : mode;
  // Only the sixth box (ChkBx6) defaults to ticked.
  for (std::size_t i = 0; i < s.boxes.size(); ++i) s.boxes[i] = ini.ReadBool(kCondition, BoxKey(i), i == 5);

  const std::string stored = ini.ReadString(kCondition, "NDisLAUpd", "99999999");
  // Both "" and the sentinel "99999999" mean none stored and leave initialValue empty.
  if (!stored.empty() && stored != "99999999") {
    s.initialValue = lastaccess::ParseSettingValue(stored);
    if (!s.initialValue) {
      // Returning here leaves the three dates empty, so WriteSettings later skips them and the
      // dates already in the file stay.
      read.badInitialValue = stored;
      return read;
    }
  }
  s.createDate = ini.ReadString(kCondition, "CreateDate", "");
  s.modifyDate = ini.ReadString(kCondition, "ModifyDate", "");
  s.accessDate = ini.ReadString(kCondition, "AccessDate", "");
  return read;
}

void WriteSettings(IniFile& ini, const Settings& s, bool writeInitialValue) {
  ini.WriteInteger(kWindow, "Left", s.left);
  ini.WriteInteger(kWindow, "Top", s.top);
  ini.WriteInteger(kWindow, "Width", s.width);
  ini.WriteInteger(kWindow, "Height", s.height);
  ini.WriteInteger(kCondition, "Theme", s.theme);
  ini.WriteInteger(kCondition, "Lang", s.lang);
  ini.WriteString(kCondition, "SFolder", s.sourceFolder);
  ini.WriteString(kCondition, "DFolder", s.destinationFolder);
  ini.WriteInteger(kCondition, "PMode", s.mode);
  for (std::size_t i = 0; i < s.boxes.size(); ++i) ini.WriteBool(kCondition, BoxKey(i), s.boxes[i]);
  if (writeInitialValue && s.initialValue) {
    ini.WriteString(kCondition, "NDisLAUpd", lastaccess::FormatSettingValue(*s.initialValue));
  }
  if (s.createDate) ini.WriteString(kCondition, "CreateDate", *s.createDate);
  if (s.modifyDate) ini.WriteString(kCondition, "ModifyDate", *s.modifyDate);
  if (s.accessDate) ini.WriteString(kCondition, "AccessDate", *s.accessDate);
  if (s.freeSpaceCheck) ini.WriteBool(kExtras, kFreeSpace, *s.freeSpaceCheck);
  if (s.recordRuns) ini.WriteBool(kExtras, kRecordRuns, *s.recordRuns);
  if (s.skipSame) ini.WriteBool(kExtras, "SkipSame", *s.skipSame);
  if (s.verify) ini.WriteBool(kExtras, "Verify", *s.verify);
}

}  // namespace tamberlo::app
