/*
 * Locates the settings file, reads and writes the folder histories, and keeps a per-user language
 * override file whose lines hold a value, a tab and an executable path. Read returns the value of
 * the first line that matches the path. Write rewrites the whole file, dropping every line for
 * that path and every empty line, then appending the new one, so each path ends with a single
 * entry.
 */
#include "app/settings_paths.h"

#include <sstream>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "platform/whole_file.h"

namespace tamberlo::app {
namespace {

bool WriteWhole(const std::string& path, const std::string& bytes) { return platform::WriteWholeFile(path, bytes) == 0; }

std::optional<std::string> ReadWhole(const std::string& path) {
  std::string bytes;
  if (platform::ReadWholeFile(path, bytes) != 0) return std::nullopt;
  return bytes;
}

}  // namespace

SettingsFolderCandidates DefaultCandidates(const std::string& executableFolder, const std::string& installedFolder) {
  return platform::DefaultSettingsFolders(kVendorFolder, executableFolder, installedFolder);
}

bool IsInstalledProgramFolder(const std::string& executableFolder) {
  return platform::IsInstalledProgramFolder(executableFolder, "tamberlo.desktop");
}

std::string IniFilePathFor(const std::string& settingsFolder, const std::string& executableName) {
  std::string base = executableName;
  std::size_t dot = base.rfind('.');
  // dot > 0 keeps a leading-dot name whole, so ".tamberlo" gives ".tamberlo.ini" while
  // "tamberlo.bin" gives "tamberlo.ini".
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  return platform::JoinPath(settingsFolder, base + ".ini");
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
  // The UTF-8 byte-order mark comes first, then each entry followed by CR LF, so an empty list
  // writes only the mark.
  std::string bytes = "\xEF\xBB\xBF";
  for (const std::string& e : entries) bytes += e + "\r\n";
  return WriteWhole(path, bytes);
}

std::string LanguageOverrideStore::DefaultFile() {
  return platform::JoinPath(platform::JoinPath(platform::PerUserConfigFolder(), "Vellmoor"), "Locales");
}

std::string LanguageOverrideStore::Read(const std::string& executablePath) const {
  auto bytes = ReadWhole(file_);
  if (!bytes) return {};
  std::istringstream lines(*bytes);
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t tab = line.find('\t');
    // The path must equal the whole text after the first tab exactly.
    if (tab != std::string::npos && line.substr(tab + 1) == executablePath) return line.substr(0, tab);
  }
  return {};
}

bool LanguageOverrideStore::Write(const std::string& executablePath, const std::string& value) const {
  // The folder is made before reading, and whether the store can be written shows only in
  // WriteWhole's result.
  platform::MakeFolders(platform::ParentFolder(file_));
  std::string out;
  // A missing or unreadable store starts empty, so the new line becomes its only content.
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
