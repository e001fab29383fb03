// Legacy ("ANSI") code page services.
//
// Windows measures path lengths and writes saved reports in the system's ANSI
// code page. Linux has none, so the process keeps a setting: 932 (Shift-JIS,
// ICU's windows-31j) when the user's language is Japanese, 1252 otherwise.
//
// Names on Linux are raw bytes. A path component that is valid UTF-8 is
// converted through Unicode; a component that is not valid UTF-8 (legacy
// Shift-JIS names from old media) is taken to be in the legacy code page
// already and passes through unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tamberlo::platform {

constexpr int kCodePageShiftJis = 932;
constexpr int kCodePageWestern = 1252;

// The code page in force for this process. Only 932 and 1252 are accepted.
int LegacyCodePage();
void SetLegacyCodePage(int codePage);
// 932 when the locale variables (LC_ALL, LC_MESSAGES, LANG) name Japanese.
int DefaultLegacyCodePage();

bool IsValidUtf8(std::string_view bytes);
bool IsAscii(std::string_view bytes);

// Bytes of |text| in the legacy code page; characters it cannot hold become
// "?". Components that are not UTF-8 are copied as they are.
std::string ToLegacy(std::string_view text);
// Length in bytes of ToLegacy(text), without building it for ASCII text.
std::size_t LegacyLength(std::string_view text);

// Valid UTF-8 for showing |bytes| to a person: UTF-8 components unchanged,
// other components decoded from the legacy code page, undecodable bytes as
// U+FFFD. Never fails; the result is for display only, never a path.
std::string DisplayText(std::string_view bytes);

// Text of a file in the legacy code page (or already UTF-8) as UTF-8: each
// line that is valid UTF-8 stays, others are decoded from the code page.
std::string FromLegacyText(std::string_view bytes);

// UTF-8 <-> UTF-16 helpers; invalid input yields U+FFFD replacements.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// One code point of UTF-8 text: its bytes [begin, end) and its value, or -1
// for a byte that does not start a well-formed sequence (it stands alone).
struct CodePoint {
  std::size_t begin = 0, end = 0;
  std::int32_t value = -1;
};
// The code point of |text| that starts at byte |at| (below its size).
CodePoint NextCodePoint(std::string_view text, std::size_t at);
std::vector<CodePoint> DecodeUtf8(std::string_view text);

// The simple upper-case form of |c| by the system's case rules (ICU on
// Linux, the system's own table on Windows, which leaves U+0131 and U+017F
// as they are); |c| itself when it has none.
char32_t SimpleUpperCase(char32_t c);

// The compatibility normalisation (NFKC) of UTF-8 |text|: full-width and
// half-width forms, ligatures and other compatibility characters become
// their plain equivalents, accents and voicing marks are composed. Nothing
// when |text| is not valid UTF-8 or the system cannot normalise it.
std::optional<std::string> CompatibilityForm(std::string_view text);

// Columns a terminal gives code point |c|: 0 for combining marks and
// U+200B, 2 for wide and full-width characters, else 1.
int CodePointColumns(char32_t c);

// Asks the system's code page detector about |count| bytes: MLang's
// IMultiLanguage2::DetectInputCodepage on Windows (created for this call
// and released), the code page of its first result. Nothing where there is
// no detector (Linux), or it fails or finds nothing (wine answers
// E_NOTIMPL).
std::optional<std::int32_t> DetectCodePageBySystem(const unsigned char* bytes, std::int32_t count);

// True when |bytes| decode in code page |codePage| with no invalid or
// unassigned sequence.
bool DecodesStrictly(int codePage, std::string_view bytes);

}  // namespace tamberlo::platform
