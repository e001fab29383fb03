// The two folder fields' widgets: their events go to app::FolderFieldRules
// (existence check, histories, the picked entry, Tree Copy back), which
// reads and changes the combo boxes through IFolderFieldView.
#pragma once

#include <QComboBox>
#include <QObject>
#include <functional>

#include "app/folder_fields.h"

namespace tamberlo::window {

class TFrmTmbrl;

// History limit of each field, and the entry last picked from each list.
using app::DstLstIdx;
using app::PathLstMax;
using app::SrcLstIdx;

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

// Binds the handlers of both fields to the window's controls.
class FolderFields : public QObject, private app::IFolderFieldView {
 public:
  explicit FolderFields(TFrmTmbrl& window);
  ~FolderFields() override;

  void ComboBox1Change() { Change(true); }
  void ComboBox2Change() { Change(false); }
  void ComboBox1CloseUp() { rules_.CloseUp(true); }
  void ComboBox2CloseUp() { rules_.CloseUp(false); }
  void ComboBox1DblClick() { rules_.DblClick(true); }
  void ComboBox2DblClick() { rules_.DblClick(false); }
  void ComboBox1Exit() { rules_.Exit(true); }
  void ComboBox2Exit() { rules_.Exit(false); }
  // True when the key was Enter (it is swallowed).
  bool ComboBox1KeyPress(int key) { return KeyPress(true, key); }
  bool ComboBox2KeyPress(int key) { return KeyPress(false, key); }
  void AddToHistory(bool source) { rules_.AddToHistory(source); }
  // After browsing (app::FolderFieldRules::TreeCopyBack).
  void TreeCopyBack(bool source) { rules_.TreeCopyBack(source); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QComboBox* Field(bool source) const;
  void Change(bool source);
  bool KeyPress(bool source, int key);

  // app::IFolderFieldView on the combo boxes and the window.
  std::string FieldText(bool source) const override;
  std::vector<std::string> FieldList(bool source) const override;
  int FieldIndex(bool source) const override;
  void SetFieldText(bool source, const std::string& text) override;
  void InsertEntry(bool source, int index, const std::string& text) override;
  void RemoveEntry(bool source, int index) override;
  std::string Notice() const override;
  void SetNotice(const std::string& text) override;
  void EnableTreeCopy(bool enabled) override;
  bool Running() const override;

  TFrmTmbrl& w_;
  app::FolderFieldRules rules_{*this};
  // Each field's text when its existence check last could have run: the
  // combo box activates an entry also when its text does not change (the
  // list opened and closed, the field left with an entry's text), and
  // only a change runs the check.
  QString seen_[2];
};

}  // namespace tamberlo::window
