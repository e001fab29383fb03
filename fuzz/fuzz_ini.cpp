// The settings-file reader on any bytes: no crash, values within the limits.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  tamberlo::app::IniFile ini("/nonexistent/fuzz.ini", bytes);
  for (const char* section : {"Window", "Condition", "window", ""}) {
    for (const char* key : {"Left", "Theme", "SFolder", "NDisLAUpd", ""}) {
      std::string value = ini.ReadString(section, key, "default");
      if (value.size() > 2047 * 4) std::abort();  // 2047 characters at most
      ini.ReadInteger(section, key, 7);
      ini.ReadBool(section, key, true);
    }
  }
  std::int32_t n;
  tamberlo::app::IniFile::ParseInteger(std::string(bytes), n);
  return 0;
}
