#include "window/folder_fields.h"

#include <QEvent>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/history.h"
#include "app/texts.h"
#include "platform/fs.h"
#include "window/Tmbrl.h"

namespace tamberlo::window {

int PathLstMax = app::kPathLstMax;
int SrcLstIdx = 0;
int DstLstIdx = 0;

namespace {

const char* NoticeFor(bool source) {
  return source ? app::texts::kNoSourceNotice : app::texts::kNoDestinationNotice;
}

bool NamesFolderOrEmpty(const QString& text) {
  return text.isEmpty() || platform::IsExistingFolder(QFile::encodeName(text).toStdString());
}

}  // namespace

void HistoryComboBox::showPopup() {
  if (onDropDown) onDropDown();
  QComboBox::showPopup();
}

void HistoryComboBox::hidePopup() {
  QComboBox::hidePopup();
  if (onCloseUp) onCloseUp();
}

namespace {

std::vector<std::string> Entries(const QComboBox* field) {
  std::vector<std::string> list;
  list.reserve(static_cast<std::size_t>(field->count()));
  for (int i = 0; i < field->count(); ++i) list.push_back(field->itemText(i).toStdString());
  return list;
}

}  // namespace

// The rules work on the list's strings; the drop-down list makes the same
// changes, so its selection and text behave as the platform's do.
void RemoveHistoryDuplicate(int count, QComboBox* field) {
  std::vector<std::string> list = Entries(field);
  const int removed = app::RemoveHistoryDuplicate(count, list);
  if (removed >= 0) DeleteHistoryEntry(field, removed);
}

void AddToHistoryList(QComboBox* field, const QString& text) {
  std::vector<std::string> list = Entries(field);
  const app::HistoryChange change = app::AddToHistory(list, text.toStdString(), PathLstMax);
  const QSignalBlocker quiet(field);
  field->insertItem(0, text);
  if (change.duplicateRemoved >= 0) DeleteHistoryEntry(field, change.duplicateRemoved);
  if (change.overflowRemoved >= 0) DeleteHistoryEntry(field, change.overflowRemoved);
}

void DeleteHistoryEntry(QComboBox* field, int index) {
  if (index < 0 || index >= field->count()) return;
  const QSignalBlocker quiet(field);
  const QString text = field->currentText();
  field->removeItem(index);
  field->setEditText(text);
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
    connect(field, &QComboBox::activated, this, [this, source] { CloseUp(source); });
    if (auto* history = dynamic_cast<HistoryComboBox*>(field)) {
      history->onCloseUp = [this, source] { CloseUp(source); };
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
        DblClick(source);
        break;
      case QEvent::FocusOut:
        // Opening the field's own list is no leaving of the field.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) Exit(source);
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

void FolderFields::Change(bool source) {
  seen_[source ? 0 : 1] = Field(source)->currentText();
  if (NamesFolderOrEmpty(Field(source)->currentText())) {
    TreeCopyBack(source);
    return;
  }
  w_.StatusPanels[1]->setText(QString::fromUtf8(NoticeFor(source)));
  w_.Button1->setEnabled(false);
}

void FolderFields::TreeCopyBack(bool source) {
  // Tree Copy comes back as soon as both fields name folders (or are
  // empty); the field's own notice goes with it.
  if (!NamesFolderOrEmpty(Field(source)->currentText())) return;
  QLabel* panel = w_.StatusPanels[1];
  if (panel->text() == QString::fromUtf8(NoticeFor(source))) panel->clear();
  if (!w_.Running() && NamesFolderOrEmpty(Field(!source)->currentText())) w_.Button1->setEnabled(true);
}

void FolderFields::CloseUp(bool source) {
  int index = Field(source)->currentIndex();
  if (index >= 0) (source ? SrcLstIdx : DstLstIdx) = index;
}

void FolderFields::AddToHistory(bool source) {
  QComboBox* field = Field(source);
  const QString text = field->currentText();
  AddToHistoryList(field, text);
  const QSignalBlocker quiet(field);
  field->setEditText(field->itemText(0));
}

void FolderFields::DblClick(bool source) {
  QComboBox* field = Field(source);
  if (field->currentText().isEmpty()) {
    DeleteHistoryEntry(field, source ? SrcLstIdx : DstLstIdx);
    return;
  }
  AddToHistory(source);
}

void FolderFields::Exit(bool source) {
  if (Field(source)->currentText().isEmpty()) return;
  AddToHistory(source);
}

bool FolderFields::KeyPress(bool source, int key) {
  if (key != 13) return false;
  QComboBox* field = Field(source);
  if (field->currentText().isEmpty()) {
    DeleteHistoryEntry(field, source ? SrcLstIdx : DstLstIdx);
    return true;
  }
  AddToHistory(source);
  return true;
}

}  // namespace tamberlo::window
