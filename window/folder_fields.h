// The two folder fields: existence check while the user types, history
// lists (most recent first, no duplicates, at most PathLstMax entries) and
// their commit handlers.
#pragma once

#include <QComboBox>
#include <QObject>
#include <functional>

namespace tamberlo::window {

class TFrmTmbrl;

// History limit of each field, and the entry last picked from each list.
extern int PathLstMax;
extern int SrcLstIdx;
extern int DstLstIdx;

// An editable combo box that tells when its drop-down list opens and
// closes.
class HistoryComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> onDropDown;  // before the list opens
  std::function<void()> onCloseUp;
  void showPopup() override;
  void hidePopup() override;
};

// Removes the first entry among 1 .. count-1 that equals entry 0 exactly.
void RemoveHistoryDuplicate(int count, QComboBox* field);
// Puts |text| at the top of |field|'s list; steps 1 to 3 of the rule (the
// caller sets the text, step 4).
void AddToHistoryList(QComboBox* field, const QString& text);
// Deletes entry |index| (nothing when outside the list); the text stays.
void DeleteHistoryEntry(QComboBox* field, int index);

// Binds the handlers of both fields to the window's controls.
class FolderFields : public QObject {
 public:
  explicit FolderFields(TFrmTmbrl& window);
  ~FolderFields() override;

  void ComboBox1Change() { Change(true); }
  void ComboBox2Change() { Change(false); }
  void ComboBox1CloseUp() { CloseUp(true); }
  void ComboBox2CloseUp() { CloseUp(false); }
  void ComboBox1DblClick() { DblClick(true); }
  void ComboBox2DblClick() { DblClick(false); }
  void ComboBox1Exit() { Exit(true); }
  void ComboBox2Exit() { Exit(false); }
  // True when the key was Enter (it is swallowed).
  bool ComboBox1KeyPress(int key) { return KeyPress(true, key); }
  bool ComboBox2KeyPress(int key) { return KeyPress(false, key); }
  void AddToHistory(bool source);
  // When the field names a folder (or is empty): its notice goes, and Tree
  // Copy comes back if the other field names a folder too. No notice is
  // ever shown from here (browsing runs no existence check).
  void TreeCopyBack(bool source);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QComboBox* Field(bool source) const;
  void Change(bool source);
  void CloseUp(bool source);
  void DblClick(bool source);
  void Exit(bool source);
  bool KeyPress(bool source, int key);

  TFrmTmbrl& w_;
  // Each field's text when its existence check last could have run: the
  // combo box activates an entry also when its text does not change (the
  // list opened and closed, the field left with an entry's text), and
  // only a change runs the check.
  QString seen_[2];
};

}  // namespace tamberlo::window
