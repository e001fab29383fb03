/*
 * Connects the main window's access-control button, three check boxes and a menu item to the
 * last-access store, and runs the start-up refresh, the close query and the exit restart. Every
 * store write goes through Write, which shows a failing store's text in an error dialog. Waits go
 * through the pause hook and restart failure lines go through the line hook, so tests can replace
 * both. Button5's caption holds the state: its text decides which value a click writes, and each
 * answer to the confirm question sets caption and hint to match what the store then holds.
 */
#include "lastaccess/access_switch.h"

#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QThread>

#include "lastaccess/Org_SWSet.h"
#include "window/Tmbrl.h"
#include "window/dialogs.h"

namespace tamberlo::lastaccess {
namespace {

struct Texts {
  const char* japanese;
  const char* english;
  // Language 0 takes the Japanese text and any other number takes the English one.
  QString For(int lang) const { return QString::fromUtf8(lang == 0 ? japanese : english); }
};

constexpr Texts kBlockedCaption{"アクセス制御OFF", "AC OFF"};
constexpr Texts kBlockedHint{"アクセス制御が無効です", "Access control is disabled"};
constexpr Texts kReadyCaption{"アクセス制御ON", "AC ON"};
constexpr Texts kReadyHint{"アクセス制御が有効です", "Access control is enabled"};
constexpr Texts kBlockedMessage{
    "アクセス制御が有効になっています\r\nアクセス日判定コピーはできません\r\n\r\n"
    "※一旦アクセス制御を無効にして判定コピーします\r\n※コピー後アクセス制御を有効に戻します",
    "Access control is enabled\r\nAccess date judgment copying is not possible.\r\n\r\n"
    "※Disable access control once and copy the judgment.\r\n※Re-enable access control after copying"};
constexpr Texts kReadyMessage{
    "アクセス制御が無効になっています\r\nアクセス日判定コピーが可能です\r\n\r\n※判定コピーが差分コピーになるか環境に依存します",
    "Access control is disabled\r\nAccess date judgment copy is possible\r\n\r\n"
    "※Whether the judgment copy becomes a differential copy \r\n  depends on the environment."};
constexpr Texts kAccessNote{" ※プログラムを強制終了したときは、ファイルアクセスのレジストリを必ず確認してください",
                            " ※When you force quit a program, be sure to check the file access registry."};
constexpr Texts kSwitchQuestion{
    "ONにしました PCの再起動後、有効になります\r\nプログラムを終了し、PCを再起動します\r\n\r\nこのまま処理を続けますか？",
    "It to ON. It will take effect after restarting the PC. \r\nExit the program and restart the PC.\r\n\r\n"
    "Do you want to continue processing?"};
constexpr Texts kUndoNotice{"元の状態に戻しました", "restored to original state"};

// True only when one write call takes the whole line and its newline; a short write counts as a
// failure, which RestartComputer turns into an I/O error dialog.
bool WriteToStandardOutput(const std::string& line) {
  std::string text = line + "\n";
  return ::write(STDOUT_FILENO, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

}  // namespace

AccessControl::AccessControl(window::TFrmTmbrl& window, window::IDialogs& dialogs, ILastAccessStore& store,
                             IRestarter& restarter, Hooks hooks)
    : w_(window), dialogs_(dialogs), store_(store), restarter_(restarter), hooks_(std::move(hooks)) {
  // Unset hooks fall back to sleeping the calling thread and to standard output.
  if (!hooks_.pause) hooks_.pause = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
  if (!hooks_.writeLine) hooks_.writeLine = WriteToStandardOutput;
  BindHandlers();
}

void AccessControl::BindHandlers() {
  QObject::connect(w_.Button5, &QPushButton::clicked, &w_, [this] { Button5Click(); });
  // Toggled runs exactly when the state changes, from a click or the program.
  QObject::connect(w_.CheckBox1, &QCheckBox::toggled, &w_, [this] { CheckBox1Click(); });
  QObject::connect(w_.CheckBox2, &QCheckBox::toggled, &w_, [this] { CheckBox2Click(); });
  QObject::connect(w_.CheckBox3, &QCheckBox::toggled, &w_, [this] { CheckBox3Click(); });
  QObject::connect(w_.N1, &QAction::triggered, &w_, [this] { N1Click(); });
}

void AccessControl::Pause(int milliseconds) { hooks_.pause(milliseconds); }

// False only when the store raised SettingError. |value| is passed by reference, so a 0 comes back
// as 0x80000000.
bool AccessControl::Write(std::uint32_t& value) {
  try {
    WriteLastAccessSetting(store_, value, &w_.NDisLAUpdWrites);
    return true;
  } catch (const SettingError& e) {
    dialogs_.ShowError(QString::fromStdString(e.what()));
    return false;
  }
}

// With |announce| false the read also becomes CrntNDisLAUpd; with it true the value is only shown
// and explained in a message. A store that is not available leaves the window unchanged, and a
// read error is shown with nothing changed.
void AccessControl::RefreshAccessControlState(bool announce) {
  ReadOutcome read = store_.Read();
  if (read.kind == ReadOutcome::kNotAvailable) return;
  if (read.kind == ReadOutcome::kError) {
    dialogs_.ShowError(QString::fromStdString(read.error));
    return;
  }
  // While this flag is set, each read also replaces the original value that FormCloseQuery
  // restores.
  if (w_.OrgNDisLAUpdChgFlg) {
    w_.OrgNDisLAUpd = read.value;
    w_.OrgNDisLAUpdKnownFlg = true;
  }
  if (!announce) w_.CrntNDisLAUpd = read.value;
  const int lang = w_.LangNum;
  QLabel* note = w_.StatusPanels[1];
  if (IsBlockedClass(read.value)) {
    if (announce) dialogs_.ShowMessage(kBlockedMessage.For(lang));
    w_.Button5->setText(kBlockedCaption.For(lang));
    if (lang != 0) w_.Button5->setToolTip(kBlockedHint.For(lang));
    // Unchecking fires the toggled handler, so CheckBox1Click also disables DateTimePicker1 and
    // clears the note.
    if (w_.CheckBox1->isChecked()) w_.CheckBox1->setChecked(false);
    w_.JvCheckBox1->setEnabled(false);
    if (w_.JvCheckBox1->isChecked()) w_.JvCheckBox1->setChecked(false);
    if (!note->text().isEmpty()) note->clear();
  } else {
    if (w_.JvCheckBox1->isChecked()) w_.JvCheckBox1->setChecked(false);
    if (announce) dialogs_.ShowMessage(kReadyMessage.For(lang));
    w_.Button5->setText(kReadyCaption.For(lang));
    if (lang != 0) w_.Button5->setToolTip(kReadyHint.For(lang));
    w_.JvCheckBox1->setEnabled(true);
    if (w_.JvCheckBox1->isChecked()) w_.JvCheckBox1->setChecked(false);
    if (!w_.DateTimePicker1->isEnabled()) w_.DateTimePicker1->setEnabled(true);
    // The font and note are set only when the panel is empty, so repeated refreshes do not reapply
    // them.
    if (note->text().isEmpty()) {
      w_.ApplyStatusFont();
      note->setText(kAccessNote.For(lang));
    }
  }
}

void AccessControl::CheckBox1Click() {
  if (w_.CheckBox1->isChecked()) {
    RefreshAccessControlState(true);
    return;
  }
  w_.DateTimePicker1->setEnabled(false);
  if (!w_.StatusPanels[1]->text().isEmpty()) w_.StatusPanels[1]->clear();
}

void AccessControl::CheckBox2Click() { w_.DateTimePicker2->setEnabled(w_.CheckBox2->isChecked()); }

void AccessControl::CheckBox3Click() { w_.DateTimePicker3->setEnabled(w_.CheckBox3->isChecked()); }

// kFailed after a store error, with nothing asked; otherwise the user's answer after a 500 ms
// wait.
AccessControl::Answer AccessControl::SwitchTo(std::uint32_t value) {
  if (!Write(value)) return Answer::kFailed;
  Pause(500);
  return dialogs_.Confirm(kSwitchQuestion.For(w_.LangNum)) ? Answer::kYes : Answer::kNo;
}

// Writes back CrntNDisLAUpd, the value taken by a refresh without announce.
bool AccessControl::UndoSwitch() {
  if (!Write(w_.CrntNDisLAUpd)) return false;  // the field itself: a 0 becomes 0x80000000
  Pause(500);
  dialogs_.ShowMessage(kUndoNotice.For(w_.LangNum));
  return true;
}

// The blocked caption switches towards 0x80000001, which IsBlockedClass does not count as blocked;
// any other text switches towards 0x80000000. Yes closes the window with PCShutDownFlg set, No
// writes the current value back and restores the previous look, and a failed write returns at
// once.
void AccessControl::Button5Click() {
  const int lang = w_.LangNum;
  auto setLook = [&](const Texts& caption, const Texts& hint) {
    w_.Button5->setText(caption.For(lang));
    w_.Button5->setToolTip(hint.For(lang));
  };
  if (w_.Button5->text() == kBlockedCaption.For(lang)) {
    // Towards the ready class.
    w_.Button5->setToolTip(kBlockedHint.For(lang));
    w_.JvCheckBox1->setEnabled(true);
    switch (SwitchTo(0x80000001u)) {
      case Answer::kFailed:
        return;
      case Answer::kYes:
        setLook(kReadyCaption, kReadyHint);
        w_.PCShutDownFlg = true;
        w_.close();
        return;
      case Answer::kNo:
        // If the undo write fails, its error has been shown and the caption stays as it was.
        if (!UndoSwitch()) return;
        setLook(kBlockedCaption, kBlockedHint);
        if (w_.JvCheckBox1->isEnabled()) {
          if (w_.JvCheckBox1->isChecked()) w_.JvCheckBox1->setChecked(false);
          w_.JvCheckBox1->setEnabled(false);
        }
        return;
    }
  }
  // Towards the blocked class.
  w_.JvCheckBox1->setEnabled(false);
  if (w_.JvCheckBox1->isChecked()) w_.JvCheckBox1->setChecked(false);
  switch (SwitchTo(0x80000000u)) {
    case Answer::kFailed:
      return;
    case Answer::kYes:
      if (w_.CheckBox1->isChecked()) w_.CheckBox1->setChecked(false);
      setLook(kBlockedCaption, kBlockedHint);
      w_.PCShutDownFlg = true;
      w_.close();
      return;
    case Answer::kNo:
      if (UndoSwitch()) setLook(kReadyCaption, kReadyHint);
      return;
  }
}

// Does nothing until orgSet_ is set. A hidden dialog is centred on the main window's frame: with
// the frame centre at (500, 400) and a 200×100 dialog, it moves to (400, 350). Any exception is
// swallowed.
void AccessControl::N1Click() {
  if (!orgSet_) return;
  try {
    if (!orgSet_->isVisible()) {
      QRect frame = w_.frameGeometry();
      orgSet_->move(frame.center() - QPoint(orgSet_->width() / 2, orgSet_->height() / 2));
      orgSet_->show();
    }
    orgSet_->raise();
    orgSet_->activateWindow();
  } catch (...) {
  }
}

// Writes a local copy, so a 0 turned into 0x80000000 leaves OrgNDisLAUpd unchanged. The answer is
// true in every case.
bool AccessControl::FormCloseQuery() {
  if (w_.OrgNDisLAUpd != w_.CrntNDisLAUpd) {
    std::uint32_t value = w_.OrgNDisLAUpd;
    // A store that cannot be written (a folder in the value's place, a full
    // file system) is shown like a failed settings write, and the window
    // still closes: it must never become impossible to close.
    if (!Write(value)) return true;
    w_.PCShutDownFlg = true;
    Pause(500);
  }
  return true;
}

// A requested restart gives no lines. Otherwise each line goes to the line hook in order; the
// first that cannot be written is shown as "I/O error 105" and ends the loop. If all are written,
// they are shown together, e.g. kNotPermitted shows two lines.
void AccessControl::RestartComputer() {
  const std::vector<std::string> lines = FailureLines(restarter_.Reboot());
  if (lines.empty()) return;
  QString shown;
  for (const std::string& line : lines) {
    if (!hooks_.writeLine(line)) {
      dialogs_.ShowError(QStringLiteral("I/O error 105: %1").arg(QString::fromStdString(line)));
      return;
    }
    shown += QString::fromStdString(line) + QLatin1Char('\n');
  }
  // The tool still exits; the user sees why the computer does not restart.
  dialogs_.ShowError(shown.trimmed());
}

}  // namespace tamberlo::lastaccess
