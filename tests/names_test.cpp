#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/names.h"
#include "engine/uCode.h"
#include "platform/codepage.h"
#include "test_util.h"

namespace tamberlo::engine {
namespace {

TEST(ConvertJapaneseName, Table) {
  struct Case {
    std::string name, expected;
  } cases[] = {
      {"資料Report-2024.TXT", "資料report-2024.txt"},
      {"報告\u2013最終", "報告-最終"},                      // en dash becomes hyphen-minus
      {"報告\u2014最終\u2212", "報告\u2014最終\u2212"},     // em dash and minus sign stay
      {"ＡＢＣ資料ｚ１", "ＡＢＣ資料ｚ１"},                 // full-width letters and digits stay
      {"YyZz", "yyzz"},
#ifdef _WIN32
      {"資料\u0131\u017f", "資料\u0131\u017f"},  // Windows' case table: dotless i and long s have no ASCII form
#else
      {"資料\u0131\u017f", "資料is"},                       // dotless i and long s fold to ASCII
#endif
      {"\u212a資料", "\u212a資料"},                          // Kelvin sign: upper-case form is not ASCII
      {"ﾃﾞｰﾀ_2024 (1)", "ﾃﾞｰﾀ_2024 (1)"},                  // no letters: unchanged
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConvertJapaneseName(std::string_view(c.name)), c.expected) << c.name;
  }
}

TEST(ConvertJapaneseName, KeepsUtf16LengthAndMapsSlash) {
#ifdef _WIN32
  std::u16string name = u"a/B\u2013iX";  // Windows' case table leaves U+0131 as it is
#else
  std::u16string name = u"a/B\u2013\u0131X";
#endif
  std::u16string converted = ConvertJapaneseName(std::u16string_view(name));
  EXPECT_EQ(converted, u"a_b-ix");
  EXPECT_EQ(converted.size(), name.size());
}

TEST(ConvertJapaneseName, NameThatIsNotUtf8IsUnchanged) {
  std::string sjis = "\x8E\x91\x97\xBF" "ABC.TXT";  // Shift-JIS bytes, not UTF-8
  EXPECT_EQ(ConvertJapaneseName(std::string_view(sjis)), sjis);
}

// Names a folding file system may take for one entry share a key; names
// it never takes for one have different keys; a name whose folding is the
// file system's own has none.
TEST(FoldedNameKey, SameApartOrUnknown) {
  enum Expect { kSame, kApart, kFirstUnknown, kSecondUnknown };
  struct Case {
    const char* one;
    const char* other;
    Expect expect;
  } cases[] = {
      {"Report.TXT", "report.txt", kSame},
      {"report.txt", "report.txt. . ", kSame},  // trailing dots and blanks
      {"report.txt", "report.text", kApart},
      {"f0", "g1", kApart},
      {"\uff21\uff22\uff23 25.docx", "abc 25.DOCX", kSame},  // full-width letters
      {"\uff41\uff42\uff43", "ABC", kSame},
      {"\u8cc7\u6599\uff7b\uff9d\uff8c\uff9f\uff99", "\u8cc7\u6599\u30b5\u30f3\u30d7\u30eb", kSame},  // half-width kana
      {"\u304b\u3099", "\u304c", kSame},                                        // voicing mark composed
      {"\u30ac", "\u304c", kApart},                                             // katakana and hiragana
      {"\u30a2", "\u30a1", kApart},                                             // small kana
      {"\u7d4c\u8cbb\u2013\u7cbe\u7b97", "\u7d4c\u8cbb-\u7cbe\u7b97", kApart},  // en dash and hyphen-minus
      {"\u5831\u544a", "\u7d50\u679c", kApart},
      {"\u5831\u544a.txt", "\u5831\u544a.TXT", kSame},
      {"\u5831\u544a\u3000", "\u5831\u544a", kSame},                    // ideographic space at the end
      {"\u3231", "(\u682a)", kSame},                                    // parenthesised ideograph
      {"\u2160", "i", kSame},                                           // roman numeral one
      {"\ufb01le", "FILE", kSame},                                      // ligature
      {"\u212a", "k", kSame},                                           // Kelvin sign
      {"\ud55c\uae00", "\u1112\u1161\u11ab\u1100\u1173\u11af", kSame},  // Hangul, composed and not
      {"\u00e4", "a", kFirstUnknown},                                   // letters beyond ASCII
      {"f0", "\u00c4", kSecondUnknown},
      {"\u0131", "I", kFirstUnknown},     // dotless i
      {"\u00b5", "m", kFirstUnknown},     // micro sign
      {"e\u0301", "e", kFirstUnknown},    // a combining accent
      {"a\u200db", "ab", kFirstUnknown},  // a format character
      {"F0~1", "f0", kFirstUnknown},      // short-name tilde
      {"REPORT~2.TX", "f0", kFirstUnknown},
      {"report~2.txt.", "f0", kFirstUnknown},
      {"word_125.~doc", "WORD_125.~DOC", kSame},  // a tilde in a name no short name has
      {"~$report.docx", "~$REPORT.DOCX", kSame},
      {"report~22.txt", "report~22.text", kApart},
      {"\u5831~1.txt", "f0", kFirstUnknown},      // a tilde beside a character beyond ASCII
      {"\uff5e1", "f0", kFirstUnknown},           // full-width tilde
      {"\x8e\x91\x97\xbf", "f0", kFirstUnknown},  // not UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.one) + " | " + c.other);
    const std::optional<std::string> one = FoldedNameKey(c.one), other = FoldedNameKey(c.other);
    EXPECT_EQ(!one, c.expect == kFirstUnknown);
    EXPECT_EQ(!other, c.expect == kSecondUnknown);
    if (one && other) {
      EXPECT_EQ(*one == *other, c.expect == kSame) << *one << " | " << *other;
    }
  }
}

TEST(Exclusions, Table) {
  struct Case {
    std::string name;
    bool exe, temp, thumbs;
    bool excluded;
  } cases[] = {
      {"setup.exe", true, false, false, true},
      {"TOOL.EXE", true, false, false, true},
      {"a.exe.bak", true, false, false, false},  // the extension is ".bak"
      {"a.exe1", true, false, false, true},      // ".exe1" contains ".exe"
      {"exe", true, false, false, false},        // no extension at all
      {"setup.exe", false, true, true, false},   // each box acts on its own
      {"draft.~tmp", false, true, false, true},
      {"save.$$$", false, true, false, true},
      {"a~.txt", false, true, false, false},
      {"Thumbs.db", false, false, true, true},
      {"thumbs.DB", false, false, true, true},
      {"old-Thumbs.db.bak", false, false, true, true},  // the whole name is searched
      {"Thumbs.db", true, true, false, false},
      {"Thumb.db", false, false, true, false},
      {"報告.EXE", true, false, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsExcludedName(c.name, Exclusions{c.exe, c.temp, c.thumbs}), c.excluded) << c.name;
  }
}

TEST(Exclusions, ExtensionIsFromTheLastDot) {
  EXPECT_EQ(ExtensionOf("a.b.c"), ".c");
  EXPECT_EQ(ExtensionOf("noext"), "");
  EXPECT_EQ(ExtensionOf(".hidden"), ".hidden");
  EXPECT_EQ(ExtensionOf("ends."), ".");
}

TEST(Exclusions, UpperCasesBySimpleMapping) {
  // U+017F (long s) upper-cases to "S"; the comparison is by upper-case form.
#ifdef _WIN32
  EXPECT_FALSE(ContainsIgnoringCase("Thumb\u017f.db", "Thumbs.db"));  // Windows' case table: no upper case
#else
  EXPECT_TRUE(ContainsIgnoringCase("Thumb\u017f.db", "Thumbs.db"));
#endif
  EXPECT_TRUE(ContainsIgnoringCase("写真.Exe", ".exe"));
  EXPECT_FALSE(ContainsIgnoringCase("写真.ex", ".exe"));
}

std::int32_t Detect(const std::string& bytes) {
  return DetectCodePage(reinterpret_cast<const unsigned char*>(bytes.data()),
                        static_cast<std::int32_t>(bytes.size()));
}

TEST(DetectCodePage, Table) {
  using namespace std::string_literals;
  struct Case {
    std::string label, bytes;
    std::int32_t expected;
  } cases[] = {
      {"Shift-JIS kanji", "\x8E\x91\x97\xBF" "Re"s, 932},
      {"kana then cut lead byte", "\x83\x65\x83\x58\x83\x67\x83"s, 932},
      {"full-width letter", "\x82\x60"s, 932},
      {"half-width katakana alone", "\xC3\xDE\xB0\xC0"s, 1252},
      {"accented Latin-1 (invalid trail)", "caf\xE9 bar"s, 1252},
      {"ASCII", "report.t"s, 1252},
      {"UTF-16 LE", "a\0b\0c\0d\0"s, 1200},
      {"UTF-16 BE", "\0a\0b\0c\0d"s, 1201},
      {"zeros at 1 and 2", "a\0\0b"s, 1252},
      {"unmapped lead/trail pair", "\x85\x40"s, 1252},
      {"empty", ""s, 1252},
  };
  for (const auto& c : cases) EXPECT_EQ(Detect(c.bytes), c.expected) << c.label;
}

// The system's detector decides where it answers; where it gives nothing
// (Linux, MLang under wine) the strict Windows-932 check does.
TEST(DetectCodePage, TheSystemDetectorFirst) {
  using namespace std::string_literals;
  const std::string kanji = "\x8E\x91\x97\xBF" "Re"s, utf16 = "a\0b\0c\0d\0"s, ascii = "report.t"s;
  struct Case {
    std::string label, bytes;
    std::optional<std::int32_t> answer;
    std::int32_t expected;
  } cases[] = {
      {"detector answers 932", ascii, 932, 932},                 // taken without a scan
      {"detector answers 1200 for kanji", kanji, 1200, 1200},
      {"detector answers 1252: the zero scan", utf16, 1252, 1200},
      {"detector answers 1252 for kanji", kanji, 1252, 1252},   // no strict check after an answer
      {"no answer: the strict check", kanji, std::nullopt, 932},
      {"no answer, UTF-16: the zero scan", utf16, std::nullopt, 1200},
  };
  for (const auto& c : cases) {
    int asked = 0;
    auto detector = [&](const unsigned char*, std::int32_t count) -> std::optional<std::int32_t> {
      ++asked;
      EXPECT_EQ(count, static_cast<std::int32_t>(c.bytes.size()));
      return c.answer;
    };
    EXPECT_EQ(DetectCodePage(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                             static_cast<std::int32_t>(c.bytes.size()), detector),
              c.expected)
        << c.label;
    EXPECT_EQ(asked, 1) << c.label;
  }
  // The system's own detector: none on Linux, E_NOTIMPL from wine's MLang.
  // On Windows itself MLang answers (932 for these bytes).
  const auto own = platform::DetectCodePageBySystem(reinterpret_cast<const unsigned char*>(kanji.data()),
                                                    static_cast<std::int32_t>(kanji.size()));
#ifdef _WIN32
  if (!test::RunningUnderWine()) {
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(*own, 932);
  } else {
    EXPECT_FALSE(own.has_value()) << *own;
  }
#else
  EXPECT_FALSE(own.has_value());
#endif
  EXPECT_EQ(Detect(kanji), 932);
}

TEST(DetectCodePage, JapaneseNamesThroughTheLegacyCodePage) {
  platform::SetLegacyCodePage(932);
  std::string legacy = platform::ToLegacy("資料Report.txt").substr(0, 8);
  EXPECT_EQ(Detect(legacy), 932);
  // With a Western code page Japanese characters become "?": no conversion.
  platform::SetLegacyCodePage(1252);
  legacy = platform::ToLegacy("資料Report.txt").substr(0, 8);
  EXPECT_EQ(legacy, "??Report");
  EXPECT_EQ(Detect(legacy), 1252);
  platform::SetLegacyCodePage(932);
}

}  // namespace
}  // namespace tamberlo::engine
