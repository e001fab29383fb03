// Settings folders as Windows arranges them: the user's application data
// (roaming), the common application data of all users, and "config"
// beside the program.
#include "platform/settings_folders.h"

#include <shlobj.h>

#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/win32/wide.h"

namespace tamberlo::platform {
namespace {

// Yields the shell folder narrowed to a std::string, or an empty string when the lookup fails.
// CoTaskMemFree runs on both paths and accepts null.
std::string KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::string out;
  if (::SHGetKnownFolderPath(id, 0, nullptr, &path) == S_OK) out = win32::Narrow(path);
  ::CoTaskMemFree(path);
  return out;
}

bool SameFolder(const std::string& a, const std::string& b) {
  // The comparison is ordinal and ignores case, so "C:\App" matches "c:\app". Dot segments are not
  // resolved.
  return ::CompareStringOrdinal(win32::LongPath(a).c_str(), -1, win32::LongPath(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

bool InSystemFolder(const std::string& path, const std::vector<std::string>& systemFolders) {
  for (const std::string& folder : systemFolders) {
    // Entries whose known-folder lookup failed are empty and are skipped.
    if (folder.empty()) continue;
    const std::wstring inner = win32::LongPath(path), outer = win32::LongPath(folder);
    // The outer path must be a case-insensitive prefix and be followed by a backslash or the end
    // of the string. So "C:\Program Files2\x" is not held in "C:\Program Files".
    if (inner.size() >= outer.size() &&
        ::CompareStringOrdinal(inner.c_str(), static_cast<int>(outer.size()), outer.c_str(), -1, TRUE) ==
            CSTR_EQUAL &&
        (inner.size() == outer.size() || inner[outer.size()] == L'\\')) {
      return true;
    }
  }
  return false;
}

bool Writable(const std::string& folder) {
  // Write access is tested by actually creating a file. It is opened without sharing and is
  // deleted by the system when the handle closes.
  const std::wstring probe = win32::Child(win32::LongPath(folder), ".tmbrl~probe.tmp");
  HANDLE h = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(h);
  return true;
}

}  // namespace

std::string PerUserConfigFolder() { return KnownFolder(FOLDERID_RoamingAppData); }

SettingsFolderCandidates DefaultSettingsFolders(const std::string& vendorFolder, const std::string& executableFolder,
                                                const std::string& installedFolder) {
  SettingsFolderCandidates c;
  const std::string vendor = NativeSeparators(vendorFolder);
  c.perUser = JoinPath(PerUserConfigFolder(), vendor);
  c.systemWide = JoinPath(KnownFolder(FOLDERID_ProgramData), vendor);
  c.besideProgram = JoinPath(executableFolder, "config");
  c.systemFolders = {KnownFolder(FOLDERID_ProgramFiles), KnownFolder(FOLDERID_ProgramFilesX86),
                     KnownFolder(FOLDERID_Windows)};
  // When the program runs from its installed folder, the beside-program candidate is replaced by
  // the per-user folder.
  if (!installedFolder.empty() && SameFolder(executableFolder, installedFolder)) c.besideProgram = c.perUser;
  return c;
}

bool IsInstalledProgramFolder(const std::string&, const std::string&) {
  // An installed Windows program lives under Program Files, which the
  // system folders already cover.
  return false;
}

std::string ChooseSettingsFolder(const SettingsFolderCandidates& c) {
  // Preference order: existing per-user, existing system-wide, beside the program if it can be
  // created and written, a newly made per-user folder, and finally beside the program unverified.
  if (IsExistingFolder(c.perUser)) return c.perUser;
  if (IsExistingFolder(c.systemWide)) return c.systemWide;
  // The parent of besideProgram is the executable's folder. A program under Program Files or
  // Windows never writes its settings there.
  if (!InSystemFolder(ParentFolder(c.besideProgram), c.systemFolders)) {
    if (!IsExistingFolder(c.besideProgram)) ::CreateDirectoryW(win32::LongPath(c.besideProgram).c_str(), nullptr);
    if (IsExistingFolder(c.besideProgram) && Writable(c.besideProgram)) return c.besideProgram;
  }
  if (MakeFolders(c.perUser)) return c.perUser;
  return c.besideProgram;
}

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return false;
  if (IsExistingFolder(folder)) return true;
  const std::string parent = ParentFolder(folder);
  // Ancestors are made first. A failure on an ancestor is not reported; only the final existence
  // check decides the result. The parent != folder test ends the recursion at a root.
  if (!parent.empty() && parent != folder) MakeFolders(parent);
  ::CreateDirectoryW(win32::LongPath(folder).c_str(), nullptr);
  return IsExistingFolder(folder);
}

std::string ParentFolder(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && (p.back() == '\\' || p.back() == '/')) p.pop_back();
  const std::size_t cut = p.find_last_of("\\/");
  if (cut == std::string::npos) return {};
  if (cut == 2 && p[1] == ':') return p.substr(0, 3);  // "C:\"
  // Examples: "C:\Users\me\" gives "C:\Users", "C:\Users" gives "C:\", "\foo" gives "\", and "foo"
  // gives an empty string.
  return p.substr(0, cut == 0 ? 1 : cut);
}

}  // namespace tamberlo::platform
