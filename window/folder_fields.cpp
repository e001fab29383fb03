#include "window/folder_fields.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "window/Tmbrl.h"

namespace tamberlo::window {

void HistoryComboBox::showPopup() {
  if (onDropDown) onDropDown();
  QComboBox::showPopup();
}

void HistoryComboBox::hidePopup() {
  QComboBox::hidePopup();
  if (onCloseUp) onCloseUp();
}

FolderFields::FolderFields(TFrmTmbrl& window) : QObject(&window), w_(window) {
  for (bool source : {true, false}) {
    QComboBox* field = Field(source);
    // textEdited fires for the user's typing and pasting only, never when
    // the program sets the text. Queued, so that type-ahead has completed
    // the text when the check reads it.
    connect(field->lineEdit(), &QLineEdit::textEdited, this, [this, source] { Change(source); },
            Qt::QueuedConnection);
    // An entry picked from the list changes the text; the same entry picked
    // again, or one activated by leaving the field with its text, does not.
    connect(field, &QComboBox::activated, this, [this, source] {
      QString& seen = seen_[source ? 0 : 1];
      if (Field(source)->currentText() == seen) return;
      seen = Field(source)->currentText();
      QMetaObject::invokeMethod(this, [this, source] { Change(source); }, Qt::QueuedConnection);
    });
    // Qt hides the list before it sets the picked index, so the close-up
    // sees the previous one; the pick itself is taken when it is set.
    connect(field, &QComboBox::activated, this, [this, source] { rules_.CloseUp(source); });
    if (auto* history = dynamic_cast<HistoryComboBox*>(field)) {
      history->onCloseUp = [this, source] { rules_.CloseUp(source); };
      history->onDropDown = [this, source] { seen_[source ? 0 : 1] = Field(source)->currentText(); };
    }
    // The field forwards its keys and focus changes to its text part
    // directly, so both are watched.
    field->installEventFilter(this);
    field->lineEdit()->installEventFilter(this);
  }
}

FolderFields::~FolderFields() {
  for (bool source : {true, false}) {
    if (auto* history = dynamic_cast<HistoryComboBox*>(Field(source))) {
      history->onCloseUp = nullptr;
      history->onDropDown = nullptr;
    }
  }
}

QComboBox* FolderFields::Field(bool source) const { return source ? w_.ComboBox1 : w_.ComboBox2; }

bool FolderFields::eventFilter(QObject* watched, QEvent* event) {
  for (bool source : {true, false}) {
    if (watched != Field(source) && watched != Field(source)->lineEdit()) continue;
    switch (event->type()) {
      case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) return KeyPress(source, 13);
        break;
      }
      case QEvent::FocusIn:
        // The program may have set the text since: what the user finds on
        // entering the field is no change of theirs.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
          seen_[source ? 0 : 1] = Field(source)->currentText();
        }
        break;
      case QEvent::MouseButtonDblClick:
        rules_.DblClick(source);
        break;
      case QEvent::FocusOut:
        // Opening the field's own list is no leaving of the field.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) rules_.Exit(source);
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

void FolderFields::Change(bool source) {
  seen_[source ? 0 : 1] = Field(source)->currentText();
  rules_.Change(source);
}

bool FolderFields::KeyPress(bool source, int key) {
  if (key != 13) return false;
  rules_.Enter(source);
  return true;
}

// The rules work on the list's strings; the drop-down list makes the same
// changes, quietly, so its selection and text behave as the platform's do.
std::string FolderFields::FieldText(bool source) const { return Field(source)->currentText().toStdString(); }

std::vector<std::string> FolderFields::FieldList(bool source) const {
  const QComboBox* field = Field(source);
  std::vector<std::string> list;
  list.reserve(static_cast<std::size_t>(field->count()));
  for (int i = 0; i < field->count(); ++i) list.push_back(field->itemText(i).toStdString());
  return list;
}

int FolderFields::FieldIndex(bool source) const { return Field(source)->currentIndex(); }

void FolderFields::SetFieldText(bool source, const std::string& text) {
  const QSignalBlocker quiet(Field(source));
  Field(source)->setEditText(QString::fromStdString(text));
}

void FolderFields::InsertEntry(bool source, int index, const std::string& text) {
  const QSignalBlocker quiet(Field(source));
  Field(source)->insertItem(index, QString::fromStdString(text));
}

void FolderFields::RemoveEntry(bool source, int index) {
  QComboBox* field = Field(source);
  const QSignalBlocker quiet(field);
  const QString text = field->currentText();
  field->removeItem(index);
  field->setEditText(text);
}

std::string FolderFields::Notice() const { return w_.StatusPanels[1]->text().toStdString(); }

void FolderFields::SetNotice(const std::string& text) {
  if (text.empty()) {
    w_.StatusPanels[1]->clear();
  } else {
    w_.StatusPanels[1]->setText(QString::fromStdString(text));
  }
}

void FolderFields::EnableTreeCopy(bool enabled) { w_.Button1->setEnabled(enabled); }

bool FolderFields::Running() const { return w_.Running(); }

}  // namespace tamberlo::window
