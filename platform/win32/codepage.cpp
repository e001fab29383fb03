// Code pages and character properties through the system's own tables
// (the rules a Windows user's names follow).
#include <mlang.h>

#include "platform/codepage.h"
#include "platform/codepage_system.h"
#include "platform/win32/wide.h"

namespace tamberlo::platform {

// Goes through UTF-16 with two calls: the first sizes the result, the second fills the space
// appended to out. WC_NO_BEST_FIT_CHARS turns a character the code page lacks into '?' rather than
// a look-alike. Empty text, or text the code page cannot convert at all, appends nothing.
void AppendLegacyOfUtf8(std::string_view utf8, int codePage, std::string& out) {
  const std::wstring wide = win32::Wide(utf8);
  if (wide.empty()) return;
  const int n = ::WideCharToMultiByte(static_cast<UINT>(codePage), WC_NO_BEST_FIT_CHARS, wide.data(),
                                      static_cast<int>(wide.size()), nullptr, 0, "?", nullptr);
  if (n <= 0) return;
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(n));
  ::WideCharToMultiByte(static_cast<UINT>(codePage), WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                        out.data() + at, n, "?", nullptr);
}

// When the code page rejects the bytes outright, each input byte is replaced by the same
// three-byte sequence, so out still grows with the input.
void AppendDecodedLegacy(std::string_view bytes, int codePage, std::string& out) {
  if (bytes.empty()) return;
  const int n = ::MultiByteToWideChar(static_cast<UINT>(codePage), 0, bytes.data(), static_cast<int>(bytes.size()),
                                      nullptr, 0);
  if (n <= 0) {
    for (std::size_t i = 0; i < bytes.size(); ++i) out += "\xEF\xBF\xBD";
    return;
  }
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(static_cast<UINT>(codePage), 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  out += win32::Narrow(wide);
}

// MB_ERR_INVALID_CHARS makes any invalid sequence fail the sizing call, so a positive count means
// every byte decoded.
bool DecodesStrictly(int codePage, std::string_view bytes) {
  if (bytes.empty()) return true;
  return ::MultiByteToWideChar(static_cast<UINT>(codePage), MB_ERR_INVALID_CHARS, bytes.data(),
                               static_cast<int>(bytes.size()), nullptr, 0) > 0;
}

namespace {
// MLang's class CMultiLanguage and its interface IMultiLanguage2 (the
// toolchain's library carries no identifier of the interface).
constexpr GUID kMultiLanguage = {0x275C23E2, 0x3747, 0x11D0, {0x9F, 0xEA, 0x00, 0xAA, 0x00, 0x3F, 0x86, 0x46}};
constexpr GUID kMultiLanguage2 = {0xDCCFC164, 0x2B38, 0x11D2, {0xB7, 0xEC, 0x00, 0xC0, 0x4F, 0x8F, 0x5D, 0x9A}};
}  // namespace

// Returns nullopt when the object cannot be made, detection fails or finds nothing. CoUninitialize
// runs only when CoInitializeEx succeeded (S_FALSE on a thread already in this mode counts),
// keeping the calls paired; a thread in another COM mode is left as it was.
std::optional<std::int32_t> DetectCodePageBySystem(const unsigned char* bytes, std::int32_t count) {
  // COM on this thread for the call's length (a thread of the copy may
  // have none yet).
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  std::optional<std::int32_t> out;
  IMultiLanguage2* detector = nullptr;
  if (SUCCEEDED(::CoCreateInstance(kMultiLanguage, nullptr, CLSCTX_INPROC_SERVER, kMultiLanguage2,
                                   reinterpret_cast<void**>(&detector))) &&
      detector) {
    INT size = count;
    DetectEncodingInfo info{};
    // Is both the room for one result going in and the count found coming out.
    INT found = 1;
    if (SUCCEEDED(detector->DetectInputCodepage(0, 0, reinterpret_cast<CHAR*>(const_cast<unsigned char*>(bytes)),
                                                &size, &info, &found)) &&
        found >= 1) {
      out = static_cast<std::int32_t>(info.nCodePage);
    }
    detector->Release();
  }
  if (SUCCEEDED(com)) ::CoUninitialize();
  return out;
}

// Every system whose ANSI code page is not Shift JIS gets Western.
int DefaultLegacyCodePage() { return ::GetACP() == kCodePageShiftJis ? kCodePageShiftJis : kCodePageWestern; }

std::u16string Utf8ToUtf16(std::string_view text) {
  const std::wstring wide = win32::Wide(text);
  return std::u16string(wide.begin(), wide.end());
}

std::string Utf16ToUtf8(std::u16string_view text) {
  // wchar_t is 16 bits on Windows, so the units are reinterpreted in place rather than converted
  // one by one.
  return win32::Narrow(std::wstring_view(reinterpret_cast<const wchar_t*>(text.data()), text.size()));
}

// Yields the NFKC form; text that is already in that form is returned as given without going
// through NormalizeString.
std::optional<std::string> CompatibilityForm(std::string_view text) {
  if (!IsValidUtf8(text)) return std::nullopt;
  const std::wstring wide = win32::Wide(text);
  if (wide.empty()) return std::string(text);
  const auto length = static_cast<int>(wide.size());
  if (::IsNormalizedString(NormalizationKC, wide.data(), length)) return std::string(text);
  // NormalizeString answers a buffer too small with minus its estimate.
  int room = ::NormalizeString(NormalizationKC, wide.data(), length, nullptr, 0);
  // Each failure for lack of room replaces the estimate with the new one NormalizeString reports,
  // for up to four tries; any other failure gives nullopt.
  for (int attempt = 0; attempt < 4 && room > 0; ++attempt) {
    std::wstring out(static_cast<std::size_t>(room), L'\0');
    const int written = ::NormalizeString(NormalizationKC, wide.data(), length, out.data(), room);
    if (written > 0) {
      out.resize(static_cast<std::size_t>(written));
      return win32::Narrow(out);
    }
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
    room = -written;
  }
  return std::nullopt;
}

char32_t SimpleUpperCase(char32_t c) {
  wchar_t units[2];
  int count = 1;
  // A code point above 0xFFFF is split into a surrogate pair (0x10400 gives D801 DC00), mapped as
  // two units and joined again the same way.
  if (c >= 0x10000) {
    units[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
    units[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    count = 2;
  } else {
    units[0] = static_cast<wchar_t>(c);
  }
  wchar_t upper[2] = {};
  // A mapping that changes the number of units leaves c as it is.
  if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, units, count, upper, 2, nullptr, nullptr, 0) != count) {
    return c;
  }
  if (count == 2) return 0x10000 + ((static_cast<char32_t>(upper[0]) - 0xD800) << 10) + (upper[1] - 0xDC00);
  return upper[0];
}

int CodePointColumns(char32_t c) {
  if (c == 0x200B) return 0;
  // GetStringTypeW classifies one 16-bit unit, so code points past 0xFFFF are judged by fixed
  // ranges instead.
  if (c >= 0x10000) return (c >= 0x20000 && c <= 0x3FFFD) || (c >= 0x1F300 && c <= 0x1F64F) ? 2 : 1;
  const wchar_t unit = static_cast<wchar_t>(c);
  WORD type = 0;
  // A failed classification counts as one column; nonspacing marks take none, halfwidth forms one,
  // and fullwidth, ideographic or kana characters two.
  if (!::GetStringTypeW(CT_CTYPE3, &unit, 1, &type)) return 1;
  if (type & C3_NONSPACING) return 0;
  if (type & C3_HALFWIDTH) return 1;
  return type & (C3_FULLWIDTH | C3_IDEOGRAPH | C3_HIRAGANA | C3_KATAKANA) ? 2 : 1;
}

}  // namespace tamberlo::platform
