#include "lastaccess/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/whole_file.h"

namespace tamberlo::lastaccess {

FileStore::FileStore(std::string root) : root_(std::move(root)) {}

std::string FileStore::KeyFolder() const { return root_ + "/SYSTEM/CurrentControlSet/Control/FileSystem"; }
std::string FileStore::ValuePath() const { return KeyFolder() + "/" + kValueName; }

ReadOutcome FileStore::Read() {
  struct stat st{};
  if (::stat(KeyFolder().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  std::ifstream in(ValuePath(), std::ios::binary);
  ReadOutcome out;
  out.kind = ReadOutcome::kError;
  if (!in) {
    out.error = std::string(kValueName) + ": the value is missing";
    return out;
  }
  std::string text;
  std::getline(in, text);
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
  const std::optional<std::uint32_t> value = text.size() == 8 ? ParseSettingValue(text) : std::nullopt;
  if (!value) {
    out.error = std::string(kValueName) + ": the value is not a 32-bit number";
    return out;
  }
  out.kind = ReadOutcome::kValue;
  out.value = *value;
  return out;
}

WriteOutcome FileStore::Write(std::uint32_t value) {
  // The key is never created: a missing folder means the administrator has
  // not made the setting available, and a write then opens nothing.
  WriteOutcome out;
  struct stat st{};
  if (::stat(KeyFolder().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ::access(KeyFolder().c_str(), W_OK) != 0) {
    return out;  // key not opened
  }

  int err = platform::WriteWholeFile(ValuePath(), FormatSettingValue(value) + "\n");
  if (err) {
    out.kind = WriteOutcome::kError;
    out.error = std::string(kValueName) + ": " + std::strerror(err);
    return out;
  }
  out.kind = WriteOutcome::kWritten;
  return out;
}

}  // namespace tamberlo::lastaccess
