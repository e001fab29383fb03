// The two folder fields' rules: the existence check when the user changes
// a field, the history list at Enter, double-click and leaving the field,
// the entry picked from the drop-down list, and Tree Copy coming back. A
// front end binds its events to FolderFieldRules and implements
// IFolderFieldView on its two fields.
#pragma once

#include <string>
#include <vector>

namespace tamberlo::app {

// History limit of each field, and the entry last picked from each list
// (what an emptied field deletes on Enter or double-click).
extern int PathLstMax;
extern int SrcLstIdx;
extern int DstLstIdx;

// The fields as the rules see them; |source| picks the source field (true)
// or the destination field. Texts are UTF-8. Nothing the rules set runs a
// rule again (a front end sets them without its change events).
class IFolderFieldView {
 public:
  virtual ~IFolderFieldView() = default;
  virtual std::string FieldText(bool source) const = 0;
  // The history list, entry 0 first.
  virtual std::vector<std::string> FieldList(bool source) const = 0;
  // The list entry the field stands on (-1: none).
  virtual int FieldIndex(bool source) const = 0;
  virtual void SetFieldText(bool source, const std::string& text) = 0;
  // Puts |text| into the list before entry |index|; the field's text stays.
  virtual void InsertEntry(bool source, int index, const std::string& text) = 0;
  // Removes entry |index| (within the list); the field's text stays.
  virtual void RemoveEntry(bool source, int index) = 0;
  // The window's notice (the status bar's second panel); empty: none.
  virtual std::string Notice() const = 0;
  virtual void SetNotice(const std::string& text) = 0;
  virtual void EnableTreeCopy(bool enabled) = 0;
  // A run is under way: Tree Copy stays disabled.
  virtual bool Running() const = 0;
};

// The notice of a field that names no folder.
const char* NoFolderNotice(bool source);

// True when |text| is empty or names an existing folder.
bool NamesFolderOrEmpty(const std::string& text);

class FolderFieldRules {
 public:
  explicit FolderFieldRules(IFolderFieldView& view) : view_(view) {}

  // The user changed the field's text (typing, pasting, an entry picked):
  // a field naming no folder shows its notice and disables Tree Copy;
  // otherwise Tree Copy comes back (TreeCopyBack).
  void Change(bool source);
  // When the field names a folder (or is empty): its notice goes, and Tree
  // Copy comes back if the other field names a folder too and no run is
  // under way. Nothing is ever shown from here (browsing runs no check).
  void TreeCopyBack(bool source);
  // The drop-down list closed: the entry it stands on is the one picked.
  void CloseUp(bool source);
  // Enter: an empty field deletes the entry last picked from its list,
  // any other text goes to the top of the history.
  void Enter(bool source);
  // A double-click does what Enter does.
  void DblClick(bool source) { Enter(source); }
  // Leaving the field: a text goes to the top of the history; an empty
  // field changes nothing.
  void Exit(bool source);
  // The field's text goes to the top of its history (duplicate and
  // overflow removed) and the field shows entry 0.
  void AddToHistory(bool source);

 private:
  // Steps 1 to 3 of the history rule, on the view's list.
  void AddToHistoryList(bool source, const std::string& text);
  void DeleteEntry(bool source, int index);

  IFolderFieldView& view_;
};

}  // namespace tamberlo::app
