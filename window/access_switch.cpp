/*
 * AccessControl ties the window's access-date controls (Button5, CheckBox1 to CheckBox3 and the N1
 * menu item) to the last-access state the window holds. Each handler asks the app layer for a set
 * of looks from the current state and language. ApplyLooks then writes only the parts that are set
 * into the controls, the dialogs and the second status panel. Button5 takes its direction from its
 * own caption, so that caption has to stay in step with the state. The constructor binds the
 * handlers, so the window's controls must already exist.
 */
#include "window/access_switch.h"

#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>

#include "app/start_close.h"
#include "app/switch_looks.h"
#include "app/texts.h"
#include "window/Org_SWSet.h"
#include "window/captions.h"
#include "window/Tmbrl.h"
#include "window/dialogs.h"

namespace tamberlo::window {
namespace {

namespace texts = app::texts;

// The line and its newline go out in a single write; the result is true only when every byte was
// written, so a partial write counts as a failure.
bool WriteToStandardOutput(const std::string& line) {
  std::string text = line + "\n";
  return ::write(STDOUT_FILENO, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

}  // namespace

AccessControl::AccessControl(TFrmTmbrl& window, IDialogs& dialogs, lastaccess::IRestarter& restarter,
                             Hooks hooks)
    : w_(window), dialogs_(dialogs), restarter_(restarter), hooks_(std::move(hooks)) {
  // A pause hook replaces the state's own only when one is given; a missing writeLine falls back
  // to standard output.
  if (hooks_.pause) w_.LastAccess.pause = hooks_.pause;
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

void AccessControl::ApplyLooks(const app::SwitchLooks& looks) {
  // Each change is made only when its optional part is set; a box is unticked only when it is
  // ticked, so no toggled signal fires without a real change.
  if (looks.capacityUnticked && w_.JvCheckBox1->isChecked()) w_.JvCheckBox1->setChecked(false);
  if (looks.message) dialogs_.ShowMessage(QString::fromStdString(*looks.message));
  if (looks.caption) w_.Button5->setText(QString::fromStdString(*looks.caption));
  if (looks.hint) w_.Button5->setToolTip(QString::fromStdString(*looks.hint));
  // Unticking CheckBox1 emits toggled, so CheckBox1Click runs from inside ApplyLooks.
  if (looks.accessDateUnticked && w_.CheckBox1->isChecked()) w_.CheckBox1->setChecked(false);
  if (looks.capacityEnabled) {
    // A box about to be disabled is unticked first, so it is never left both disabled and ticked.
    if (!*looks.capacityEnabled && w_.JvCheckBox1->isChecked()) w_.JvCheckBox1->setChecked(false);
    w_.JvCheckBox1->setEnabled(*looks.capacityEnabled);
  }
  if (looks.accessDateEnabled) w_.DateTimePicker1->setEnabled(*looks.accessDateEnabled);
  ApplyNote(looks.note);
  if (looks.closeWindow) w_.close();
}

void AccessControl::ApplyNote(app::NoteChange change) {
  QLabel* note = w_.StatusPanels[1];
  // The note is cleared only when it has text and set only when it is empty, so text already shown
  // is never overwritten; the status font is applied before the text is set.
  if (change == app::NoteChange::kClear && !note->text().isEmpty()) note->clear();
  if (change == app::NoteChange::kAccessNote && note->text().isEmpty()) {
    w_.ApplyStatusFont();
    note->setText(Tr(texts::kAccessNote, w_.LangNum));
  }
}

void AccessControl::RefreshAccessControlState(bool announce) {
  const app::AccessClass found = w_.LastAccess.Refresh(announce);
  if (auto looks = app::RefreshLooks(found, announce, w_.LangNum)) ApplyLooks(*looks);
}

void AccessControl::DateBoxClick(int kind) {
  QCheckBox* boxes[] = {w_.CheckBox1, w_.CheckBox2, w_.CheckBox3};
  QDateEdit* pickers[] = {w_.DateTimePicker1, w_.DateTimePicker2, w_.DateTimePicker3};
  // |kind| indexes both arrays, so only 0 to 2 are valid. A look that asks for a refresh runs the
  // full announced refresh instead of the picker and note changes.
  const app::DateBoxLook look = app::DateBoxLooks(kind, boxes[kind]->isChecked());
  if (look.refresh) {
    RefreshAccessControlState(true);
    return;
  }
  if (look.pickerEnabled) pickers[kind]->setEnabled(*look.pickerEnabled);
  ApplyNote(look.note);
}

void AccessControl::Button5Click() {
  const int lang = w_.LangNum;
  // The start looks are shown before the switch runs; the end looks are applied only when
  // SwitchEndLooks returns some.
  const bool towardsReady = app::SwitchTowardsReady(w_.Button5->text().toStdString(), lang);
  ApplyLooks(app::SwitchStartLooks(towardsReady, lang));
  const app::SwitchAnswer answer = w_.LastAccess.Switch(app::SwitchValue(towardsReady), lang);
  if (auto looks = app::SwitchEndLooks(towardsReady, answer, lang)) ApplyLooks(*looks);
}

void AccessControl::N1Click() {
  // Until orgSet_ is set this does nothing. A dialog not yet shown is centred on the window's
  // frame; one already visible keeps its place and is only raised and activated.
  if (!orgSet_) return;
  if (!orgSet_->isVisible()) {
    QRect frame = w_.frameGeometry();
    orgSet_->move(frame.center() - QPoint(orgSet_->width() / 2, orgSet_->height() / 2));
    orgSet_->show();
  }
  orgSet_->raise();
  orgSet_->activateWindow();
}

bool AccessControl::FormCloseQuery() {
  // A failed write is shown and the window still closes: it must never
  // become impossible to close.
  w_.LastAccess.CloseQuery();
  return true;
}

void AccessControl::RestartComputer() { app::RestartComputer(restarter_, hooks_.writeLine, dialogs_); }

}  // namespace tamberlo::window
