// Every text a front end shows that the engine does not report itself, in
// Japanese (LangNum 0) and English (any other LangNum). The copy run's
// texts (folder checks, end reports, the continue question) are the
// engine's: engine/messages.h. "\r\n" is a line break.
#pragma once

#include <string_view>

namespace tamberlo::app {

struct Text {
  const char* japanese;
  const char* english;
  std::string_view For(int langNum) const { return langNum == 0 ? japanese : english; }
};

namespace texts {
// The main window's captions and hints.
inline constexpr Text kWindow{"Tamberlo", "Tamberlo"};
inline constexpr Text kLabel2{"【処理済みファイル・リスト】", "[Processed File List]"};
inline constexpr Text kButton2{"ファイル属性について", "File Attributes"};
inline constexpr Text kButton3List{"長いファイル名のリスト", "Long Filename List"};
inline constexpr Text kButton3Back{"List Viewにもどる", "Return to List View"};
inline constexpr Text kButton4{"保存", "Save"};
inline constexpr Text kBitBtn1{"閉じる(&C)", "&Close"};
inline constexpr Text kLabel3{"転送元 Folder：", "Source Folder:"};
inline constexpr Text kLabel1{"転送先 Folder：", "Dest. Folder:"};
inline constexpr Text kSpeedBelow{"…", "…"};
inline constexpr Text kSpeedAll{"all …", "all …"};
inline constexpr Text kJvCheckBox1{"容量チェック", "Size Check"};
inline constexpr Text kJvCheckBox1Hint{"コピーせず容量チェックのみ行います", "Only totals the sizes, copies nothing"};
inline constexpr Text kJvRadioGroup1{"設定日以降(含,当日)のファイルをコピー", "Copy files dated on/after the day"};
inline constexpr Text kAnd{"and function", "and function"};
inline constexpr Text kOr{"or function", "or function"};
inline constexpr Text kCheckBox4{"*.exe ,", "*.exe ,"};
inline constexpr Text kCheckBox6{"Thumbs.db をコピーしない", "Don't copy Thumbs.db"};
inline constexpr Text kCheckBox5{"*.~\u3000*.$ ファイルをコピーしない", "*.~  *.$ files are not copied"};
inline constexpr Text kButton1{"Tree Copy", "Tree Copy"};
inline constexpr Text kButton6{"中断", "Stop"};
inline constexpr Text kCheckBox1{"アクセス日", "Access\ndate"};
inline constexpr Text kCheckBox2{"更新日", "Modified\ndate"};
inline constexpr Text kCheckBox3{"作成日", "Created\ndate"};
inline constexpr Text kPanel0{" Files:", " Files:"};
inline constexpr Text kN1{"アクセス制御設定値 (&S)", "Access Control &Setting"};
inline constexpr Text kLANG0{"日本語", "Japanese"};
inline constexpr Text kLANG1{"英語(米国)", "English (US)"};
inline constexpr Text kN3{"表示・テーマ設定", "Display Theme"};
inline constexpr Text kTheme[6] = {
    {"システム設定を使用する", "Use System Setting"}, {"ライト", "Light"}, {"ダーク", "Dark"},
    {"Windows10", "Windows10"}, {"Windows11", "Windows11"}, {"Windows11 オーロラ", "Windows11 Aurora"}};
inline constexpr Text kSaveFilter{"Txtファイル(*.txt)", "TxtFile(*.txt)"};
inline constexpr Text kCannotOpen{"ファイル %1 を開けません。%2", "Cannot open file \"%1\". %2"};
inline constexpr Text kCannotCreate{"ファイル %1 を作成できません。%2", "Cannot create file \"%1\". %2"};

// Folder browsing titles.
inline constexpr Text kBrowseSourceBelow{
    "※全てをブラウズ：[all …]ボタンをクリック\r\nあるいは パス入力フィールドを削除する\r\n転送元のフォルダーを選択してくさい",
    "*Browse all: Click the [all…] button\r\nor remove the path input field\r\nPlease select the source folder"};
inline constexpr Text kBrowseDestinationBelow{
    "※全てをブラウズ：[all …]ボタンをクリック\r\nあるいは パス入力フィールドを削除する\r\n転送先のフォルダーを選択してくさい",
    "*Browse all: Click the [all…] button\r\nor remove the path input field\r\nPlease select the destination folder"};
inline constexpr Text kBrowseSourceAll{"転送元のフォルダーを選択してくさい", "Please select transfer source folder"};
inline constexpr Text kBrowseDestinationAll{"転送先のフォルダーを選択してくさい", "Please select destination folder"};

// The folder fields' notices exist only in Japanese.
inline constexpr const char* kNoSourceNotice = "転送元フォルダーが存在しません";
inline constexpr const char* kNoDestinationNotice = "転送先フォルダーが存在しません";

// The access-control switch (Button5) and the access-date box.
inline constexpr Text kBlockedCaption{"アクセス制御OFF", "AC OFF"};
inline constexpr Text kBlockedHint{"アクセス制御が無効です", "Access control is disabled"};
inline constexpr Text kReadyCaption{"アクセス制御ON", "AC ON"};
inline constexpr Text kReadyHint{"アクセス制御が有効です", "Access control is enabled"};
inline constexpr Text kBlockedMessage{
    "アクセス制御が有効になっています\r\nアクセス日判定コピーはできません\r\n\r\n"
    "※一旦アクセス制御を無効にして判定コピーします\r\n※コピー後アクセス制御を有効に戻します",
    "Access control is enabled\r\nAccess date judgment copying is not possible.\r\n\r\n"
    "※Disable access control once and copy the judgment.\r\n※Re-enable access control after copying"};
inline constexpr Text kReadyMessage{
    "アクセス制御が無効になっています\r\nアクセス日判定コピーが可能です\r\n\r\n※判定コピーが差分コピーになるか環境に依存します",
    "Access control is disabled\r\nAccess date judgment copy is possible\r\n\r\n"
    "※Whether the judgment copy becomes a differential copy \r\n  depends on the environment."};
inline constexpr Text kAccessNote{" ※プログラムを強制終了したときは、ファイルアクセスのレジストリを必ず確認してください",
                                  " ※When you force quit a program, be sure to check the file access registry."};
inline constexpr Text kSwitchQuestion{
    "ONにしました PCの再起動後、有効になります\r\nプログラムを終了し、PCを再起動します\r\n\r\nこのまま処理を続けますか？",
    "It to ON. It will take effect after restarting the PC. \r\nExit the program and restart the PC.\r\n\r\n"
    "Do you want to continue processing?"};
inline constexpr Text kUndoNotice{"元の状態に戻しました", "restored to original state"};

// The initial-value dialog.
inline constexpr Text kOrgSetTitle{"初期設定", "Initial Setting"};
inline constexpr Text kOrgSetLabel4{"初期値：", "Initial value:"};
inline constexpr Text kOrgSetLabel2{"通常、初期設定値の変更は必要ありません",
                                    "Usually the initial value need not be changed"};
inline constexpr Text kOrgSetLabel3{"※変更するときはドロップダウンリストから選択してください",
                                    "※To change it, choose from the drop-down list"};
inline constexpr Text kOrgSetCancel{"キャンセル", "Cancel"};
inline constexpr Text kOrgSetChanged{"プログラムの終了後\r\nPCを再起動します", "Restart PC\r\nafter the program finishesす"};
// A text that is no hexadecimal number ("%1" is the text with "0x" before it).
inline constexpr Text kNotAnInteger{"'%1' は有効な整数値ではありません", "'%1' is not a valid integer value"};

// Language, theme and the close sequence.
inline constexpr const char* kLanguageToJapanese = "Restart the program for the language change to take effect";
inline constexpr const char* kLanguageToEnglish = "言語変更を有効にするためプログラムを再起動します";
inline constexpr Text kThemeChanged{"スタイル変更を有効にするためプログラムを再起動します",
                                    "Restart the program for style changes to take effect"};
inline constexpr Text kRestartQuestion{"PCを再起動しますか？", "Restart the PC now?"};

// The Extras submenu and the date histogram.
inline constexpr Text kExtras{"拡張機能", "Extras"};
inline constexpr Text kHistogramItem{"日付の分布…", "Date histogram…"};
inline constexpr Text kHistogramTitle{"日付の分布", "Date histogram"};
inline constexpr Text kHistogramSteps[3] = {{"日ごと", "By day"}, {"週ごと", "By week"}, {"月ごと", "By month"}};
inline constexpr Text kHistogramKinds[3] = {
    {"アクセス日", "Access date"}, {"更新日", "Modified date"}, {"作成日", "Created date"}};
inline constexpr Text kHistogramMeasures[2] = {{"容量", "Bytes"}, {"ファイル数", "Files"}};
inline constexpr Text kHistogramCounting{"集計中… %1 ファイル", "Counting… %1 files"};
inline constexpr Text kHistogramStop{"中止", "Stop"};
inline constexpr Text kHistogramClose{"閉じる", "Close"};
// %1 files, %2 MB, %3 files whose attributes could not be read.
inline constexpr Text kHistogramSummary{"%1 ファイル / %2 MB（読めないファイル %3）",
                                        "%1 files / %2 MB (%3 unreadable)"};
inline constexpr Text kHistogramStopped{"中止しました（途中までの集計）", "Stopped (counted so far)"};
inline constexpr Text kHistogramHint{"棒をクリックすると、その日が日付条件になります",
                                     "Click a bar: its first day becomes the date condition"};
// %1 day, %2 files, %3 MB, %4 files and %5 MB on or after the day.
inline constexpr Text kHistogramBar{"%1: %2 ファイル, %3 MB\r\nこの日以降: %4 ファイル, %5 MB",
                                    "%1: %2 files, %3 MB\r\nOn or after it: %4 files, %5 MB"};

// Does it fit (Extras toggle, and the status line after a capacity check).
inline constexpr Text kFreeSpaceItem{"容量チェックで空き容量も調べる", "Size check weighs the free space"};
// %1 free MB.
inline constexpr Text kFits{"空き %1 (MB)：収まります", "free: %1 (MB), fits"};
// %1 free MB, %2 MB missing.
inline constexpr Text kDoesNotFit{"空き %1 (MB)：%2 (MB) 足りません", "free: %1 (MB), does not fit by %2 (MB)"};
// %1 the date condition, %2 the day.
inline constexpr Text kFitFrom{"（%1 %2 以降なら収まります）", " (fits with %1 from %2)"};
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
inline constexpr Text kRunRecordNoDay{"%1 に記録された前回の成功は日付にならず、使えません",
                                      "The last success recorded in %1 is not a date and cannot be used"};
inline constexpr Text kRunRecordTooLarge{"%1 は実行の記録として大きすぎます（4 MiB まで、1行 64 KiB まで）",
                                         "%1 is too large for a record of runs (4 MiB at most, 64 KiB a line)"};
inline constexpr Text kRunRecordUnreadable{"%1 を読めません: %2", "Cannot read %1: %2"};
inline constexpr Text kSinceLastOtherDates{"ほかの日付条件で選択します", "the other date conditions select this run"};
inline constexpr Text kSinceLastNotRecorded{"この実行は記録されません", "this run is not recorded"};
inline constexpr Text kSinceLastRefused{
    "実行しません。初回は日付条件も指定してください（--modified-since など）",
    "nothing is run: give a date condition too for the first run (--modified-since and the like)"};

// Reasons for problem lines (%1: the system's text for the error).
inline constexpr Text kReasonCopy{"コピーできません: %1", "cannot copy: %1"};
inline constexpr Text kReasonUnreadable{"属性または日時を読めません: %1", "cannot read its attributes or times: %1"};
inline constexpr Text kReasonLongPath{"転送先のパスがレガシー文字コードで253バイトを超えます",
                                      "the destination path is longer than 253 bytes in the legacy code page"};
inline constexpr Text kReasonFolder{"フォルダーを一覧・作成できないか、日時を設定できません",
                                    "the folder cannot be listed or made, or its times cannot be set"};

// The copy toggles of the Extras submenu.
inline constexpr Text kSkipSame{"同じファイルは書き込まない", "Skip files already there"};
inline constexpr Text kVerify{"コピーを検証", "Verify copies"};
inline constexpr Text kAlreadyThere{"コピー先に同じファイルあり（書き込まず）", "Already there (not written)"};

// The audit of the last run's selection.
inline constexpr Text kAuditItem{"選択の記録を保存…", "Save selection audit…"};
inline constexpr Text kAuditFilter{"CSVファイル(*.csv)", "CSV file(*.csv)"};
}  // namespace texts

}  // namespace tamberlo::app
