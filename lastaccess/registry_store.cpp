/*
 * Reads and writes the value as a REG_DWORD through the registry API. Each call opens the key
 * afresh and closes it before the result is judged. Failure codes become text through the system's
 * message for the code.
 */
#include "lastaccess/registry_store.h"

#include <windows.h>

#include "platform/codepage.h"

namespace tamberlo::lastaccess {
namespace {

std::wstring Wide(const std::string& utf8) {
  // wchar_t is 16 bits on Windows, so the UTF-16 units copy straight into a wide string.
  const std::u16string text = platform::Utf8ToUtf16(utf8);
  return std::wstring(text.begin(), text.end());
}

std::string ErrorText(LONG code) {
  wchar_t* buffer = nullptr;
  // The system allocates the buffer, which is freed with LocalFree; a code with no message leaves
  // the text empty, and the result becomes "error" with the number.
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0,
                                   nullptr);
  std::u16string text;
  if (n && buffer) text.assign(buffer, buffer + n);
  ::LocalFree(buffer);
  // Trailing line breaks and spaces of the system text are stripped below.
  std::string out = platform::Utf16ToUtf8(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return out.empty() ? "error " + std::to_string(code) : out;
}

}  // namespace

RegistryStore::RegistryStore(std::string keyPath, bool machineWide)
    : keyPath_(std::move(keyPath)), machineWide_(machineWide) {}

ReadOutcome RegistryStore::Read() {
  HKEY key = nullptr;
  const HKEY root = machineWide_ ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  // A key that is missing or cannot be opened for query is not available, not an error.
  if (::RegOpenKeyExW(root, Wide(keyPath_).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
  DWORD type = 0, value = 0, size = sizeof value;
  const LONG status =
      ::RegQueryValueExW(key, Wide(kValueName).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  ::RegCloseKey(key);
  ReadOutcome out;
  out.kind = ReadOutcome::kError;
  if (status == ERROR_FILE_NOT_FOUND) {
    out.error = std::string(kValueName) + ": the value is missing";
  } else if (status == ERROR_MORE_DATA || (status == ERROR_SUCCESS && (type != REG_DWORD || size != sizeof value))) {
    out.error = std::string(kValueName) + ": the value is not a 32-bit number";
  } else if (status != ERROR_SUCCESS) {
    out.error = std::string(kValueName) + ": " + ErrorText(status);
  } else {
    out.kind = ReadOutcome::kValue;
    out.value = value;
  }
  return out;
}

bool RegistryStore::Writable() const {
  HKEY key = nullptr;
  const HKEY root = machineWide_ ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  // Opens for setting values only to learn whether it can, and closes at once without writing.
  if (::RegOpenKeyExW(root, Wide(keyPath_).c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return false;
  ::RegCloseKey(key);
  return true;
}

WriteOutcome RegistryStore::Write(std::uint32_t value) {
  HKEY key = nullptr;
  const HKEY root = machineWide_ ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  WriteOutcome out;
  // RegOpenKeyExW never creates the key, so a missing key gives kNotOpened.
  if (::RegOpenKeyExW(root, Wide(keyPath_).c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return out;
  const DWORD data = value;
  const LONG status = ::RegSetValueExW(key, Wide(kValueName).c_str(), 0, REG_DWORD,
                                       reinterpret_cast<const BYTE*>(&data), sizeof data);
  ::RegCloseKey(key);
  if (status != ERROR_SUCCESS) {
    out.kind = WriteOutcome::kError;
    out.error = std::string(kValueName) + ": " + ErrorText(status);
    return out;
  }
  out.kind = WriteOutcome::kWritten;
  return out;
}

}  // namespace tamberlo::lastaccess
