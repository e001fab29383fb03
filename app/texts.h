// Every text a front end shows that the engine does not report itself, in
// Japanese (LangNum 0) and English (any other LangNum). The copy run's
// texts (folder checks, end reports, the continue question) are the
// engine's: engine/messages.h. "\r\n" is a line break.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tamberlo::app {

// One message in both languages. Every constant below points its two members at string literals,
// so the view For returns for them stays valid for the whole run. Both members must be non-null,
// since the view is measured up to the first '\0'.
struct Text {
  const char* japanese;
  const char* english;
  // Only LangNum 0 selects Japanese; 1, -1 or any other number selects English.
  std::string_view For(int langNum) const { return langNum == 0 ? japanese : english; }
};

// |pattern| with "%1" to "%9" replaced by |args| in order, in one pass (a
// value that holds "%2" stays as it is).
inline std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> args) {
  // Reserved at the pattern's size only: each "%n" drops two characters and adds its value, so a
  // long value still makes the string grow.
  std::string out;
  out.reserve(pattern.size());
  // Example: Fill("a%2b%1", {"x", "y"}) copies 'a', replaces %2 with "y", copies 'b', replaces %1
  // with "x" and returns "aybx"; the pattern's order need not follow args.
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // The character after the current one, or '\0' past the end, so a '%' that ends the pattern is
    // copied as it is.
    const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    // A digit n replaces only when args holds at least n values: with two args, "%3" stays as its
    // three characters. "%0" is never a placeholder, and "%%" is no escape: in "%%1" the first '%'
    // is copied and the second still takes the first value.
    if (pattern[i] == '%' && next >= '1' && next <= '9' && static_cast<std::size_t>(next - '1') < args.size()) {
      // The value is appended without being scanned again, which is why a value holding "%2" stays
      // as it is.
      out.append(args.begin()[next - '1']);
      // Steps over the digit just used.
      ++i;
    } else {
      out.push_back(pattern[i]);
    }
  }
  return out;
}

namespace texts {
// The main window's captions and hints.
inline constexpr Text kWindow{"Tamberlo", "Tamberlo"};
inline constexpr Text kLabel2{"【処理済みファイル・リスト】", "[Processed File List]"};
inline constexpr Text kButton2{"ファイル属性について", "File Attributes"};
inline constexpr Text kButton3List{"長いファイル名のリスト", "Long Filename List"};
inline constexpr Text kButton3Back{"List Viewにもどる", "Return to List View"};
inline constexpr Text kButton4{"保存", "Save"};
// An '&' marks the letter after it as the access key; the Japanese text gives the same Latin
// letter in brackets, so the key is the same in both languages, as in kYes and kNo.
inline constexpr Text kBitBtn1{"閉じる(&C)", "&Close"};
inline constexpr Text kLabel3{"転送元 Folder：", "Source Folder:"};
inline constexpr Text kLabel1{"転送先 Folder：", "Dest. Folder:"};
// The folder buttons' captions are alike in both languages; "all …" is the [all …] button that the
// browsing titles below tell the user to click.
inline constexpr Text kSpeedBelow{"…", "…"};
inline constexpr Text kSpeedAll{"all …", "all …"};
inline constexpr Text kJvCheckBox1{"容量チェック", "Size Check"};
inline constexpr Text kJvCheckBox1Hint{"コピーせず容量チェックのみ行います", "Only totals the sizes, copies nothing"};
inline constexpr Text kJvRadioGroup1{"設定日以降(含,当日)のファイルをコピー", "Copy files dated on/after the day"};
// The and/or choice and the .exe box read the same in both languages.
inline constexpr Text kAnd{"and function", "and function"};
inline constexpr Text kOr{"or function", "or function"};
inline constexpr Text kCheckBox4{"*.exe ,", "*.exe ,"};
inline constexpr Text kCheckBox6{"Thumbs.db をコピーしない", "Don't copy Thumbs.db"};
inline constexpr Text kCheckBox5{"*.~\u3000*.$ ファイルをコピーしない", "*.~  *.$ files are not copied"};
inline constexpr Text kButton1{"Tree Copy", "Tree Copy"};
inline constexpr Text kButton6{"中断", "Stop"};
// The English captions break onto two lines with a bare '\n', unlike the "\r\n" of the message
// texts; the Japanese captions have no break.
inline constexpr Text kCheckBox1{"アクセス日", "Access\ndate"};
inline constexpr Text kCheckBox2{"更新日", "Modified\ndate"};
inline constexpr Text kCheckBox3{"作成日", "Created\ndate"};
// The leading space belongs to the text in both languages.
inline constexpr Text kPanel0{" Files:", " Files:"};
// &S is the item's access key in both languages.
inline constexpr Text kN1{"アクセス制御設定値 (&S)", "Access Control &Setting"};
inline constexpr Text kLANG0{"日本語", "Japanese"};
inline constexpr Text kLANG1{"英語(米国)", "English (US)"};
inline constexpr Text kN3{"表示・テーマ設定", "Display Theme"};
// Indexed by StyleNum, 0 to 5, the range for which IStartUpView::ApplyTheme applies a look; any
// other number must not be used as an index into this six-entry array.
inline constexpr Text kTheme[6] = {
    {"システム設定を使用する", "Use System Setting"}, {"ライト", "Light"}, {"ダーク", "Dark"},
    {"Windows10", "Windows10"}, {"Windows11", "Windows11"}, {"Windows11 オーロラ", "Windows11 Aurora"}};
inline constexpr Text kSaveFilter{"Txtファイル(*.txt)", "TxtFile(*.txt)"};
// %1 is a file name and %2 is appended right after the sentence; only the English text quotes the
// name, so the value must not carry quotes of its own.
inline constexpr Text kCannotOpen{"ファイル %1 を開けません。%2", "Cannot open file \"%1\". %2"};
inline constexpr Text kCannotCreate{"ファイル %1 を作成できません。%2", "Cannot create file \"%1\". %2"};

// Folder browsing titles.
inline constexpr Text kBrowseSourceBelow{
    "※全てをブラウズ：[all …]ボタンをクリック\r\nあるいは パス入力フィールドを削除する\r\n転送元のフォルダーを選択してくさい",
    "*Browse all: Click the [all…] button\r\nor remove the path input field\r\nPlease select the source folder"};
// The Below titles add two lines on how to browse from the top, the [all …] button or an emptied
// path field; the All titles are the request alone. Each line break is "\r\n".
inline constexpr Text kBrowseDestinationBelow{
    "※全てをブラウズ：[all …]ボタンをクリック\r\nあるいは パス入力フィールドを削除する\r\n転送先のフォルダーを選択してくさい",
    "*Browse all: Click the [all…] button\r\nor remove the path input field\r\nPlease select the destination folder"};
inline constexpr Text kBrowseSourceAll{"転送元のフォルダーを選択してくさい", "Please select transfer source folder"};
inline constexpr Text kBrowseDestinationAll{"転送先のフォルダーを選択してくさい", "Please select destination folder"};

// The folder fields' notices exist only in Japanese.
inline constexpr const char* kNoSourceNotice = "転送元フォルダーが存在しません";
// Plain strings, not Text pairs, so these notices are the same whatever LangNum is, and For cannot
// be called on them.
inline constexpr const char* kNoDestinationNotice = "転送先フォルダーが存在しません";

// The access-control switch (Button5) and the access-date box.
inline constexpr Text kBlockedCaption{"アクセス制御OFF", "AC OFF"};
// SwitchTowardsReady compares the switch's caption with kBlockedCaption in the current language to
// find the direction, so in each language the blocked and ready captions must stay distinct.
inline constexpr Text kBlockedHint{"アクセス制御が無効です", "Access control is disabled"};
inline constexpr Text kReadyCaption{"アクセス制御ON", "AC ON"};
inline constexpr Text kReadyHint{"アクセス制御が有効です", "Access control is enabled"};
// RefreshLooks shows this when the user asked and the blocked class was found, and kReadyMessage
// below when the ready class was found.
inline constexpr Text kBlockedMessage{
    "アクセス制御が有効になっています\r\nアクセス日判定コピーはできません\r\n\r\n"
    "※一旦アクセス制御を無効にして判定コピーします\r\n※コピー後アクセス制御を有効に戻します",
    "Access control is enabled\r\nAccess date judgment copying is not possible.\r\n\r\n"
    "※Disable access control once and copy the judgment.\r\n※Re-enable access control after copying"};
inline constexpr Text kReadyMessage{
    "アクセス制御が無効になっています\r\nアクセス日判定コピーが可能です\r\n\r\n※判定コピーが差分コピーになるか環境に依存します",
    "Access control is disabled\r\nAccess date judgment copy is possible\r\n\r\n"
    "※Whether the judgment copy becomes a differential copy \r\n  depends on the environment."};
// Both texts start with a space, which is kept when the note is shown.
inline constexpr Text kAccessNote{" ※プログラムを強制終了したときは、ファイルアクセスのレジストリを必ず確認してください",
                                  " ※When you force quit a program, be sure to check the file access registry."};
inline constexpr Text kSwitchQuestion{
    "ONにしました PCの再起動後、有効になります\r\nプログラムを終了し、PCを再起動します\r\n\r\nこのまま処理を続けますか？",
    "It to ON. It will take effect after restarting the PC. \r\nExit the program and restart the PC.\r\n\r\n"
    "Do you want to continue processing?"};
inline constexpr Text kUndoNotice{"元の状態に戻しました", "restored to original state"};
// The switch when the store could not be opened for writing.
inline constexpr Text kSwitchNotWritten{"アクセス制御の設定に書き込めませんでした\r\n何も変更していません",
                                        "The access control setting could not be written.\r\nNothing was changed."};

// The boxes' own words: the application title over a message or an error,
// the confirmation's title and buttons.
inline constexpr const char* kBoxTitle = "Tmbrl";
// kBoxTitle above is one text for both languages, while the confirmation's title and its two
// buttons follow LangNum.
inline constexpr Text kConfirmTitle{"確認", "Confirm"};
inline constexpr Text kYes{"はい(&Y)", "&Yes"};
inline constexpr Text kNo{"いいえ(&N)", "&No"};

// The end-confirmation (abort) dialog; its OK reads "OK" in both languages.
inline constexpr Text kOKRightTitle{"終了確認", "Confirm Stop"};
// Both memos show five lines. The Japanese has three lines of instruction, a blank line and the
// note; the English has two lines, two blank lines and the note. The note therefore sits on the
// same line in each.
inline constexpr Text kOKRightMemo{
    "終了する場合は\u3000ＯＫ\u3000ボタンを\r\n"
    "動作を続行する場合は\u3000キャンセル\u3000ボタンを\r\n"
    "押して下さい。\r\n"
    "\r\n"
    "中断後の結果は状況に応じて破棄してください",
    "To stop, press the OK button;\r\n"
    "to go on, press the Cancel button.\r\n"
    "\r\n"
    "\r\n"
    "Discard the results of a stopped run as needed"};
// Written in half-width katakana, while kOrgSetCancel below uses full-width.
inline constexpr Text kOKRightCancel{"ｷｬﾝｾﾙ", "Cancel"};

// The initial-value dialog.
inline constexpr Text kOrgSetTitle{"初期設定", "Initial Setting"};
inline constexpr Text kOrgSetLabel4{"初期値：", "Initial value:"};
inline constexpr Text kOrgSetLabel2{"通常、初期設定値の変更は必要ありません",
                                    "Usually the initial value need not be changed"};
inline constexpr Text kOrgSetLabel3{"※変更するときはドロップダウンリストから選択してください",
                                    "※To change it, choose from the drop-down list"};
inline constexpr Text kOrgSetCancel{"キャンセル", "Cancel"};
inline constexpr Text kOrgSetChanged{"プログラムの終了後\r\nPCを再起動します", "Restart PC\r\nafter the program finishesす"};
// OK with another value while the store cannot be written (no administrator,
// no record): nothing changes and no restart is promised.
inline constexpr Text kOrgSetNotWritable{"アクセス制御の設定は管理者だけが変更できます\r\n初期値は変更していません",
                                         "Only an administrator can change the access control setting.\r\n"
                                         "The initial value was not changed."};
// A text that is no hexadecimal number ("%1" is the text with "0x" before it).
inline constexpr Text kNotAnInteger{"'%1' は有効な整数値ではありません", "'%1' is not a valid integer value"};

// Language, theme and the close sequence.
inline constexpr const char* kLanguageToJapanese = "Restart the program for the language change to take effect";
// Plain strings, not Text pairs, so neither follows LangNum. The one named for Japanese is written
// in English and the one named for English in Japanese, the language a switch to the named one
// leaves, since choosing the language in force does nothing.
inline constexpr const char* kLanguageToEnglish = "言語変更を有効にするためプログラムを再起動します";
// Unlike the language texts, this follows LangNum, the language in force.
inline constexpr Text kThemeChanged{"スタイル変更を有効にするためプログラムを再起動します",
                                    "Restart the program for style changes to take effect"};
// The close sequence's restart question, asked after the settings and both histories are saved.
inline constexpr Text kRestartQuestion{"PCを再起動しますか？", "Restart the PC now?"};

// The Extras submenu and the date histogram.
inline constexpr Text kExtras{"拡張機能", "Extras"};
inline constexpr Text kHistogramItem{"日付の分布…", "Date histogram…"};
inline constexpr Text kHistogramTitle{"日付の分布", "Date histogram"};
// Day, week and month, in that order. kHistogramKinds lists access, modified and created in the
// order of the kind numbers 0, 1 and 2 that DateBoxLooks takes.
inline constexpr Text kHistogramSteps[3] = {{"日ごと", "By day"}, {"週ごと", "By week"}, {"月ごと", "By month"}};
inline constexpr Text kHistogramKinds[3] = {
    {"アクセス日", "Access date"}, {"更新日", "Modified date"}, {"作成日", "Created date"}};
// Bytes first, files second; kHistogramBarAxis and kHistogramTotalAxis below keep the same order,
// so one measure index picks the matching label from each.
inline constexpr Text kHistogramMeasures[2] = {{"容量", "Bytes"}, {"ファイル数", "Files"}};
// %1 is the number of files counted so far.
inline constexpr Text kHistogramCounting{"集計中… %1 ファイル", "Counting… %1 files"};
inline constexpr Text kHistogramStop{"中止", "Stop"};
inline constexpr Text kHistogramClose{"閉じる", "Close"};
// %1 files, %2 MB, %3 files whose attributes could not be read.
inline constexpr Text kHistogramSummary{"%1 ファイル / %2 MB（読めないファイル %3）",
                                        "%1 files / %2 MB (%3 unreadable)"};
// Shown when counting stops early: the figures cover only the files counted before the stop.
inline constexpr Text kHistogramStopped{"中止しました（途中までの集計）", "Stopped (counted so far)"};
inline constexpr Text kHistogramHint{
    "棒をクリックすると、その日が日付条件になります。ホイールかドラッグで期間を拡大します",
    "Click a bar: its first day becomes the date condition. Wheel or drag: zoom to dates"};
inline constexpr Text kHistogramReset{"全期間", "Reset zoom"};
// %1 the bucket's days, %2 files, %3 MB, %4 files and %5 MB on or after
// its first day.
inline constexpr Text kHistogramBar{"%1: %2 ファイル, %3 MB\r\nこの日以降: %4 ファイル, %5 MB",
                                    "%1: %2 files, %3 MB\r\nOn or after it: %4 files, %5 MB"};
// The axes: per bar (by the measure box) and the running total.
inline constexpr Text kHistogramBarAxis[2] = {{"容量 (MB)", "MB"}, {"ファイル数", "Files"}};
// Indexed like kHistogramBarAxis: 0 for bytes, 1 for files.
inline constexpr Text kHistogramTotalAxis[2] = {{"この日以降の合計 (MB)", "MB on or after"},
                                                {"この日以降のファイル数", "Files on or after"}};
// The marks: where the selection starts to fit, the chosen cut-off.
inline constexpr Text kHistogramFitsMark{"収まる", "fits"};
inline constexpr Text kHistogramChosenMark{"日付条件", "cut-off"};

// Does it fit (Extras toggle, and the status line after a capacity check).
inline constexpr Text kFreeSpaceItem{"容量チェックで空き容量も調べる", "Size check weighs the free space"};
// %1 free MB.
inline constexpr Text kFits{"空き %1 (MB)：収まります", "free: %1 (MB), fits"};
// %1 free MB, %2 MB missing.
inline constexpr Text kDoesNotFit{"空き %1 (MB)：%2 (MB) 足りません", "free: %1 (MB), does not fit by %2 (MB)"};
// %1 the date condition, %2 the day.
inline constexpr Text kFitFrom{"（%1 %2 以降なら収まります）", " (fits with %1 from %2)"};
// kFitFrom and kFitNone begin with an opening bracket, full-width in Japanese and after a space in
// English, so they can follow kFits or kDoesNotFit directly.
inline constexpr Text kFitNone{"（収まる日付はありません）", " (no cut-off day fits)"};
// The histogram dialog: %1 free MB on the destination.
inline constexpr Text kHistogramFree{"転送先の空き %1 (MB)", "destination free: %1 (MB)"};

// Since the last successful run.
inline constexpr Text kSinceLastItem{"前回の成功以降", "Since last success"};
inline constexpr Text kRecordRunsItem{"成功したコピーを記録する", "Record successful copies"};
inline constexpr Text kNoRunRecorded{"この転送元と転送先の成功したコピーはまだ記録されていません",
                                     "No successful copy of these folders is recorded yet"};
// The record of a pair that is there but cannot be used (%1: the record's
// file) and what a run then does.
inline constexpr Text kRunRecordFuture{"%1 に記録された前回の成功は未来の日時で、使えません",
                                       "The last success recorded in %1 is in the future and cannot be used"};
// Each of these record texts takes the record's file as %1; kRunRecordUnreadable also takes the
// system's reason as %2.
inline constexpr Text kRunRecordNoDay{"%1 に記録された前回の成功は日付にならず、使えません",
                                      "The last success recorded in %1 is not a date and cannot be used"};
// The limits of 4 MiB and 64 KiB a line appear here only as text; nothing in this file checks
// them.
inline constexpr Text kRunRecordTooLarge{"%1 は実行の記録として大きすぎます（4 MiB まで、1行 64 KiB まで）",
                                         "%1 is too large for a record of runs (4 MiB at most, 64 KiB a line)"};
inline constexpr Text kRunRecordUnreadable{"%1 を読めません: %2", "Cannot read %1: %2"};
inline constexpr Text kSinceLastOtherDates{"ほかの日付条件で選択します", "the other date conditions select this run"};
inline constexpr Text kSinceLastNotRecorded{"この実行は記録されません", "this run is not recorded"};
// Three outcomes of the since-last-run choice: the other date conditions decide, the run goes
// unrecorded, or nothing runs because a first run was given no date condition.
inline constexpr Text kSinceLastRefused{
    "実行しません。初回は日付条件も指定してください（--modified-since など）",
    "nothing is run: give a date condition too for the first run (--modified-since and the like)"};

// Reasons for problem lines (%1: the system's text for the error).
inline constexpr Text kReasonCopy{"コピーできません: %1", "cannot copy: %1"};
inline constexpr Text kReasonUnreadable{"属性または日時を読めません: %1", "cannot read its attributes or times: %1"};
// The limit counts bytes in the legacy code page, 932 or 1252 as --code-page says. Under 932 a
// full-width Japanese character takes two bytes, so 253 bytes can hold fewer than 253 characters.
inline constexpr Text kReasonLongPath{"転送先のパスがレガシー文字コードで253バイトを超えます",
                                      "the destination path is longer than 253 bytes in the legacy code page"};
// The walk's own reasons, where the system's text for an error would mislead.
inline constexpr Text kReasonCopyDiffers{"コピーを読み戻すと転送元と一致しません",
                                         "the copy, read back from the destination, differs from the source"};
inline constexpr Text kReasonNameRefused{"転送先のファイルシステムがこの名前を受け付けません",
                                         "the destination's file system does not accept this name"};
inline constexpr Text kReasonNotRegularFile{"通常のファイルではありません（パイプ・ソケット・デバイス）",
                                            "not a regular file (a pipe, socket or device)"};
inline constexpr Text kReasonFolder{"フォルダーを一覧・作成できないか、日時を設定できません",
                                    "the folder cannot be listed or made, or its times cannot be set"};

// The copy toggles of the Extras submenu.
inline constexpr Text kSkipSame{"同じファイルは書き込まない", "Skip files already there"};
inline constexpr Text kVerify{"コピーを検証", "Verify copies"};
// The label for a file that kSkipSame left unwritten.
inline constexpr Text kAlreadyThere{"コピー先に同じファイルあり（書き込まず）", "Already there (not written)"};

// The audit of the last run's selection.
inline constexpr Text kAuditItem{"選択の記録を保存…", "Save selection audit…"};
inline constexpr Text kAuditFilter{"CSVファイル(*.csv)", "CSV file(*.csv)"};

// The command line (tamberlo-cli). Its diagnostics begin with "tamberlo-cli: "
// in both languages; option names, SOURCE, DESTINATION, DAY, FILE and N stay
// as they are typed.
namespace cli {
// Each usage text ends in '\n' and breaks lines with '\n' alone, unlike the window's "\r\n".
// Options start two spaces in and descriptions at column 26. A continuing line is indented by 25
// spaces to that column, so a line added here should keep that indent in both languages.
inline constexpr Text kUsage{
    "使用法: tamberlo-cli [OPTION]... SOURCE DESTINATION\n"
    "SOURCE のツリーから日付で選んだファイルを DESTINATION にコピーします。\n"
    "フォルダーはすべて作成し、フォルダーの日時も保ちます。\n"
    "\n"
    "選択 (DAY は YYYY-MM-DD、today、または N 日前を表す Nd。\n"
    "日付条件か --since-last-run が一つは必要です):\n"
    "  --access-since DAY     アクセス日が DAY 以降 (当日を含む) のファイルを選択\n"
    "  --modified-since DAY   更新日で選択\n"
    "  --created-since DAY    作成日で選択\n"
    "  --any                  日付条件のどれか一つを満たせばよい (既定: すべて)\n"
    "  --skip-exe             拡張子に .exe を含むファイルを除く\n"
    "  --skip-temp            拡張子に .~ または .$ を含むファイルを除く\n"
    "  --keep-thumbs          Thumbs.db を除かない\n"
    "  --links follow|skip    SOURCE の中のファイルやフォルダーへのリンクを\n"
    "                         たどる (既定)、または除く\n"
    "\n"
    "実行:\n"
    "  --check                容量チェック: 選択して集計するだけで何も書かない\n"
    "  --mkdir                DESTINATION と足りない親フォルダーを先に作る\n"
    "  --lang ja|en           メッセージの言語 (既定: ロケールから)\n"
    "  --code-page 932|1252   レガシー文字コード (既定: 日本語ロケールでは 932)\n"
    "  --jobs N               同時にコピーするファイル数 (既定: プロセッサー数、\n"
    "                         2 以上。コピー先がネットワーク共有や sshfs など\n"
    "                         ユーザー空間のファイルシステムなら 8 以上。1 なら\n"
    "                         一つずつコピー。容量チェックは 1 でなければ 2\n"
    "                         プロセッサーで属性を読む)\n"
    "  --skip-same            コピー先に同じファイル (サイズと更新日時が、コピー\n"
    "                         先の保てる精度で同じ) があれば、そのままにする\n"
    "  --verify               各コピーをコピー先から読み返して転送元と比べる\n"
    "                         (内容と更新日時)。--skip-same でそのままにした\n"
    "                         ファイルも読み返し、違えばコピーし直す\n"
    "\n"
    "出力 (FILE が - なら標準出力):\n"
    "  --list FILE            処理済みファイル・リストを書く (1 行に 1 パス)\n"
    "  --list0 FILE           同じく、各パスの後に NUL バイト (xargs -0 用)\n"
    "  --problems FILE        問題のリストを書く (レガシー文字コード、入らない行が\n"
    "                         あれば BOM 付き UTF-8。CR LF)\n"
    "  --progress             標準エラー出力に進行状況の行を表示する\n"
    "  --no-progress          表示しない (既定: 端末のときだけ表示)\n"
    "  --no-count             先に数えない: 進行状況に全体の量を出さない\n"
    "  -q, --quiet            問題がなければ報告・要約・進行状況を出さない\n"
    "                         (終了ステータスで分かる)\n"
    "\n"
    "拡張機能:\n"
    "  --histogram day|week|month\n"
    "                         コピーせず、日付の種類ごとに日・週・月単位の\n"
    "                         ファイル数と容量を表示 (種類、日付、ファイル数、\n"
    "                         容量、その日以降の容量)。DESTINATION は省略可\n"
    "  --fit                  容量チェックに加えて転送先の空き容量を報告する\n"
    "                         (free: X (MB), fits / does not fit by X (MB))。\n"
    "                         クラスター単位で、置き換えるファイルの一時コピー\n"
    "                         も数える。収まらないときは収まる最も早い日付を\n"
    "                         示し、終了ステータスは 1\n"
    "  --since-last-run       この組で前回問題なく完了した実行の日以降に更新\n"
    "                         または作成されたファイルを選択 (他の日付条件の\n"
    "                         代わりに)。その実行は設定フォルダーに記録される\n"
    "  --reasons              問題が起きたときに理由とともに標準エラー出力に\n"
    "                         表示 (コピーできません: No space left on device)\n"
    "  --audit FILE           判定した各ファイルを CSV の 1 行で書く: サイズと\n"
    "                         日時、満たした条件、選択か除外かとその理由、\n"
    "                         コピーの結果 (UTF-8、表計算ソフト用)\n"
    "\n"
    "  -h, --help             この説明を表示して終了\n"
    "  -V, --version          バージョンを表示して終了\n"
    "\n"
    "終了ステータス: 0 完了、1 問題ありで完了 (または --fit で収まらない)、\n"
    "2 使い方の誤りかフォルダーチェックの失敗、130 中断 (Ctrl-C で今の項目を\n"
    "終えてから止まり、もう一度 Ctrl-C でコピー中のファイルも止めて、途中の\n"
    "コピーを削除する)。\n",
    "Usage: tamberlo-cli [OPTION]... SOURCE DESTINATION\n"
    "Copies the files of SOURCE's tree selected by date into DESTINATION,\n"
    "mirroring every folder and keeping folder times.\n"
    "\n"
    "Selection (DAY is YYYY-MM-DD, today, or Nd for N days before today;\n"
    "a date condition or --since-last-run is needed):\n"
    "  --access-since DAY     select by last-access date, on or after DAY\n"
    "  --modified-since DAY   select by modified date\n"
    "  --created-since DAY    select by created (birth) date\n"
    "  --any                  any given date condition suffices (default: all)\n"
    "  --skip-exe             leave out names whose extension contains .exe\n"
    "  --skip-temp            leave out extensions containing .~ or .$\n"
    "  --keep-thumbs          do not leave out Thumbs.db\n"
    "  --links follow|skip    follow links in SOURCE to files and folders\n"
    "                         (default), or leave them out\n"
    "\n"
    "Run:\n"
    "  --check                capacity check: walk, select and total, write nothing\n"
    "  --mkdir                create DESTINATION and its missing parents first\n"
    "  --lang ja|en           language of messages (default: from the locale)\n"
    "  --code-page 932|1252   legacy code page (default: 932 for a Japanese locale)\n"
    "  --jobs N               files copied at once (default: the processors, at\n"
    "                         least 2, and at least 8 onto a network share or a\n"
    "                         file system in user space such as sshfs; 1 copies\n"
    "                         one file after another; a capacity check reads\n"
    "                         attributes on 2 processors unless it is 1)\n"
    "  --skip-same            leave a file whose copy is already there (same size\n"
    "                         and last-write time, as the destination keeps times)\n"
    "                         as it is\n"
    "  --verify               read each copy back from the destination and compare\n"
    "                         it with its source (content and last-write time);\n"
    "                         with --skip-same a file left in place is read back\n"
    "                         too, and copied anew when it differs\n"
    "\n"
    "Output (a FILE of - is standard output):\n"
    "  --list FILE            write the processed list, one path per line\n"
    "  --list0 FILE           the same with a NUL byte after each path (xargs -0)\n"
    "  --problems FILE        write the problem list (legacy code page, or UTF-8\n"
    "                         with a BOM when a line would not fit it; CR LF)\n"
    "  --progress             draw the progress line on standard error\n"
    "  --no-progress          do not (default: only when it is a terminal)\n"
    "  --no-count             no counting walk first: progress without a total\n"
    "  -q, --quiet            no report, summary or progress unless there is a\n"
    "                         problem (the exit status tells)\n"
    "\n"
    "Extras:\n"
    "  --histogram day|week|month\n"
    "                         print files and bytes per day, week or month of each\n"
    "                         date (kind, date, files, bytes, bytes on or after it)\n"
    "                         instead of copying; DESTINATION may be left out\n"
    "  --fit                  capacity check that also reports the destination's\n"
    "                         free space (free: X (MB), fits / does not fit by\n"
    "                         X (MB)) counting whole clusters and the temporary\n"
    "                         twin of a replaced file, and when it does not fit,\n"
    "                         the earliest cut-off day whose selection fits and\n"
    "                         exit status 1\n"
    "  --since-last-run       select files modified or created on or after the day\n"
    "                         of the last run of this pair that completed with no\n"
    "                         problem (instead of the other date conditions); such\n"
    "                         a run is recorded in the settings folder\n"
    "  --reasons              print each problem as it happens on standard error,\n"
    "                         with its reason (cannot copy: No space left on device)\n"
    "  --audit FILE           write a CSV row for each file judged: its size and\n"
    "                         times, the conditions they met, selected or left out\n"
    "                         and why, and what became of its copy (UTF-8, for a\n"
    "                         spreadsheet)\n"
    "\n"
    "  -h, --help             show this text and exit\n"
    "  -V, --version          show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 done with problems (or --fit does not fit), 2 usage\n"
    "error or folder check failed, 130 aborted (Ctrl-C finishes the current\n"
    "entry, then stops; a second Ctrl-C also stops the file being copied and\n"
    "removes its partial copy).\n"};
// --version after its first line (name and version).
inline constexpr Text kVersionNotice{
    "Copyright (c) 2026 The Tamberlo developers\n"
    "ライセンス MIT: <https://opensource.org/license/mit>\n"
    "これはフリーソフトウェアです: 自由に変更・再配布できます。\n"
    "法律で認められる範囲で、一切の保証はありません。\n",
    "Copyright (c) 2026 The Tamberlo developers\n"
    "License MIT: <https://opensource.org/license/mit>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n"};
// Follows a usage error; both texts name the program the same way.
inline constexpr Text kTryHelp{"詳しくは 'tamberlo-cli --help' を実行してください。", "Try 'tamberlo-cli --help'."};

// Usage errors (one line each).
inline constexpr Text kTakesNoValue{"オプション '%1' は値を取りません", "option '%1' takes no value"};
inline constexpr Text kAmbiguous{"オプション '%1' は曖昧です", "option '%1' is ambiguous"};
inline constexpr Text kUnknownOption{"'%1' は不明なオプションです", "unknown option '%1'"};
// Appended to kUnknownOption. It begins with the Japanese '。' or the English ';' to continue that
// sentence. Its %1 appears twice, and both take the same value, since Fill replaces each
// occurrence.
inline constexpr Text kNameHint{"。'%1' を指定するには、フォルダーの前に -- を置きます (-- %1)",
                                "; to name '%1', put -- before the folders (-- %1)"};
inline constexpr Text kNeedsValue{"オプション '%1' には値が必要です", "option '%1' needs a value"};
// %1 is the option and %2 the text given; the forms listed are those of DAY in kUsage.
inline constexpr Text kNotADay{"%1: '%2' は日付ではありません (1601-01-01 以降の YYYY-MM-DD、today、Nd)",
                               "%1: '%2' is not a day (YYYY-MM-DD from 1601-01-01 on, today, or Nd)"};
inline constexpr Text kListOrList0{"--list と --list0 はどちらか一方だけにしてください",
                                   "give --list or --list0, not both"};
inline constexpr Text kHistogramTakes{"--histogram には day、week、month のどれかを指定します ('%1' ではなく)",
                                      "--histogram takes day, week or month, not '%1'"};
inline constexpr Text kLangTakes{"--lang には ja か en を指定します ('%1' ではなく)",
                                 "--lang takes ja or en, not '%1'"};
// %1 is the largest number accepted and %2 the text given, so the values must go to Fill in that
// order.
inline constexpr Text kJobsTakes{"--jobs には 1 から %1 までの数を指定します ('%2' ではなく)",
                                 "--jobs takes a number from 1 to %1, not '%2'"};
inline constexpr Text kCodePageTakes{"--code-page には 932 か 1252 を指定します ('%1' ではなく)",
                                     "--code-page takes 932 or 1252, not '%1'"};
inline constexpr Text kLinksTakes{"--links には follow か skip を指定します ('%1' ではなく)",
                                  "--links takes follow or skip, not '%1'"};
inline constexpr Text kAuditHistogram{"--audit は実行を記録しますが、--histogram は実行しません",
                                      "--audit records a run, and --histogram makes none"};
inline constexpr Text kTwoFolders{"フォルダーを二つ指定してください: SOURCE DESTINATION",
                                  "give two folders: SOURCE DESTINATION"};
// %1 is the folder given beyond the two.
inline constexpr Text kFolderTooMany{"フォルダーが一つ多すぎます: '%1'", "one folder too many: '%1'"};
inline constexpr Text kNoDateCondition{
    "日付条件がないので何も選択されません: --modified-since、--created-since、--access-since か "
    "--since-last-run を指定してください",
    "no date condition: nothing would be selected (give --modified-since, --created-since, --access-since or "
    "--since-last-run)"};

// Diagnostics. %1 a path, %2 the system's reason.
inline constexpr Text kCannotWrite{"%1 に書き込めません: %2", "cannot write %1: %2"};
// Distinct from texts::kCannotCreate above; code inside namespace cli finds this one first.
inline constexpr Text kCannotCreate{"%1 を作成できません: %2", "cannot create %1: %2"};
inline constexpr Text kCannotReadFreeSpace{"%1 の空き容量を読めません: %2", "cannot read the free space of %1: %2"};
inline constexpr Text kCannotWriteTable{"表を書き込めません: %1", "cannot write the table: %1"};
// %1 is the number of files left uncounted.
inline constexpr Text kUnreadableNotCounted{"読めないため数えなかったファイル: %1",
                                            "files that could not be read, not counted: %1"};
inline constexpr Text kNoSettingsFolder{"実行の記録を置く設定フォルダーがありません (HOME が設定されていません)",
                                        "no settings folder for the record of runs (HOME is not set)"};
// Standard output, where a message names an output file given as "-".
inline constexpr Text kStandardOutputName{"標準出力", "standard output"};
// After a folder check's text: %1 the folder as given.
inline constexpr Text kFolderNamed{": %1", ": %1"};
// Like kFolderNamed, appended after a folder check's text and starting with ": "; kEmptyFolderName
// shows an empty name as ''.
inline constexpr Text kNotAFolder{": %1 はフォルダーではありません", ": %1 is not a folder"};
inline constexpr Text kEmptyFolderName{": ''", ": ''"};

// The summary on standard error. %1 a number of files, %2 bytes.
inline constexpr Text kOneFile{"%1 ファイル", "%1 file"};
// kOneFile and kFiles differ only in English, singular against plural; in Japanese both read the
// same.
inline constexpr Text kFiles{"%1 ファイル", "%1 files"};
// The summary is built from pieces: one of the four count texts, then kSummarySeconds and the
// later pieces. Each later piece begins with its own separator ('、' or '。' in Japanese; ' in',
// ';', ',' or a space in English), so they join without one added.
inline constexpr Text kSummaryCopied{"コピー: %1、%2", "copied %1, %2"};
inline constexpr Text kSummaryStopped{"中断 (コピー済み): %1、%2", "stopped after copying %1, %2"};
inline constexpr Text kSummaryChecked{"チェック: %1、%2 を選択", "checked: %1, %2 selected"};
inline constexpr Text kSummaryCheckStopped{"チェック中断: %1、%2 を選択", "check stopped after %1, %2 selected"};
// %1 seconds with one decimal.
inline constexpr Text kSummarySeconds{"、%1 秒", " in %1 s"};
inline constexpr Text kSummaryAlreadyThere{"。コピー先に同じファイル %1", "; %1 already there"};
inline constexpr Text kSummaryDoesNotFit{"。転送先に収まりません", "; does not fit"};
inline constexpr Text kSummaryNoProblems{"。問題なし", "; no problems"};
// Same Japanese text as kSummaryProblems; only the English tells one problem from several.
inline constexpr Text kSummaryOneProblem{"。問題 %1 件", "; %1 problem"};
inline constexpr Text kSummaryProblems{"。問題 %1 件", "; %1 problems"};
// Begins with a space in both languages, to follow a problem count.
inline constexpr Text kSummarySaveThem{" (--problems FILE で保存できます)", " (save them with --problems FILE)"};
inline constexpr Text kSummaryOnStandardOutput{"、標準出力に出力", ", listed on standard output"};
// %1 is the list file's name.
inline constexpr Text kSummaryListedIn{"、%1 に出力", ", listed in %1"};

// The progress line. %1 a number of files, %2 bytes, %3 a time.
inline constexpr Text kProgressCounting{"集計中: %1、%2", "counting: %1, %2"};
// Starts with a space so it can follow a count.
inline constexpr Text kProgressSelected{" 選択", " selected"};
inline constexpr Text kProgressLeft{"残り %1", "%1 left"};
}  // namespace cli
}  // namespace texts

}  // namespace tamberlo::app
