// The Linux stand-in for the registry key that holds the last-access
// setting: a machine-wide folder of our own under /var/lib, one file per
// value, holding eight upper-case hexadecimal digits.
//
// On Linux the kernel's own access-time behaviour is the mount's atime mode
// (strictatime, relatime, noatime); this value does not change it. It is the
// tool's record of which mode the user asked for, kept where a restart
// finds it.
#pragma once

#include <functional>
#include <string>

#include "lastaccess/last_access_setting.h"

namespace tamberlo::lastaccess {

//
// The record is machine-wide and its value can make the tool offer a
// restart, so only a store that no one but the administrator (or, for a
// user's own run, that user) could have written is used: every folder from
// the root to the key and the value file must belong to root (or, when not
// run as root, to the user), must not be writable by group or others, and
// the value must not be a link. Any other store is treated
// as not available, and the reason is reported once.
class FileStore : public ILastAccessStore {
 public:
  using Report = std::function<void(const std::string&)>;

  // |root| stands for HKEY_LOCAL_MACHINE: the key is
  // root/SYSTEM/CurrentControlSet/Control/FileSystem. |report| receives why
  // a store is not used (default: a line on standard error).
  explicit FileStore(std::string root = "/var/lib/tamberlo", Report report = nullptr);

  // Folder missing or not trusted: not available. Value missing or not
  // eight hexadecimal digits: an error naming the value.
  ReadOutcome Read() override;
  // The folder missing, not writable or not trusted: not opened, nothing
  // written (the folder is never created). The value is replaced by a
  // complete new file.
  WriteOutcome Write(std::uint32_t value) override;
  // The folder there, writable by this user and trusted. The value file's
  // own mode does not matter: it is replaced by a new file in the folder.
  bool Writable() const override;

  std::string KeyFolder() const;
  std::string ValuePath() const;
  // Why the existing store is not trusted; empty when it is.
  std::string Untrusted() const;

 private:
  // True when the store can be used; otherwise reports why (once).
  bool Trusted();
  // The key folder is there and this user may make files in it.
  bool KeyFolderWritable() const;

  std::string root_;
  Report report_;
  std::string reported_;
};

}  // namespace tamberlo::lastaccess
