// The Linux stand-in for the registry key that holds the last-access
// setting: a machine-wide folder of our own under /var/lib, one file per
// value, holding eight upper-case hexadecimal digits.
//
// On Linux the kernel's own access-time behaviour is the mount's atime mode
// (strictatime, relatime, noatime); this value does not change it. It is the
// tool's record of which mode the user asked for, kept where a restart
// finds it.
#pragma once

#include <string>

#include "lastaccess/last_access_setting.h"

namespace tamberlo::lastaccess {

class FileStore : public ILastAccessStore {
 public:
  // |root| stands for HKEY_LOCAL_MACHINE: the key is
  // root/SYSTEM/CurrentControlSet/Control/FileSystem.
  explicit FileStore(std::string root = "/var/lib/tamberlo");

  // Folder missing: not available. Value missing or not eight hexadecimal
  // digits: an error naming the value.
  ReadOutcome Read() override;
  // The folder missing or not writable: not opened, nothing written (the
  // folder is never created). The value is replaced by a complete new file.
  WriteOutcome Write(std::uint32_t value) override;

  std::string KeyFolder() const;
  std::string ValuePath() const;

 private:
  std::string root_;
};

}  // namespace tamberlo::lastaccess
