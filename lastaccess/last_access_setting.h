// The system's last-access setting ("NtfsDisableLastAccessUpdate"): the
// store it lives in, its two classes, and the write that every caller uses.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tamberlo::lastaccess {

inline constexpr const char* kValueName = "NtfsDisableLastAccessUpdate";

// What a read of the store gives.
struct ReadOutcome {
  enum Kind { kNotAvailable, kValue, kError } kind = kNotAvailable;
  std::uint32_t value = 0;
  std::string error;  // names the value, for kError
};

// What a write gives.
struct WriteOutcome {
  enum Kind { kNotOpened, kWritten, kError } kind = kNotOpened;
  std::string error;  // names the value, for kError
};

// Where the setting is kept: FileStore (file_store.h, a machine-wide folder
// on Linux) or RegistryStore (registry_store.h, on Windows), the system's one
// made by MakeMachineStore (machine_store.h); tests use fakes.
class ILastAccessStore {
 public:
  virtual ~ILastAccessStore() = default;
  virtual ReadOutcome Read() = 0;
  virtual WriteOutcome Write(std::uint32_t value) = 0;
  // Whether a write would open the store (not kNotOpened), asked without
  // writing anything: false for a store that is not there or that this user
  // may not write (no administrator), so nothing is promised that a write
  // could not bring about.
  virtual bool Writable() const = 0;
};

// A store that is never available: reads say so, writes open nothing.
class UnavailableStore : public ILastAccessStore {
 public:
  ReadOutcome Read() override { return {}; }
  WriteOutcome Write(std::uint32_t) override { return {}; }
  bool Writable() const override { return false; }
};

// Raised when the store fails; its text names the value.
class SettingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The setting's text form: eight upper-case hexadecimal digits, no prefix
// (0x80000003 is "80000003"). The store, the settings file and the
// initial-value dialog all use these two.
std::string FormatSettingValue(std::uint32_t value);
// One to eight hexadecimal digits of either case, nothing else; nothing for
// any other text.
std::optional<std::uint32_t> ParseSettingValue(std::string_view text);

// 0, 0x80000000 and 0x80000002 make access-date selection impossible.
bool IsBlockedClass(std::uint32_t value);

// What one run of the program has written to the store: the value the store
// held before the first write that reached it, and the last value written.
// The stored value changes nothing in the kernel, so a restart is worth
// asking for only when the run left the store holding something else.
struct StoreWrites {
  bool wrote = false;
  std::optional<std::uint32_t> before;  // none: the store held no readable value
  std::uint32_t last = 0;
  bool Changed() const { return wrote && (!before || *before != last); }
};

// Writes |value| (a 0 becomes 0x80000000, in the caller's variable too).
// A store that cannot be opened writes nothing and reports nothing (the
// result is kNotOpened); a store error raises SettingError. A write that
// reaches the store (kWritten) is noted in |record|. The caller pauses
// 500 ms afterwards.
WriteOutcome::Kind WriteLastAccessSetting(ILastAccessStore& store, std::uint32_t& value, StoreWrites* record = nullptr);

}  // namespace tamberlo::lastaccess
