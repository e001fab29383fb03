#include "engine/names.h"

#include <cstdint>
#include <vector>

#include "platform/codepage.h"

namespace tamberlo::engine {
namespace {

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Code points of |text| upper-cased; bytes that do not decode are kept as
// negative values so they never equal a character.
std::vector<std::int32_t> UpperCodePoints(std::string_view text) {
  std::vector<std::int32_t> out;
  out.reserve(text.size());
  platform::CodePoint point;
  for (std::size_t i = 0; i < text.size(); i = point.end) {
    point = platform::NextCodePoint(text, i);
    if (point.value < 0) {
      for (std::size_t k = point.begin; k < point.end; ++k) {
        out.push_back(-static_cast<std::int32_t>(static_cast<unsigned char>(text[k])) - 1);
      }
    } else {
      out.push_back(static_cast<std::int32_t>(platform::SimpleUpperCase(static_cast<char32_t>(point.value))));
    }
  }
  return out;
}

}  // namespace

std::string_view ExtensionOf(std::string_view name) {
  std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

bool ContainsIgnoringCase(std::string_view haystack, std::string_view needle) {
  if (needle.empty()) return true;
  if (platform::IsAscii(haystack) && platform::IsAscii(needle)) {
    if (needle.size() > haystack.size()) return false;
    for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
      std::size_t k = 0;
      while (k < needle.size() && AsciiUpper(haystack[i + k]) == AsciiUpper(needle[k])) ++k;
      if (k == needle.size()) return true;
    }
    return false;
  }
  std::vector<std::int32_t> h = UpperCodePoints(haystack), n = UpperCodePoints(needle);
  if (n.size() > h.size()) return false;
  for (std::size_t i = 0; i + n.size() <= h.size(); ++i) {
    std::size_t k = 0;
    while (k < n.size() && h[i + k] == n[k]) ++k;
    if (k == n.size()) return true;
  }
  return false;
}

bool IsExcludedName(std::string_view name, const Exclusions& exclusions) {
  std::string_view extension = ExtensionOf(name);
  if (exclusions.executables && ContainsIgnoringCase(extension, ".exe")) return true;
  if (exclusions.temporaryNames &&
      (ContainsIgnoringCase(extension, ".~") || ContainsIgnoringCase(extension, ".$"))) {
    return true;
  }
  if (exclusions.thumbnailCaches && ContainsIgnoringCase(name, "Thumbs.db")) return true;
  return false;
}

std::u16string ConvertJapaneseName(std::u16string_view name) {
  std::u16string out(name);
  for (char16_t& c : out) {
    if (c == u'/') {
      c = u'_';
    } else if (c == u'\u2013') {
      c = u'-';
    } else {
      const char32_t upper = platform::SimpleUpperCase(c);
      if (upper >= 'A' && upper <= 'Z') c = static_cast<char16_t>(upper - 'A' + 'a');
    }
  }
  return out;
}

std::string ConvertJapaneseName(std::string_view name) {
  if (!platform::IsValidUtf8(name)) return std::string(name);
  return platform::Utf16ToUtf8(ConvertJapaneseName(platform::Utf8ToUtf16(name)));
}

}  // namespace tamberlo::engine
