/*
 * Maps each Message to its Japanese and English text and builds the caption of the progress
 * window. TextsOf holds both texts of every message. MessageText and ProgressCaption pick Japanese
 * when langNum is 0 and English for any other value.
 */
#include "engine/messages.h"

namespace tamberlo::engine {
namespace {

// Both texts of one message, in the two languages the callers choose between with langNum.
struct Texts {
  std::string_view japanese;
  std::string_view english;
};

// These are macros rather than constants, so adjacent string literals join at compile time and
// each message with a list is a single literal. They are undefined after TextsOf.
#define TMBRL_LIST_SUFFIX_JA "\r\nコピーできなかったファイルあるいは\r\n長いファイル名のリストがあります"
#define TMBRL_LIST_SUFFIX_EN "\r\nFiles that could not be copied or\r\nThere is a list of long file names"

// The switch has no default, so a Message without a case can be flagged by a compiler that checks
// switch coverage.
Texts TextsOf(Message message) {
  switch (message) {
    case Message::kSetTransferFolder:
      return {"転送フォルダーを設定してください", "Please set the transfer folder"};
    case Message::kSetSourceFolder:
      return {"転送元フォルダーを設定してください", "Please set the transfer source folder"};
    case Message::kSetDestinationFolder:
      return {"転送先フォルダーを設定してください", "Please set the destination folder"};
    case Message::kSameFolder:
      return {"転送元と転送先が同じフォルダーです", "The source and destination are the same folder"};
    case Message::kNoDestinationFolder:
      return {"転送先フォルダーがありません", "There is no destination folder"};
    case Message::kNoSourceFolder:
      return {"転送元フォルダーがありません", "There is no source folder"};
    case Message::kDestinationInsideSource:
      return {"転送先フォルダーが転送元フォルダーの中にあります\r\n別の転送先フォルダーを設定してください",
              "The destination folder is inside the source folder\r\nPlease choose a destination outside it"};
    case Message::kCopyCompleted:
      return {"コピー処理が完了しました", "Copy process completed"};
    case Message::kCopyCompletedWithList:
      return {"コピー処理が完了しました" TMBRL_LIST_SUFFIX_JA, "Copy process completed" TMBRL_LIST_SUFFIX_EN};
    case Message::kCopyAborted:
      return {"コピー処理を中断しました", "Copy process aborted "};
    case Message::kCopyAbortedWithList:
      return {"コピー処理を中断しました" TMBRL_LIST_SUFFIX_JA, "Copy process aborted " TMBRL_LIST_SUFFIX_EN};
    case Message::kCheckCompleted:
      return {"チェックが完了しました", "Check completed"};
    case Message::kCheckCompletedWithList:
      return {"チェックが完了しました" TMBRL_LIST_SUFFIX_JA, "Check completed" TMBRL_LIST_SUFFIX_EN};
    case Message::kCheckAborted:
      return {"チェックを中断しました", "Check aborted"};
    case Message::kCheckAbortedWithList:
      return {"チェックを中断しました" TMBRL_LIST_SUFFIX_JA, "Check aborted" TMBRL_LIST_SUFFIX_EN};
    case Message::kContinueAfterCheck:
      return {"引き続きコピー処理を\r\n実行しますか?", "Do you want to continue\r\nwith the copy process?"};
    case Message::kContinueCopyingOrChecking:
      return {"引き続きコピー処理あるいは\r\nチェックを実行しますか?", "Do you want to continue\r\ncopying or checking?"};
    case Message::kRestartAfterExit:
      return {"プログラムを終了後\r\nPCを再起動します", "Restart your PC\r\nafter exiting the program"};
    case Message::kFlushing:
      return {"書き込みをデバイスに確定しています…", "Flushing the copy to the device…"};
  }
  // A value that names no enumerator gets an empty text in both languages.
  return {"", ""};
}

#undef TMBRL_LIST_SUFFIX_JA
#undef TMBRL_LIST_SUFFIX_EN

}  // namespace

// The returned views point into string literals, so they stay valid for the whole run. A langNum
// of 1, -1 or any other nonzero value gives English.
std::string_view MessageText(Message message, int langNum) {
  Texts texts = TextsOf(message);
  return langNum == 0 ? texts.japanese : texts.english;
}

// For example, langNum 1 with sourcePath "/src" gives "Tamberlo / Please Wait (Tracing:/src)". The
// closing parenthesis is appended after the path.
std::string ProgressCaption(std::string_view sourcePath, int langNum) {
  std::string caption(langNum == 0 ? "Tamberlo / お待ちください(トレース中:" : "Tamberlo / Please Wait (Tracing:");
  caption.append(sourcePath);
  caption.push_back(')');
  return caption;
}

}  // namespace tamberlo::engine
