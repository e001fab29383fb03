#include "lastaccess/last_access_setting.h"

namespace tamberlo::lastaccess {

bool IsBlockedClass(std::uint32_t value) {
  return value == 0 || value == 0x80000000u || value == 0x80000002u;
}

void WriteLastAccessSetting(ILastAccessStore& store, std::uint32_t& value, StoreWrites* record) {
  if (value == 0) value = 0x80000000u;
  std::optional<std::uint32_t> before;
  if (record && !record->wrote) {
    ReadOutcome read = store.Read();
    if (read.kind == ReadOutcome::kValue) before = read.value;
  }
  WriteOutcome outcome = store.Write(value);
  if (outcome.kind == WriteOutcome::kError) {
    throw SettingError(outcome.error.empty() ? std::string(kValueName) : outcome.error);
  }
  if (record && outcome.kind == WriteOutcome::kWritten) {
    if (!record->wrote) record->before = before;
    record->wrote = true;
    record->last = value;
  }
}

}  // namespace tamberlo::lastaccess
