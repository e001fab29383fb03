/*
 * Reads and writes the last-access value as a one-line text file under a root folder, and uses the
 * folder only after checking ownership and modes from the root down to the value file. Read and
 * Write both check trust first, so an unsafe store behaves like a missing one, and Trusted passes
 * each new reason to the report callback.
 */
#include "lastaccess/file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/whole_file.h"

namespace tamberlo::lastaccess {

namespace {

// Why |st| of |path| makes the store one that others could have written.
std::string Unsafe(const std::string& path, const struct stat& st) {
  const uid_t self = ::geteuid();
  // The owner must be root or, when not running as root, this effective user; when running as
  // root, any other owner is refused.
  if (st.st_uid != 0 && (self == 0 || st.st_uid != self)) {
    return path + " belongs to user " + std::to_string(st.st_uid) + (self == 0 ? ", not to root" : "");
  }
  // 022 are the group and other write bits: mode 0775 is refused, shown as "0775", while 0755
  // passes.
  if (st.st_mode & 022) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return path + " can be written by other users (mode " + mode + ")";
  }
  return {};
}

}  // namespace

FileStore::FileStore(std::string root, Report report) : root_(std::move(root)), report_(std::move(report)) {
  if (!report_) {
    report_ = [](const std::string& why) {
      std::fprintf(stderr, "tamberlo: %s: the last-access record is treated as not available\n", why.c_str());
    };
  }
}

std::string FileStore::KeyFolder() const { return root_ + "/SYSTEM/CurrentControlSet/Control/FileSystem"; }
std::string FileStore::ValuePath() const { return KeyFolder() + "/" + kValueName; }

std::string FileStore::Untrusted() const {
  struct stat st{};
  std::string folder = root_;
  for (const char* part : {"", "/SYSTEM", "/CurrentControlSet", "/Control", "/FileSystem"}) {
    folder += part;
    // The first missing folder ends the walk with no reason, since Read and Write then treat the
    // store as not there.
    if (::stat(folder.c_str(), &st) != 0) return {};  // not there: not available, nothing to distrust
    if (std::string why = Unsafe(folder, st); !why.empty()) return why;
  }
  // lstat catches a link in the value's place instead of following it.
  if (::lstat(ValuePath().c_str(), &st) != 0) return {};
  if (S_ISLNK(st.st_mode)) return ValuePath() + " is a link";
  return Unsafe(ValuePath(), st);
}

bool FileStore::Trusted() {
  const std::string why = Untrusted();
  if (why.empty()) return true;
  // A reason is reported only when it differs from the last one reported, and reported_ is kept
  // when the store becomes trusted again.
  if (why != reported_) report_(why);
  reported_ = why;
  return false;
}

ReadOutcome FileStore::Read() {
  struct stat st{};
  if (::stat(KeyFolder().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  if (!Trusted()) return {};
  std::string bytes;
  ReadOutcome out;
  out.kind = ReadOutcome::kError;
  if (platform::ReadWholeFile(ValuePath(), bytes) != 0) {
    out.error = std::string(kValueName) + ": the value is missing";
    return out;
  }
  // Only the first line counts, without its trailing CR and spaces, and it must be exactly eight
  // digits: "80000001\r\n" reads as 0x80000001, while "1" is an error.
  std::string text = bytes.substr(0, bytes.find('\n'));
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

bool FileStore::KeyFolderWritable() const {
  struct stat st{};
  return ::stat(KeyFolder().c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(KeyFolder().c_str(), W_OK) == 0;
}

// Uses Untrusted rather than Trusted, so asking reports nothing.
bool FileStore::Writable() const { return KeyFolderWritable() && Untrusted().empty(); }

WriteOutcome FileStore::Write(std::uint32_t value) {
  // The key is never created: a missing folder means the administrator has
  // not made the setting available, and a write then opens nothing.
  WriteOutcome out;
  if (!KeyFolderWritable()) return out;  // key not opened
  if (!Trusted()) return out;

  // A nonzero result is passed to strerror as an errno value.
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
