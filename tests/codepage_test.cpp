#include <gtest/gtest.h>

#include "platform/codepage.h"

namespace tamberlo::platform {
namespace {

class CodePageTest : public ::testing::Test {
 protected:
  void TearDown() override { SetLegacyCodePage(932); }
};

TEST_F(CodePageTest, LegacyLengthTable) {
  struct Case {
    int codePage;
    std::string text;
    std::size_t length;
  } cases[] = {
      {932, "abc", 3},
      {932, "資料", 4},                 // two bytes per Japanese character
      {932, "ﾃﾞｰﾀ", 4},                 // half-width katakana: one byte each
      {932, "/tmp/資料/a.txt", 15},
      {932, "é", 1},                    // not in 932: "?"
#ifdef _WIN32
      {932, "😀", 2},  // outside the BMP: Windows puts one "?" per UTF-16 unit
#else
      {932, "😀", 1},                   // outside the BMP: one "?"
#endif
      {1252, "資料", 2},                // "??"
      {1252, "café", 4},
      {1252, "\xE2\x82\xAC", 1},        // euro sign is 0x80 in 1252
  };
  for (const auto& c : cases) {
    SetLegacyCodePage(c.codePage);
    EXPECT_EQ(LegacyLength(c.text), c.length) << c.codePage << " " << c.text;
    EXPECT_EQ(ToLegacy(c.text).size(), c.length) << c.codePage << " " << c.text;
  }
}

TEST_F(CodePageTest, UnmappableCharactersBecomeQuestionMarks) {
  SetLegacyCodePage(932);
  EXPECT_EQ(ToLegacy("aéb"), "a?b");
  EXPECT_EQ(ToLegacy("資"), "\x8E\x91");
  SetLegacyCodePage(1252);
  EXPECT_EQ(ToLegacy("資a"), "?a");
}

TEST_F(CodePageTest, ComponentsThatAreNotUtf8PassThrough) {
  SetLegacyCodePage(932);
  std::string sjisName = "\x8E\x91\x97\xBF.txt";
  EXPECT_FALSE(IsValidUtf8(sjisName));
  EXPECT_EQ(ToLegacy("/資料/" + sjisName), "/\x8E\x91\x97\xBF/" + sjisName);
  EXPECT_EQ(LegacyLength("/dst/" + sjisName), 5 + sjisName.size());
}

TEST_F(CodePageTest, DisplayTextNeverFailsAndIsUtf8) {
  SetLegacyCodePage(932);
  EXPECT_EQ(DisplayText("/src/\x8E\x91\x97\xBF.txt"), "/src/資料.txt");
  std::string junk = DisplayText("/src/\xFF\xFE\x80");
  EXPECT_TRUE(IsValidUtf8(junk));
  EXPECT_EQ(junk.substr(0, 5), "/src/");
  EXPECT_EQ(DisplayText("plain/資料"), "plain/資料");
}

TEST_F(CodePageTest, OnlyTheTwoCodePagesAreAccepted) {
  EXPECT_THROW(SetLegacyCodePage(65001), std::invalid_argument);
}

// A byte of 0x80 or more anywhere, whatever the length and the byte's
// place in a group of eight, makes a text not ASCII.
TEST(IsAsciiTest, EveryPlaceAndLength) {
  for (std::size_t length = 0; length <= 24; ++length) {
    std::string text(length, 'a');
    EXPECT_TRUE(IsAscii(text)) << length;
    for (std::size_t at = 0; at < length; ++at) {
      for (char high : {'\x80', '\xff', '\xe3'}) {
        std::string odd = text;
        odd[at] = high;
        EXPECT_FALSE(IsAscii(odd)) << length << " " << at;
      }
    }
  }
  EXPECT_TRUE(IsAscii(std::string_view("\x7f\x00\x01 ~", 5)));
}

}  // namespace
}  // namespace tamberlo::platform
