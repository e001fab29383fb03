/*
 * Tests for the copy run's folder checks and its user-facing texts. CheckFolderFields gets source
 * and destination paths built in a temporary tree, and must return the first message that applies,
 * or none when the pair may run. MessageText renders a message in Japanese for language 0 and in
 * English for 1 and 7. EndReport, ContinueQuestion and ProgressCaption pick a message or caption
 * from their flags or path.
 */
#include <gtest/gtest.h>

#include "engine/copy_run.h"
#include "engine/messages.h"
#include "platform/fs.h"
#include "test_util.h"

namespace tamberlo::engine {
namespace {

namespace fs = std::filesystem;

TEST(CheckFolderFields, ChecksInOrder) {
  test::TempDir dir;
  fs::create_directories(dir / "src/inner");
  fs::create_directories(dir / "dst");
  // The skip comes after the folders are made and before the link, because the link is the one
  // thing wine cannot make.
  if (test::RunningUnderWine()) GTEST_SKIP() << "wine makes no folder links";
  fs::create_directory_symlink(dir / "src", dir / "alias");
  // none names a path that is never created, so it drives the existence checks.
  const std::string src = dir / "src", dst = dir / "dst", none = dir / "none";
  struct Case {
    std::string source, destination;
    // std::nullopt means the pair passes every check.
    std::optional<Message> expected;
  } cases[] = {
      {"", "", Message::kSetTransferFolder},
      {"", none, Message::kSetSourceFolder},
      {none, "", Message::kSetDestinationFolder},
      {none, none, Message::kSameFolder},              // equal texts come before existence
      {none, none + "/", Message::kNoDestinationFolder},
      {none, dst, Message::kNoSourceFolder},
      {src, dir / "src/../dst/x", Message::kNoDestinationFolder},
      {src, src + "/", Message::kSameFolder},          // the same folder written differently
      {src, dir / "alias", Message::kSameFolder},      // or reached through a link
      {src, src + "/inner", Message::kDestinationInsideSource},
      {dir / "alias", src + "/inner", Message::kDestinationInsideSource},
      {src, dst, std::nullopt},
      {src, dir / "src/../dst", std::nullopt},
      {src + "/inner", src, std::nullopt},  // a source inside its destination runs (nothing is written into it)
      {dir / "alias/inner", dir / "src", std::nullopt},
  };
  // Read together, the cases fix the order of the checks. Empty fields come first: both empty asks
  // for the transfer folder, one empty names that field. Identical texts come next, then the
  // destination's existence before the source's, as {none, none + "/"} shows. Last come sameness
  // after resolving spellings and links, then a destination inside the source.
  for (const auto& c : cases) {
    // Printing the pair identifies which case in the table failed.
    EXPECT_EQ(CheckFolderFields(c.source, c.destination), c.expected) << c.source << " -> " << c.destination;
  }
}

TEST(CheckFolderFields, FoldersBeyondPathMax) {
  if (test::RunningUnderWine()) GTEST_SKIP() << "under wine a path is also a host path, bounded by its 4096 bytes";
  test::TempDir dir;
  fs::create_directories(dir / "src");
  fs::create_directories(dir / "deep");
  platform::DirHandle at;
  // Twenty 250-byte names plus separators give a path over 5000 bytes, beyond the common 4096-byte
  // limit. at receives a handle that must be valid for the test to continue.
  const std::string deep = test::MakeDeepFolders(dir / "deep", 20, std::string(250, 'n'), at);
  ASSERT_TRUE(at.Valid());
  ASSERT_GT(deep.size(), 5000u);
  EXPECT_EQ(CheckFolderFields(dir / "src", deep), std::nullopt);
  EXPECT_EQ(CheckFolderFields(dir / "deep", deep), Message::kDestinationInsideSource);
  EXPECT_EQ(CheckFolderFields(deep, dir / "src"), std::nullopt);
  EXPECT_EQ(CheckFolderFields(deep, dir / "deep"), std::nullopt);
  // The added "x" lengthens the last name into a folder that was never made.
  EXPECT_EQ(CheckFolderFields(dir / "src", deep + "x"), Message::kNoDestinationFolder);
}

TEST(CheckFolderFields, MessagesInBothLanguages) {
  EXPECT_EQ(MessageText(Message::kSetTransferFolder, 0), "転送フォルダーを設定してください");
  EXPECT_EQ(MessageText(Message::kSetTransferFolder, 1), "Please set the transfer folder");
  EXPECT_EQ(MessageText(Message::kNoSourceFolder, 0), "転送元フォルダーがありません");
  EXPECT_EQ(MessageText(Message::kNoSourceFolder, 7), "There is no source folder");
  EXPECT_EQ(MessageText(Message::kSameFolder, 1), "The source and destination are the same folder");
}

TEST(EndReport, TextTable) {
  struct Case {
    bool check, aborted, list;
    // check chooses the check wording over the copy wording, and aborted chooses the aborted
    // wording over the completed one. list appends the three-line notice, joined by CRLF.
    std::string japanese, english;
  } cases[] = {
      {false, false, false, "コピー処理が完了しました", "Copy process completed"},
      {false, false, true,
       "コピー処理が完了しました\r\nコピーできなかったファイルあるいは\r\n長いファイル名のリストがあります",
       "Copy process completed\r\nFiles that could not be copied or\r\nThere is a list of long file names"},
      {false, true, false, "コピー処理を中断しました", "Copy process aborted "},
      {false, true, true,
       "コピー処理を中断しました\r\nコピーできなかったファイルあるいは\r\n長いファイル名のリストがあります",
       "Copy process aborted \r\nFiles that could not be copied or\r\nThere is a list of long file names"},
      {true, false, false, "チェックが完了しました", "Check completed"},
      {true, false, true,
       "チェックが完了しました\r\nコピーできなかったファイルあるいは\r\n長いファイル名のリストがあります",
       "Check completed\r\nFiles that could not be copied or\r\nThere is a list of long file names"},
      {true, true, false, "チェックを中断しました", "Check aborted"},
      {true, true, true,
       "チェックを中断しました\r\nコピーできなかったファイルあるいは\r\n長いファイル名のリストがあります",
       "Check aborted\r\nFiles that could not be copied or\r\nThere is a list of long file names"},
  };
  // Each of the eight flag combinations must yield one message whose two language texts both
  // match.
  for (const auto& c : cases) {
    Message m = EndReport(c.check, c.aborted, c.list);
    EXPECT_EQ(MessageText(m, 0), c.japanese);
    EXPECT_EQ(MessageText(m, 1), c.english);
  }
}

TEST(EndReport, ContinueQuestionAndProgressCaption) {
  EXPECT_EQ(MessageText(ContinueQuestion(true), 0), "引き続きコピー処理を\r\n実行しますか?");
  EXPECT_EQ(MessageText(ContinueQuestion(false), 1), "Do you want to continue\r\ncopying or checking?");
  // The caption embeds the traced path after the language's "please wait" text.
  EXPECT_EQ(ProgressCaption("/a/b", 0), "Tamberlo / お待ちください(トレース中:/a/b)");
  EXPECT_EQ(ProgressCaption("/a/b", 1), "Tamberlo / Please Wait (Tracing:/a/b)");
}

}  // namespace
}  // namespace tamberlo::engine
