// The window's texts in Japanese (as stored with the window) and English.
#pragma once

#include <QString>

namespace tamberlo::window {

struct Caption {
  const char* japanese;
  const char* english;
  QString For(int langNum) const { return QString::fromUtf8(langNum == 0 ? japanese : english); }
};

namespace captions {
inline constexpr Caption kWindow{"Tamberlo", "Tamberlo"};
inline constexpr Caption kLabel2{"【処理済みファイル・リスト】", "[Processed File List]"};
inline constexpr Caption kButton5{"アクセス制御OFF", "AC OFF"};
inline constexpr Caption kButton5Hint{"アクセス制御が無効です", "Access control is disabled"};
inline constexpr Caption kButton2{"ファイル属性について", "File Attributes"};
inline constexpr Caption kButton3List{"長いファイル名のリスト", "Long Filename List"};
inline constexpr Caption kButton3Back{"List Viewにもどる", "Return to List View"};
inline constexpr Caption kButton4{"保存", "Save"};
inline constexpr Caption kBitBtn1{"閉じる(&C)", "&Close"};
inline constexpr Caption kLabel3{"転送元 Folder：", "Source Folder:"};
inline constexpr Caption kLabel1{"転送先 Folder：", "Dest. Folder:"};
inline constexpr Caption kSpeedBelow{"…", "…"};
inline constexpr Caption kSpeedAll{"all …", "all …"};
inline constexpr Caption kJvCheckBox1{"容量チェック", "Size Check"};
inline constexpr Caption kJvCheckBox1Hint{"コピーせず容量チェックのみ行います", "Only totals the sizes, copies nothing"};
inline constexpr Caption kJvRadioGroup1{"設定日以降(含,当日)のファイルをコピー", "Copy files dated on/after the day"};
inline constexpr Caption kAnd{"and function", "and function"};
inline constexpr Caption kOr{"or function", "or function"};
inline constexpr Caption kCheckBox4{"*.exe ,", "*.exe ,"};
inline constexpr Caption kCheckBox6{"Thumbs.db をコピーしない", "Don't copy Thumbs.db"};
inline constexpr Caption kCheckBox5{"*.~\u3000*.$ ファイルをコピーしない", "*.~  *.$ files are not copied"};
inline constexpr Caption kButton1{"Tree Copy", "Tree Copy"};
inline constexpr Caption kButton6{"中断", "Stop"};
inline constexpr Caption kCheckBox1{"アクセス日", "Access\ndate"};
inline constexpr Caption kCheckBox2{"更新日", "Modified\ndate"};
inline constexpr Caption kCheckBox3{"作成日", "Created\ndate"};
inline constexpr Caption kPanel0{" Files:", " Files:"};
inline constexpr Caption kN1{"アクセス制御設定値 (&S)", "Access Control &Setting"};
inline constexpr Caption kLANG0{"日本語", "Japanese"};
inline constexpr Caption kLANG1{"英語(米国)", "English (US)"};
inline constexpr Caption kN3{"表示・テーマ設定", "Display Theme"};
inline constexpr Caption kTheme[6] = {
    {"システム設定を使用する", "Use System Setting"}, {"ライト", "Light"}, {"ダーク", "Dark"},
    {"Windows10", "Windows10"}, {"Windows11", "Windows11"}, {"Windows11 オーロラ", "Windows11 Aurora"}};
inline constexpr Caption kSaveFilter{"Txtファイル(*.txt)", "TxtFile(*.txt)"};
inline constexpr Caption kCannotOpen{"ファイル %1 を開けません。%2", "Cannot open file \"%1\". %2"};
inline constexpr Caption kCannotCreate{"ファイル %1 を作成できません。%2", "Cannot create file \"%1\". %2"};
}  // namespace captions

}  // namespace tamberlo::window
