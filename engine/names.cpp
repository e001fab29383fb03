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

namespace {

// Characters beyond ASCII that no file system folds with another one but
// through a compatibility form (which the key has already taken): they have
// no case, are not combining accents on Latin letters, and are neither
// format characters nor spaces that some systems pass over.
bool CaselessBeyondAscii(char32_t c) {
  return (c >= 0xA1 && c <= 0xBF && c != 0xAA && c != 0xAD && c != 0xB5 && c != 0xBA) || c == 0xD7 || c == 0xF7 ||
         (c >= 0x2010 && c <= 0x2027) ||  // dashes, quotation marks, bullets, leaders
         (c >= 0x2030 && c <= 0x205E) ||  // per mille, primes, reference marks
         (c >= 0x3001 && c <= 0x303F) ||  // CJK symbols and punctuation
         (c >= 0x3041 && c <= 0x30FF) ||  // hiragana and katakana, their voicing marks
         (c >= 0x31F0 && c <= 0x31FF) ||  // small katakana
         (c >= 0x3400 && c <= 0x4DBF) ||  // CJK ideographs, extension A
         (c >= 0x4E00 && c <= 0x9FFF) ||  // CJK ideographs
         (c >= 0xAC00 && c <= 0xD7A3) ||  // Hangul syllables
         (c >= 0x20000 && c <= 0x3FFFD);  // CJK ideographs, extensions B and later
}

// Could |name| be a short name, the 8.3 form (up to eight characters, a
// dot and up to three) that FAT and NTFS volumes and servers that mangle
// names also find a file by? One with a tilde may be another file's.
bool ShortNameShaped(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  return !base.empty() && base.size() <= 8 && extension.size() <= 3 && extension.find('.') == std::string_view::npos;
}

}  // namespace

std::optional<std::string> FoldedNameKey(std::string_view name) {
  std::string key;
  if (platform::IsAscii(name)) {
    key.assign(name);
  } else {
    std::optional<std::string> compatible = platform::CompatibilityForm(name);
    if (!compatible) return std::nullopt;
    key = std::move(*compatible);
    platform::CodePoint point;
    for (std::size_t i = 0; i < key.size(); i = point.end) {
      point = platform::NextCodePoint(key, i);
      if (point.value < 0 || (point.value >= 0x80 && !CaselessBeyondAscii(static_cast<char32_t>(point.value)))) {
        return std::nullopt;
      }
    }
  }
  bool ascii = true, tilde = false;
  for (char& c : key) {
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    tilde = tilde || c == '~';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  while (!key.empty() && (key.back() == '.' || key.back() == ' ')) key.pop_back();
  if (tilde && (!ascii || ShortNameShaped(key))) return std::nullopt;
  return key;
}

}  // namespace tamberlo::engine
