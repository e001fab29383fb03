#include "app/settings_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/codepage.h"
#include "platform/text_file.h"
#include "platform/whole_file.h"

namespace tamberlo::app {
namespace {

namespace fs = std::filesystem;

bool IsFolder(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool InSystemFolder(const std::string& path, const std::vector<std::string>& systemFolders) {
  for (const std::string& folder : systemFolders) {
    if (path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                           path[folder.size()] == '/')) {
      return true;
    }
  }
  return false;
}

std::string ConfigHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/") + "/.config";
}

bool WriteWhole(const std::string& path, const std::string& bytes) { return platform::WriteWholeFile(path, bytes) == 0; }

std::optional<std::string> ReadWhole(const std::string& path) {
  std::string bytes;
  if (platform::ReadWholeFile(path, bytes) != 0) return std::nullopt;
  return bytes;
}

}  // namespace

SettingsFolderCandidates DefaultCandidates(const std::string& executableFolder, const std::string& installedFolder) {
  SettingsFolderCandidates c;
  c.perUser = ConfigHome() + "/" + kVendorFolder;
  std::string dirs = std::getenv("XDG_CONFIG_DIRS") ? std::getenv("XDG_CONFIG_DIRS") : "";
  std::string first = dirs.substr(0, dirs.find(':'));
  c.systemWide = (first.empty() || first[0] != '/' ? std::string("/etc/xdg") : first) + "/" + kVendorFolder;
  c.besideProgram = executableFolder + (executableFolder.empty() || executableFolder.back() != '/' ? "/" : "") + "config";
  c.systemFolders = {"/usr", "/opt", "/bin", "/sbin", "/snap"};
  std::error_code ec;
  if (!installedFolder.empty() && fs::equivalent(executableFolder, installedFolder, ec)) c.besideProgram = c.perUser;
  return c;
}

bool IsInstalledProgramFolder(const std::string& executableFolder) {
  struct stat st{};
  return ::stat((executableFolder + "/../share/applications/tamberlo.desktop").c_str(), &st) == 0;
}

std::string ChooseSettingsFolder(const SettingsFolderCandidates& c) {
  if (IsFolder(c.perUser)) return c.perUser;
  if (IsFolder(c.systemWide)) return c.systemWide;
  if (!InSystemFolder(fs::path(c.besideProgram).parent_path().string(), c.systemFolders)) {
    if (!IsFolder(c.besideProgram)) ::mkdir(c.besideProgram.c_str(), 0755);
    if (IsFolder(c.besideProgram) && ::access(c.besideProgram.c_str(), W_OK) == 0) return c.besideProgram;
  }
  std::error_code ec;
  fs::create_directories(c.perUser, ec);
  if (IsFolder(c.perUser)) return c.perUser;
  return c.besideProgram;
}

std::string IniFilePathFor(const std::string& settingsFolder, const std::string& executableName) {
  std::string base = executableName;
  std::size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  return settingsFolder + "/" + base + ".ini";
}

std::optional<std::vector<std::string>> ReadHistoryFile(const std::string& path) {
  auto bytes = ReadWhole(path);
  if (!bytes) return std::nullopt;
  return ParseHistoryText(*bytes);
}

std::vector<std::string> ParseHistoryText(const std::string& data) {
  return platform::SplitLines(platform::DecodeTextFile(data, false).utf8);
}

bool WriteHistoryFile(const std::string& path, const std::vector<std::string>& entries) {
  std::string bytes = "\xEF\xBB\xBF";
  for (const std::string& e : entries) bytes += e + "\r\n";
  return WriteWhole(path, bytes);
}

std::string LanguageOverrideStore::DefaultFile() { return ConfigHome() + "/Vellmoor/Locales"; }

std::string LanguageOverrideStore::Read(const std::string& executablePath) const {
  auto bytes = ReadWhole(file_);
  if (!bytes) return {};
  std::istringstream lines(*bytes);
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t tab = line.find('\t');
    if (tab != std::string::npos && line.substr(tab + 1) == executablePath) return line.substr(0, tab);
  }
  return {};
}

bool LanguageOverrideStore::Write(const std::string& executablePath, const std::string& value) const {
  std::error_code ec;
  fs::create_directories(fs::path(file_).parent_path(), ec);
  std::string out;
  if (auto bytes = ReadWhole(file_)) {
    std::istringstream lines(*bytes);
    std::string line;
    while (std::getline(lines, line)) {
      std::size_t tab = line.find('\t');
      if (tab != std::string::npos && line.substr(tab + 1) == executablePath) continue;
      if (!line.empty()) out += line + "\n";
    }
  }
  out += value + "\t" + executablePath + "\n";
  return WriteWhole(file_, out);
}

int ReadLanguageOverride(int langNum, const LanguageOverrideStore& store, const std::string& executablePath) {
  std::string value = store.Read(executablePath);
  if (value == "JPN") return 0;
  if (value == "ENU") return 1;
  return langNum;
}

}  // namespace tamberlo::app
