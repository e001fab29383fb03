/*
 * Builds the candidate settings folders from the XDG environment variables and the executable's
 * folder, then picks one in a fixed order. DefaultSettingsFolders fills the candidates.
 * ChooseSettingsFolder prefers an existing per-user folder, then an existing system-wide one, then
 * a writable "config" beside the executable whose parent is outside every system folder, and
 * finally creates the per-user folder.
 */
#include "platform/settings_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/fs.h"
#include "platform/paths.h"

namespace tamberlo::platform {
namespace {

namespace fs = std::filesystem;

bool InSystemFolder(const std::string& path, const std::vector<std::string>& systemFolders) {
  for (const std::string& folder : systemFolders) {
    // A prefix counts only up to a separator, so "/usr/bin" is inside "/usr" but "/usrlocal" is
    // not.
    if (path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                           path[folder.size()] == kPathSeparator)) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string PerUserConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative or empty $XDG_CONFIG_HOME is ignored.
  if (xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  return JoinPath(home && *home ? home : "/", ".config");
}

SettingsFolderCandidates DefaultSettingsFolders(const std::string& vendorFolder, const std::string& executableFolder,
                                                const std::string& installedFolder) {
  SettingsFolderCandidates c;
  c.perUser = JoinPath(PerUserConfigFolder(), vendorFolder);
  std::string dirs = std::getenv("XDG_CONFIG_DIRS") ? std::getenv("XDG_CONFIG_DIRS") : "";
  // Only the entry before the first ':' is used; with no colon, find gives npos and the whole
  // string is taken.
  std::string first = dirs.substr(0, dirs.find(':'));
  c.systemWide = JoinPath(first.empty() || first[0] != '/' ? std::string("/etc/xdg") : first, vendorFolder);
  c.besideProgram = JoinPath(executableFolder, "config");
  c.systemFolders = {"/usr", "/opt", "/bin", "/sbin", "/snap"};
  std::error_code ec;
  // With an error code, equivalent yields false when either folder is missing, so besideProgram is
  // kept.
  if (!installedFolder.empty() && fs::equivalent(executableFolder, installedFolder, ec)) c.besideProgram = c.perUser;
  return c;
}

bool IsInstalledProgramFolder(const std::string& executableFolder, const std::string& desktopEntry) {
  struct stat st{};
  return ::stat(JoinPath(executableFolder, "../share/applications/" + desktopEntry).c_str(), &st) == 0;
}

std::string ChooseSettingsFolder(const SettingsFolderCandidates& c) {
  if (IsExistingFolder(c.perUser)) return c.perUser;
  if (IsExistingFolder(c.systemWide)) return c.systemWide;
  // This parent is normally the executable's folder, since besideProgram is that folder plus
  // "config".
  if (!InSystemFolder(ParentFolder(c.besideProgram), c.systemFolders)) {
    // A failed mkdir is not checked here; the existence and write check on the next line catches
    // it.
    if (!IsExistingFolder(c.besideProgram)) ::mkdir(c.besideProgram.c_str(), 0755);
    if (IsExistingFolder(c.besideProgram) && ::access(c.besideProgram.c_str(), W_OK) == 0) return c.besideProgram;
  }
  if (MakeFolders(c.perUser)) return c.perUser;
  return c.besideProgram;
}

bool MakeFolders(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  return IsExistingFolder(folder);
}

std::string ParentFolder(const std::string& path) { return fs::path(path).parent_path().string(); }

}  // namespace tamberlo::platform
