// The folders where a program keeps its settings, as this system arranges
// them.
#pragma once

#include <string>
#include <vector>

namespace tamberlo::platform {

struct SettingsFolderCandidates {
  std::string perUser;         // A: per-user configuration folder + vendor folder
  std::string systemWide;      // B: system-wide configuration folder + vendor folder
  std::string besideProgram;   // "config" beside the executable
  // Folders where installed programs live: a program below one of them
  // never writes beside itself, even when it could (run as root).
  std::vector<std::string> systemFolders;
};

// The per-user configuration folder: $XDG_CONFIG_HOME, else ~/.config.
std::string PerUserConfigFolder();

// A from the per-user configuration folder, B from the first folder of
// $XDG_CONFIG_DIRS (else /etc/xdg), each with |vendorFolder| below it, and
// |executableFolder|/config; the system folders /usr, /opt, /bin, /sbin and
// /snap. A program run from |installedFolder| (the folder an install put it
// in, wherever that is) keeps no settings beside itself either: its third
// candidate is A, even for root, who could write there.
SettingsFolderCandidates DefaultSettingsFolders(const std::string& vendorFolder, const std::string& executableFolder,
                                                const std::string& installedFolder);

// A when it exists, else B when it exists (neither is ever created), else
// "config" beside the executable, created when missing (a portable copy, a
// build tree). When the executable lives in a system folder, or "config"
// cannot be created or written, A is used and created instead, so an
// installed program never writes beside itself and settings are not lost.
std::string ChooseSettingsFolder(const SettingsFolderCandidates& candidates);

// True when |executableFolder| is the programs' folder of an installed
// program whose desktop entry is |desktopEntry|: the share folder beside it
// holds that entry.
bool IsInstalledProgramFolder(const std::string& executableFolder, const std::string& desktopEntry);

// Creates |folder| and its missing parents. False when it is not a folder
// afterwards.
bool MakeFolders(const std::string& folder);

// The folder part of |path| (empty when it has none).
std::string ParentFolder(const std::string& path);

}  // namespace tamberlo::platform
