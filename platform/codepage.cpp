#include "platform/codepage.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace tamberlo::platform {
namespace {

std::atomic<int> g_codePage{0};

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

const char* IcuName(int codePage) {
  return codePage == kCodePageShiftJis ? "windows-31j" : "windows-1252";
}

// One converter per thread and code page, opened on first use.
UConverter* Converter(int codePage) {
  thread_local ConverterPtr cp932, cp1252;
  ConverterPtr& slot = codePage == kCodePageShiftJis ? cp932 : cp1252;
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    slot.reset(ucnv_open(IcuName(codePage), &status));
    if (U_FAILURE(status) || !slot) {
      throw std::runtime_error(std::string("ICU converter missing: ") + IcuName(codePage));
    }
    status = U_ZERO_ERROR;
    ucnv_setSubstChars(slot.get(), "?", 1, &status);
  }
  ucnv_reset(slot.get());
  return slot.get();
}

// Calls |fn(component, isUtf8)| for each run between '/' separators, and
// |fn("/", true)| for each separator, in order.
template <typename Fn>
void ForEachComponent(std::string_view text, Fn&& fn) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t slash = text.find('/', start);
    std::string_view part = text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!part.empty()) fn(part, IsValidUtf8(part));
    if (slash == std::string_view::npos) break;
    fn(std::string_view("/"), true);
    start = slash + 1;
  }
}

void AppendLegacyOfUtf8(std::string_view utf8, std::string& out) {
  std::u16string wide = Utf8ToUtf16(utf8);
  UConverter* conv = Converter(LegacyCodePage());
  UErrorCode status = U_ZERO_ERROR;
  int32_t need = ucnv_fromUChars(conv, nullptr, 0, wide.data(), static_cast<int32_t>(wide.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return;
  std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(need));
  status = U_ZERO_ERROR;
  conv = Converter(LegacyCodePage());
  ucnv_fromUChars(conv, out.data() + at, need, wide.data(), static_cast<int32_t>(wide.size()), &status);
  if (status == U_STRING_NOT_TERMINATED_WARNING) status = U_ZERO_ERROR;
  if (U_FAILURE(status)) out.resize(at);
}

void AppendDecodedLegacy(std::string_view bytes, std::string& out) {
  UConverter* conv = Converter(LegacyCodePage());
  std::u16string wide(bytes.size() * 2 + 2, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(conv, wide.data(), static_cast<int32_t>(wide.size()), bytes.data(),
                            static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) {
    for (std::size_t i = 0; i < bytes.size(); ++i) out += "\xEF\xBF\xBD";
    return;
  }
  wide.resize(static_cast<std::size_t>(n));
  out += Utf16ToUtf8(wide);
}

}  // namespace

int DefaultLegacyCodePage() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    if (value && *value) {
      return std::strncmp(value, "ja", 2) == 0 ? kCodePageShiftJis : kCodePageWestern;
    }
  }
  return kCodePageWestern;
}

int LegacyCodePage() {
  int cp = g_codePage.load(std::memory_order_relaxed);
  if (cp == 0) {
    cp = DefaultLegacyCodePage();
    g_codePage.store(cp, std::memory_order_relaxed);
  }
  return cp;
}

void SetLegacyCodePage(int codePage) {
  if (codePage != kCodePageShiftJis && codePage != kCodePageWestern) {
    throw std::invalid_argument("code page must be 932 or 1252");
  }
  g_codePage.store(codePage, std::memory_order_relaxed);
}

bool IsAscii(std::string_view bytes) {
  for (unsigned char c : bytes) {
    if (c >= 0x80) return false;
  }
  return true;
}

bool IsValidUtf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  int32_t length = static_cast<int32_t>(bytes.size());
  int32_t i = 0;
  while (i < length) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out(text.size(), u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &length,
                       text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return {};
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out(text.size() * 3, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length,
                     reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), 0xFFFD,
                     nullptr, &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return {};
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::string ToLegacy(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  ForEachComponent(text, [&](std::string_view part, bool utf8) {
    if (!utf8 || IsAscii(part)) {
      out.append(part);
    } else {
      AppendLegacyOfUtf8(part, out);
    }
  });
  return out;
}

std::size_t LegacyLength(std::string_view text) {
  if (IsAscii(text)) return text.size();
  return ToLegacy(text).size();
}

std::string FromLegacyText(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  std::size_t start = 0;
  while (start <= bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    std::string_view line = bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (IsValidUtf8(line)) out.append(line);
    else AppendDecodedLegacy(line, out);
    if (end == std::string_view::npos) break;
    out.push_back('\n');
    start = end + 1;
  }
  return out;
}

std::string DisplayText(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() * 2);
  ForEachComponent(bytes, [&](std::string_view part, bool utf8) {
    if (utf8) {
      out.append(part);
    } else {
      AppendDecodedLegacy(part, out);
    }
  });
  return out;
}

}  // namespace tamberlo::platform
