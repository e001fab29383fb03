// The folder-history reader on any bytes: every entry is valid UTF-8 and
// holds no line break.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/codepage.h"
#include "app/settings_paths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const std::string& entry : tamberlo::app::ParseHistoryText(bytes)) {
    if (!tamberlo::platform::IsValidUtf8(entry)) std::abort();
    if (entry.find_first_of("\r\n") != std::string::npos) std::abort();
  }
  return 0;
}
