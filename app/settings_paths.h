// Where the settings live: the settings folder, the two folder history
// files, and the per-user language override.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/settings_folders.h"

namespace tamberlo::app {

inline constexpr const char* kVendorFolder = "Vellmoor/Ostrel(x64)";
inline constexpr const char* kSourceHistoryName = "$SrcPathLst.Txt";
inline constexpr const char* kDestinationHistoryName = "$DstPathLst.Txt";

using platform::ChooseSettingsFolder;
using platform::SettingsFolderCandidates;

// The system's candidates (see platform::DefaultSettingsFolders) with
// Tamberlo's vendor folder.
SettingsFolderCandidates DefaultCandidates(const std::string& executableFolder,
                                           const std::string& installedFolder = {});

// True when |executableFolder| is the programs' folder of an installed
// Tamberlo: its share folder beside it holds Tamberlo's desktop entry.
bool IsInstalledProgramFolder(const std::string& executableFolder);

// The settings file: the folder, "/", the executable's file name with
// ".ini" in place of its extension (added when it has none).
std::string IniFilePathFor(const std::string& settingsFolder, const std::string& executableName);

// Folder history files: one entry per line. Read by byte-order mark (UTF-8,
// UTF-16 LE or BE), UTF-8 without one; CR LF, lone CR and lone LF end a
// line; a final line end adds no entry. Empty when the file cannot be read.
std::optional<std::vector<std::string>> ReadHistoryFile(const std::string& path);
// The entries of a history file's bytes, by the same rules.
std::vector<std::string> ParseHistoryText(const std::string& bytes);
// Written UTF-8 with a byte-order mark, CR LF after every line, replacing
// the file only when the new one is complete. False on failure.
bool WriteHistoryFile(const std::string& path, const std::vector<std::string>& entries);

// The language chosen from the menu, kept per user and keyed by the
// executable's full path ("JPN" or "ENU"), so that it wins over the
// settings file at the next start.
class LanguageOverrideStore {
 public:
  explicit LanguageOverrideStore(std::string file) : file_(std::move(file)) {}
  // $XDG_CONFIG_HOME (else ~/.config) + "/Vellmoor/Locales".
  static std::string DefaultFile();

  // The stored text for |executablePath|, empty when there is none.
  std::string Read(const std::string& executablePath) const;
  // False when the store cannot be written.
  bool Write(const std::string& executablePath, const std::string& value) const;

 private:
  std::string file_;
};

// "JPN" gives 0, "ENU" gives 1 (compared exactly); anything else leaves
// |langNum| as it was.
int ReadLanguageOverride(int langNum, const LanguageOverrideStore& store, const std::string& executablePath);

}  // namespace tamberlo::app
