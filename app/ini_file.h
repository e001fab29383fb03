// A settings file that behaves as the Windows private-profile functions do,
// so that a file written there reads the same here: sections and keys
// matched without regard to case, values read up to 2047 characters,
// integers in decimal or with "0x"/"$" hexadecimal prefixes, a missing
// file, section or key giving the default, and every write updating the one
// key in place while keeping every other line of the file.
//
// The file is read once when opened. Each write is stored at once: a
// complete new file is written beside the old one and renamed over it, so
// a failure never leaves a truncated file. A file with a byte-order mark
// keeps its encoding; any other file is written in the legacy code page,
// unless a value cannot be written in it: then the file becomes UTF-8 with
// a byte-order mark, so that no character is lost.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tamberlo::app {

class IniWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class IniFile {
 public:
  explicit IniFile(std::string path);
  // A file whose bytes are |contents| (not read from disk).
  IniFile(std::string path, std::string_view contents);

  const std::string& Path() const { return path_; }

  std::string ReadString(const std::string& section, const std::string& key, const std::string& fallback) const;
  std::int32_t ReadInteger(const std::string& section, const std::string& key, std::int32_t fallback) const;
  bool ReadBool(const std::string& section, const std::string& key, bool fallback) const;

  // Each write stores the file; IniWriteError names it and the reason.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, std::int32_t value);
  void WriteBool(const std::string& section, const std::string& key, bool value);

  // The integer forms that the reader accepts; nothing for other text.
  static bool ParseInteger(const std::string& text, std::int32_t& value);

 private:
  enum class Encoding { kLegacy, kUtf8Bom, kUtf16Le, kUtf16Be };

  // Index of the line holding |key| in |section|, or -1; |sectionEnd|
  // receives where a new key of the section would go (-1: no section).
  long Find(const std::string& section, const std::string& key, long* sectionEnd) const;
  void Load(const std::string& bytes);
  void Store();

  std::string path_;
  Encoding encoding_ = Encoding::kLegacy;
  std::vector<std::string> lines_;  // UTF-8, without line ends
};

}  // namespace tamberlo::app
