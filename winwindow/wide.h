// UTF-8 (the application layer's texts and paths) <-> UTF-16 (Win32's).
#pragma once

#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace tamberlo::winwindow {

inline std::wstring Wide(std::string_view utf8) {
  const std::u16string wide = platform::Utf8ToUtf16(utf8);
  return std::wstring(wide.begin(), wide.end());
}
inline std::string Narrow(std::wstring_view wide) {
  return platform::Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

}  // namespace tamberlo::winwindow
