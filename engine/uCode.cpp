#include "engine/uCode.h"

#include <string_view>

#include "platform/codepage.h"

namespace tamberlo::engine {
namespace {

bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// True when the bytes are Windows-932 text with a double-byte character.
bool LooksLikeShiftJis(const unsigned char* bytes, std::int32_t count) {
  // Find the character boundaries; a lead byte alone at the end was cut off
  // by the 8-byte window and is left out of the decoding test.
  std::int32_t usable = count;
  bool doubleByte = false;
  for (std::int32_t i = 0; i < count;) {
    if (IsLeadByte(bytes[i])) {
      if (i + 1 == count) {
        usable = i;
        break;
      }
      doubleByte = true;
      i += 2;
    } else {
      ++i;
    }
  }
  if (!doubleByte) return false;

  return platform::DecodesStrictly(932, std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(usable)));
}

}  // namespace

std::int32_t DetectCodePage(const unsigned char* bytes, std::int32_t count) {
  return DetectCodePage(bytes, count, platform::DetectCodePageBySystem);
}

std::int32_t DetectCodePage(const unsigned char* bytes, std::int32_t count, const CodePageDetector& detector) {
  if (!bytes || count <= 0) return 1252;
  const std::optional<std::int32_t> answer = detector ? detector(bytes, count) : std::nullopt;
  std::int32_t result = answer ? *answer : LooksLikeShiftJis(bytes, count) ? 932 : 1252;
  if (result == 1252) {
    bool zeroAtOdd = false, zeroAtEven = false;
    for (std::int32_t i = 0; i < count; ++i) {
      if (bytes[i] != 0) continue;
      if (i % 2 == 1) {
        if (zeroAtEven) {
          zeroAtEven = false;
          break;
        }
        zeroAtOdd = true;
      } else {
        if (zeroAtOdd) {
          zeroAtOdd = false;
          break;
        }
        zeroAtEven = true;
      }
    }
    if (zeroAtOdd) result = 1200;
    else if (zeroAtEven) result = 1201;
  }
  return result;
}

}  // namespace tamberlo::engine
