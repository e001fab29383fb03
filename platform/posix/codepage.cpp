// Code pages and character properties through ICU.
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/codepage.h"
#include "platform/codepage_system.h"

namespace tamberlo::platform {
namespace {

// Lets a unique_ptr close its converter with ucnv_close when the owning thread's slots are
// destroyed.
struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Every code page other than Shift JIS maps to windows-1252, so any other number decodes as
// Western.
const char* IcuName(int codePage) {
  return codePage == kCodePageShiftJis ? "windows-31j" : "windows-1252";
}

// One converter per thread and code page, opened on first use: |strict|
// ones stop at the first invalid or unassigned sequence, the others put
// "?" (from Unicode) or U+FFFD (to Unicode) in its place.
UConverter* Converter(int codePage, bool strict = false) {
  // Slots are indexed by [is Shift JIS][strict], giving four converters per thread. No converter
  // is shared between threads, so none needs a lock.
  thread_local ConverterPtr slots[2][2];
  ConverterPtr& slot = slots[codePage == kCodePageShiftJis][strict];
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    slot.reset(ucnv_open(IcuName(codePage), &status));
    if (U_FAILURE(status) || !slot) {
      throw std::runtime_error(std::string("ICU converter missing: ") + IcuName(codePage));
    }
    status = U_ZERO_ERROR;
    if (strict) ucnv_setToUCallBack(slot.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    else ucnv_setSubstChars(slot.get(), "?", 1, &status);
  }
  // A reset on every call drops state left by the last conversion, such as a partial multibyte
  // sequence, so each call starts clean.
  ucnv_reset(slot.get());
  return slot.get();
}

}  // namespace

// Converts UTF-8 to the legacy code page by way of UTF-16 and appends the result to |out|.
// Unmappable characters become '?'. On failure |out| is cut back to its old length, so no partial
// text stays.
void AppendLegacyOfUtf8(std::string_view utf8, int codePage, std::string& out) {
  std::u16string wide = Utf8ToUtf16(utf8);
  UConverter* conv = Converter(codePage);
  const auto length = static_cast<int32_t>(wide.size());
  // One pass into room for the longest result (measuring first would
  // convert everything twice).
  const int32_t room = UCNV_GET_MAX_BYTES_FOR_STRING(length, ucnv_getMaxCharSize(conv));
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(room));
  UErrorCode status = U_ZERO_ERROR;
  const int32_t written = ucnv_fromUChars(conv, out.data() + at, room, wide.data(), length, &status);
  // ICU gives this warning when the result exactly fills the room. The length comes from
  // |written|, so no terminator is needed.
  if (status == U_STRING_NOT_TERMINATED_WARNING) status = U_ZERO_ERROR;
  out.resize(U_FAILURE(status) ? at : at + static_cast<std::size_t>(written));
}

// UTF-16 room is twice the byte count plus two. If decoding fails, each input byte becomes one
// U+FFFD, so 4 bytes give 12 bytes of UTF-8.
void AppendDecodedLegacy(std::string_view bytes, int codePage, std::string& out) {
  UConverter* conv = Converter(codePage);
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

// True only when every byte decodes with no invalid or unassigned sequence. The strict converter
// stops at the first such sequence, and the decoded text is thrown away.
bool DecodesStrictly(int codePage, std::string_view bytes) {
  UConverter* conv = Converter(codePage, true);
  std::u16string wide(bytes.size() + 2, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  ucnv_toUChars(conv, wide.data(), static_cast<int32_t>(wide.size()), bytes.data(),
                static_cast<int32_t>(bytes.size()), &status);
  return U_SUCCESS(status);
}

// Always empty on this platform.
std::optional<std::int32_t> DetectCodePageBySystem(const unsigned char*, std::int32_t) { return std::nullopt; }

// Reads the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty. A value starting with
// "ja" selects Shift JIS, any other value selects Western, and Western is also the result when
// none is set. For example, LANG=ja_JP.UTF-8 alone gives Shift JIS, but LC_ALL=C overrides it.
int DefaultLegacyCodePage() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    if (value && *value) {
      return std::strncmp(value, "ja", 2) == 0 ? kCodePageShiftJis : kCodePageWestern;
    }
  }
  return kCodePageWestern;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  // UTF-16 never needs more units than UTF-8 has bytes, so this size always suffices. Invalid
  // input becomes U+FFFD.
  std::u16string out(text.size(), u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &length,
                       text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  // The not-terminated warning, for example from all-ASCII input that fills the buffer, is not a
  // failure; real failures give an empty string.
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return {};
  out.resize(static_cast<std::size_t>(length));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  // One UTF-16 unit gives at most 3 UTF-8 bytes, and a surrogate pair gives 4 bytes from 2 units,
  // so three bytes per unit suffice.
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

// Returns the NFKC form of valid UTF-8, or nullopt for invalid UTF-8 or an ICU failure. Text that
// is already normalized is returned as it is, with no conversion.
std::optional<std::string> CompatibilityForm(std::string_view text) {
  if (!IsValidUtf8(text)) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfkc = unorm2_getNFKCInstance(&status);
  if (U_FAILURE(status)) return std::nullopt;
  const std::u16string wide = Utf8ToUtf16(text);
  const auto* units = reinterpret_cast<const UChar*>(wide.data());
  const auto length = static_cast<int32_t>(wide.size());
  if (unorm2_isNormalized(nfkc, units, length, &status) && U_SUCCESS(status)) return std::string(text);
  // Room for the usual growth first; the rare longer result is asked again
  // with the length the first call reported.
  std::u16string out(wide.size() * 2 + 8, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    status = U_ZERO_ERROR;
    const int32_t written = unorm2_normalize(nfkc, units, length, reinterpret_cast<UChar*>(out.data()),
                                             static_cast<int32_t>(out.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      // On overflow ICU reports the needed length in |written|, so the second attempt gets exactly
      // that much room.
      out.assign(static_cast<std::size_t>(written), u'\0');
      continue;
    }
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(static_cast<std::size_t>(written));
    return Utf16ToUtf8(out);
  }
  // This is reached only when the second attempt also overflows.
  return std::nullopt;
}

// Uses ICU's one-to-one mapping: a character with no single-code-point uppercase comes back
// unchanged.
char32_t SimpleUpperCase(char32_t c) { return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c))); }

// Gives display columns: 0 for non-spacing and enclosing marks and for U+200B, 2 for East Asian
// Wide or Fullwidth, and 1 otherwise, including Ambiguous width. For example, U+4E00 is Wide and
// gives 2.
int CodePointColumns(char32_t c) {
  const auto category = u_charType(static_cast<UChar32>(c));
  if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || c == 0x200B) return 0;
  const int eaw = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH);
  return eaw == U_EA_WIDE || eaw == U_EA_FULLWIDTH ? 2 : 1;
}

}  // namespace tamberlo::platform
