/*
 * Joins paths with exactly one separator and turns UTF-8 strings into std::filesystem paths and
 * back through char8_t strings. It also decides whether one folder lies within another by opening
 * both and asking a FolderSubtree, not by comparing the text.
 */
#include "platform/paths.h"

#include "platform/fs.h"
#include "platform/subtree.h"

namespace tamberlo::platform {

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  AppendSeparator(path);
  path.append(name);
  return path;
}

std::filesystem::path PathOfUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8OfPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string NativeSeparators(std::string path) {
  if (kPathSeparator != '/') {
    for (char& c : path) {
      if (c == '/') c = kPathSeparator;
    }
  }
  return path;
}

bool AppendSeparator(std::string& path) {
  if (!path.empty() && path.back() == kPathSeparator) return false;
  path.push_back(kPathSeparator);
  return true;
}

std::string WithoutFinalSeparator(const std::string& path) {
  // The size check keeps a lone separator, such as "/", whole.
  return path.size() > 1 && path.back() == kPathSeparator ? path.substr(0, path.size() - 1) : path;
}

bool FolderIsAtOrBelow(const std::string& outer, const std::string& inner, bool* same) {
  // |same| is cleared first so that it reads false on every early return. It is set only when the
  // inner folder's identity equals the subtree's top.
  if (same) *same = false;
  DirHandle outerDir = OpenDirPath(outer);
  DirHandle innerDir = OpenDirPath(inner);
  if (!outerDir.Valid() || !innerDir.Valid()) return false;
  FolderSubtree tree(outerDir);
  if (!tree.Holds(innerDir)) return false;
  FileIdentity id;
  if (same) *same = ReadIdentity(innerDir, id) == 0 && id == tree.Top();
  return true;
}

}  // namespace tamberlo::platform
