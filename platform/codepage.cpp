/*
 * Converts text between UTF-8 and the process's legacy code page, and decodes UTF-8 code points.
 * The code page lives in an atomic: it is filled from the system default on first use, or set by
 * SetLegacyCodePage. Paths are split at '/' so that each component is converted or decoded on its
 * own, while file text is split by line. Each conversion first returns a plain copy when the whole
 * input is ASCII or valid UTF-8. NextCodePoint is the decoder that IsValidUtf8 and DecodeUtf8
 * build on.
 */
#include "platform/codepage.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "platform/codepage_system.h"

namespace tamberlo::platform {
namespace {

// 0 means not yet chosen; LegacyCodePage then asks the system default.
std::atomic<int> g_codePage{0};

// Calls |fn(component, isUtf8)| for each run between '/' separators, and
// |fn("/", true)| for each separator, in order.
template <typename Fn>
void ForEachComponent(std::string_view text, Fn&& fn) {
  std::size_t start = 0;
  // Using <= lets a trailing slash end cleanly: "a/" gives "a", then "/", then an empty part that
  // is skipped before the break.
  while (start <= text.size()) {
    std::size_t slash = text.find('/', start);
    std::string_view part = text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!part.empty()) fn(part, IsValidUtf8(part));
    if (slash == std::string_view::npos) break;
    fn(std::string_view("/"), true);
    start = slash + 1;
  }
}

}  // namespace

int LegacyCodePage() {
  int cp = g_codePage.load(std::memory_order_relaxed);
  if (cp == 0) {
    cp = DefaultLegacyCodePage();
    g_codePage.store(cp, std::memory_order_relaxed);
  }
  return cp;
}

void SetLegacyCodePage(int codePage) {
  // Any other value throws and leaves the current setting as it was.
  if (codePage != kCodePageShiftJis && codePage != kCodePageWestern) {
    throw std::invalid_argument("code page must be 932 or 1252");
  }
  g_codePage.store(codePage, std::memory_order_relaxed);
}

bool IsAscii(std::string_view bytes) {
  // Eight bytes at a time: asked of every name the walk sees.
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    // A byte of 0x80 or above sets its high bit in this mask; memcpy reads the eight bytes without
    // any alignment requirement.
    if (word & 0x8080808080808080ull) return false;
  }
  for (; i < bytes.size(); ++i) {
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
  }
  return true;
}

std::string ToLegacy(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  ForEachComponent(text, [&](std::string_view part, bool utf8) {
    // A component that is not UTF-8 is taken to be legacy bytes already and is copied as it is.
    if (!utf8 || IsAscii(part)) {
      out.append(part);
    } else {
      AppendLegacyOfUtf8(part, LegacyCodePage(), out);
    }
  });
  return out;
}

std::size_t LegacyLength(std::string_view text) {
  if (IsAscii(text)) return text.size();
  // Only non-ASCII text pays for building the whole conversion.
  return ToLegacy(text).size();
}

std::string FromLegacyText(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  std::size_t start = 0;
  // Each line is decoded on its own, so a file that mixes UTF-8 and legacy lines keeps its UTF-8
  // lines unchanged.
  while (start <= bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    std::string_view line = bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (IsValidUtf8(line)) out.append(line);
    else AppendDecodedLegacy(line, LegacyCodePage(), out);
    if (end == std::string_view::npos) break;
    out.push_back('\n');
    start = end + 1;
  }
  return out;
}

std::string DisplayText(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  // Decoding legacy bytes to UTF-8 may lengthen the text, hence the larger reservation.
  out.reserve(bytes.size() * 2);
  ForEachComponent(bytes, [&](std::string_view part, bool utf8) {
    if (utf8) {
      out.append(part);
    } else {
      AppendDecodedLegacy(part, LegacyCodePage(), out);
    }
  });
  return out;
}

CodePoint NextCodePoint(std::string_view text, std::size_t at) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const std::size_t begin = at;
  const unsigned char b = s[at];
  char32_t c = 0;
  std::size_t more = 0;
  char32_t least = 0;
  // C0, C1 and lead bytes from F5 up fall to the final branch and are invalid; |least| catches
  // overlong forms, for example E0 80 80, which decodes to 0, below 0x800.
  if (b < 0x80) c = b;
  else if (b >= 0xC2 && b <= 0xDF) c = b & 0x1F, more = 1, least = 0x80;
  else if (b >= 0xE0 && b <= 0xEF) c = b & 0x0F, more = 2, least = 0x800;
  else if (b >= 0xF0 && b <= 0xF4) c = b & 0x07, more = 3, least = 0x10000;
  else more = std::size_t(-1);
  bool ok = more != std::size_t(-1);
  std::size_t i = at + 1;
  for (std::size_t k = 0; ok && k < more; ++k) {
    if (i >= n || (s[i] & 0xC0) != 0x80) {
      ok = false;
      break;
    }
    c = (c << 6) | (s[i] & 0x3F);
    ++i;
  }
  // Surrogates and values above 0x10FFFF are rejected as well: F4 90 80 80 decodes to 0x110000.
  if (ok && more > 0 && (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
  // A malformed sequence stands as one code point of its first byte.
  if (!ok) i = begin + 1;
  return {begin, i, ok ? static_cast<std::int32_t>(c) : -1};
}

std::vector<CodePoint> DecodeUtf8(std::string_view text) {
  std::vector<CodePoint> out;
  out.reserve(text.size());
  // Each step advances at least one byte, so the loop always ends.
  for (std::size_t i = 0; i < text.size(); i = out.back().end) out.push_back(NextCodePoint(text, i));
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  if (IsAscii(bytes)) return true;
  for (std::size_t i = 0; i < bytes.size();) {
    const CodePoint point = NextCodePoint(bytes, i);
    if (point.value < 0) return false;
    i = point.end;
  }
  return true;
}

}  // namespace tamberlo::platform
