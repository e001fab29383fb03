#include "window/access_switch.h"

#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>

#include "app/start_close.h"
#include "app/texts.h"
#include "window/Org_SWSet.h"
#include "window/captions.h"
#include "window/Tmbrl.h"
#include "window/dialogs.h"

namespace tamberlo::window {
namespace {

namespace texts = app::texts;

bool WriteToStandardOutput(const std::string& line) {
  std::string text = line + "\n";
  return ::write(STDOUT_FILENO, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

}  // namespace

AccessControl::AccessControl(TFrmTmbrl& window, IDialogs& dialogs, lastaccess::IRestarter& restarter,
                             Hooks hooks)
    : w_(window), dialogs_(dialogs), restarter_(restarter), hooks_(std::move(hooks)) {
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

void AccessControl::RefreshAccessControlState(bool announce) {
  const app::AccessClass found = w_.LastAccess.Refresh(announce);
  if (found == app::AccessClass::kNotAvailable || found == app::AccessClass::kError) return;
  const int lang = w_.LangNum;
  QLabel* note = w_.StatusPanels[1];
  if (found == app::AccessClass::kBlocked) {
    if (announce) dialogs_.ShowMessage(Tr(texts::kBlockedMessage, lang));
    w_.Button5->setText(Tr(texts::kBlockedCaption, lang));
    if (lang != 0) w_.Button5->setToolTip(Tr(texts::kBlockedHint, lang));
    if (w_.CheckBox1->isChecked()) w_.CheckBox1->setChecked(false);
    w_.JvCheckBox1->setEnabled(false);
    if (w_.JvCheckBox1->isChecked()) w_.JvCheckBox1->setChecked(false);
    if (!note->text().isEmpty()) note->clear();
  } else {
    if (w_.JvCheckBox1->isChecked()) w_.JvCheckBox1->setChecked(false);
    if (announce) dialogs_.ShowMessage(Tr(texts::kReadyMessage, lang));
    w_.Button5->setText(Tr(texts::kReadyCaption, lang));
    if (lang != 0) w_.Button5->setToolTip(Tr(texts::kReadyHint, lang));
    w_.JvCheckBox1->setEnabled(true);
    if (w_.JvCheckBox1->isChecked()) w_.JvCheckBox1->setChecked(false);
    if (!w_.DateTimePicker1->isEnabled()) w_.DateTimePicker1->setEnabled(true);
    if (note->text().isEmpty()) {
      w_.ApplyStatusFont();
      note->setText(Tr(texts::kAccessNote, lang));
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

void AccessControl::Button5Click() {
  const int lang = w_.LangNum;
  auto setLook = [&](const app::Text& caption, const app::Text& hint) {
    w_.Button5->setText(Tr(caption, lang));
    w_.Button5->setToolTip(Tr(hint, lang));
  };
  if (w_.Button5->text() == Tr(texts::kBlockedCaption, lang)) {
    // Towards the ready class.
    w_.Button5->setToolTip(Tr(texts::kBlockedHint, lang));
    w_.JvCheckBox1->setEnabled(true);
    switch (w_.LastAccess.Switch(0x80000001u, lang)) {
      case app::SwitchAnswer::kFailed:
      case app::SwitchAnswer::kUndoFailed:
        return;
      case app::SwitchAnswer::kYes:
        setLook(texts::kReadyCaption, texts::kReadyHint);
        w_.close();
        return;
      case app::SwitchAnswer::kNo:
        setLook(texts::kBlockedCaption, texts::kBlockedHint);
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
  switch (w_.LastAccess.Switch(0x80000000u, lang)) {
    case app::SwitchAnswer::kFailed:
    case app::SwitchAnswer::kUndoFailed:
      return;
    case app::SwitchAnswer::kYes:
      if (w_.CheckBox1->isChecked()) w_.CheckBox1->setChecked(false);
      setLook(texts::kBlockedCaption, texts::kBlockedHint);
      w_.close();
      return;
    case app::SwitchAnswer::kNo:
      setLook(texts::kReadyCaption, texts::kReadyHint);
      return;
  }
}

void AccessControl::N1Click() {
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
