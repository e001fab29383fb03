// Name handling on any bytes: the name conversion keeps the UTF-16 length,
// the legacy length matches the conversion, display text is valid UTF-8,
// and the code page detector answers one of its code pages.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/names.h"
#include "engine/uCode.h"
#include "platform/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tamberlo;
  if (size == 0) return 0;
  platform::SetLegacyCodePage(data[0] & 1 ? 932 : 1252);
  std::string name(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string converted = engine::ConvertJapaneseName(std::string_view(name));
  if (platform::IsValidUtf8(name)) {
    if (platform::Utf8ToUtf16(converted).size() != platform::Utf8ToUtf16(name).size()) std::abort();
  } else if (converted != name) {
    std::abort();  // names that are not UTF-8 keep their bytes
  }
  std::string legacy = platform::ToLegacy(name);
  if (platform::LegacyLength(name) != legacy.size()) std::abort();
  if (!platform::IsValidUtf8(platform::DisplayText(name))) std::abort();
  if (!platform::IsValidUtf8(platform::FromLegacyText(name))) std::abort();

  std::int32_t count = static_cast<std::int32_t>(legacy.size() < 8 ? legacy.size() : 8);
  std::int32_t cp = engine::DetectCodePage(reinterpret_cast<const unsigned char*>(legacy.data()), count);
  if (cp != 932 && cp != 1200 && cp != 1201 && cp != 1252) std::abort();

  engine::IsExcludedName(name, engine::Exclusions{true, true, true});
  return 0;
}
