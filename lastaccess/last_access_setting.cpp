/*
 * Gives the setting value's text form and its class test. It also holds the single write path that
 * records what a run changed, and the restart failure lines.
 */
#include "lastaccess/last_access_setting.h"
#include "lastaccess/restart.h"

#include <cstdio>

namespace tamberlo::lastaccess {

std::string FormatSettingValue(std::uint32_t value) {
  char text[9];
  // Nine bytes hold eight digits and the terminator: 26 gives "0000001A".
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

std::optional<std::uint32_t> ParseSettingValue(std::string_view text) {
  // At most eight digits keep the value within 32 bits, so the multiply cannot overflow.
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(d);
  }
  return value;
}

bool IsBlockedClass(std::uint32_t value) {
  return value == 0 || value == 0x80000000u || value == 0x80000002u;
}

WriteOutcome::Kind WriteLastAccessSetting(ILastAccessStore& store, std::uint32_t& value, StoreWrites* record) {
  if (value == 0) value = 0x80000000u;
  std::optional<std::uint32_t> before;
  // The store is read only before a run's first write, so |before| keeps the value found at the
  // start.
  if (record && !record->wrote) {
    ReadOutcome read = store.Read();
    if (read.kind == ReadOutcome::kValue) before = read.value;
  }
  WriteOutcome outcome = store.Write(value);
  if (outcome.kind == WriteOutcome::kError) {
    // An error without text still names the value.
    throw SettingError(outcome.error.empty() ? std::string(kValueName) : outcome.error);
  }
  if (record && outcome.kind == WriteOutcome::kWritten) {
    if (!record->wrote) record->before = before;
    record->wrote = true;
    record->last = value;
  }
  return outcome.kind;
}

std::vector<std::string> FailureLines(IRestarter::Outcome outcome) {
  switch (outcome) {
    case IRestarter::Outcome::kRequested: return {};
    case IRestarter::Outcome::kNoLoginManager: return {"OpenProcessToken", "ExitWindowsEx ERROR"};
    case IRestarter::Outcome::kNotPermitted: return {"AdjustTokenPrivileges ERROR", "ExitWindowsEx ERROR"};
    case IRestarter::Outcome::kRefused: return {"ExitWindowsEx ERROR"};
  }
  // Reached only for a value outside the enumerators.
  return {};
}

}  // namespace tamberlo::lastaccess
