#include "lastaccess/last_access_setting.h"

namespace tamberlo::lastaccess {

bool IsBlockedClass(std::uint32_t value) {
  return value == 0 || value == 0x80000000u || value == 0x80000002u;
}

void WriteLastAccessSetting(ILastAccessStore& store, std::uint32_t& value) {
  if (value == 0) value = 0x80000000u;
  WriteOutcome outcome = store.Write(value);
  if (outcome.kind == WriteOutcome::kError) {
    throw SettingError(outcome.error.empty() ? std::string(kValueName) : outcome.error);
  }
}

}  // namespace tamberlo::lastaccess
