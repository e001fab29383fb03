// The Windows store of the last-access setting: the DWORD value
// NtfsDisableLastAccessUpdate of the key
// HKLM\SYSTEM\CurrentControlSet\Control\FileSystem, read and written
// through the registry.
#pragma once

#include <string>

#include "lastaccess/last_access_setting.h"

namespace tamberlo::lastaccess {

inline constexpr const char* kFileSystemKey = "SYSTEM\\CurrentControlSet\\Control\\FileSystem";

class RegistryStore : public ILastAccessStore {
 public:
  // |machineWide|: the key below HKEY_LOCAL_MACHINE, else below
  // HKEY_CURRENT_USER (a key of one's own, for tests). |keyPath| below it.
  explicit RegistryStore(std::string keyPath = kFileSystemKey, bool machineWide = true);

  // Key missing or not openable: not available. Value missing or not a
  // DWORD: an error naming the value.
  ReadOutcome Read() override;
  // Key missing or not writable: not opened, nothing written (the key is
  // never created). A failed write: an error naming the value.
  WriteOutcome Write(std::uint32_t value) override;
  // The key there and openable for setting values (an administrator's
  // right for the machine's key).
  bool Writable() const override;

 private:
  std::string keyPath_;
  bool machineWide_;
};

}  // namespace tamberlo::lastaccess
