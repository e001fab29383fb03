/*
 * Applies the folder fields' rules through an IFolderFieldView. Change and TreeCopyBack keep the
 * no-folder notice and the Tree Copy button in step with whether both fields name a folder or are
 * empty. Enter, Exit and AddToHistory keep each field's drop-down history under the list rules of
 * app/history. History edits are first computed on a copy of the view's list, then replayed on the
 * view at the indices reported. CloseUp records the picked entry, which an emptied field's Enter
 * deletes.
 */
#include "app/folder_fields.h"

#include "app/history.h"
#include "app/texts.h"
#include "platform/fs.h"

namespace tamberlo::app {

// Shared by every FolderFieldRules instance; CloseUp sets the two indices and an emptied field's
// Enter deletes the entry they point at.
int PathLstMax = kPathLstMax;
int SrcLstIdx = 0;
int DstLstIdx = 0;

const char* NoFolderNotice(bool source) { return source ? texts::kNoSourceNotice : texts::kNoDestinationNotice; }

bool NamesFolderOrEmpty(const std::string& text) { return text.empty() || platform::IsExistingFolder(text); }

void FolderFieldRules::Change(bool source) {
  // An empty field passes, so clearing a field removes its notice instead of showing one.
  if (NamesFolderOrEmpty(view_.FieldText(source))) {
    TreeCopyBack(source);
    return;
  }
  view_.SetNotice(NoFolderNotice(source));
  view_.EnableTreeCopy(false);
}

void FolderFieldRules::TreeCopyBack(bool source) {
  if (!NamesFolderOrEmpty(view_.FieldText(source))) return;
  // Only this field's own notice is cleared; any other notice stays.
  if (view_.Notice() == NoFolderNotice(source)) view_.SetNotice(std::string());
  // Both fields must pass, and the Running check keeps Tree Copy disabled during a run.
  if (!view_.Running() && NamesFolderOrEmpty(view_.FieldText(!source))) view_.EnableTreeCopy(true);
}

void FolderFieldRules::CloseUp(bool source) {
  const int index = view_.FieldIndex(source);
  // A negative index (no entry) keeps the earlier pick.
  if (index >= 0) (source ? SrcLstIdx : DstLstIdx) = index;
}

void FolderFieldRules::Enter(bool source) {
  if (view_.FieldText(source).empty()) {
    // DeleteEntry ignores an index beyond the current list, so an index past the list's end
    // deletes nothing.
    DeleteEntry(source, source ? SrcLstIdx : DstLstIdx);
    return;
  }
  AddToHistory(source);
}

void FolderFieldRules::Exit(bool source) {
  if (view_.FieldText(source).empty()) return;
  AddToHistory(source);
}

void FolderFieldRules::AddToHistory(bool source) {
  AddToHistoryList(source, view_.FieldText(source));
  // Entry 0 is the text just inserted, so the field ends up showing the stored entry.
  view_.SetFieldText(source, view_.FieldList(source).front());
}

void FolderFieldRules::AddToHistoryList(bool source, const std::string& text) {
  std::vector<std::string> list = view_.FieldList(source);
  // The rules run on a copy only to learn which indices go; the copy is then dropped.
  const HistoryChange change = app::AddToHistory(list, text, PathLstMax);
  // Removals are replayed in the order they were made, because each index counts after the
  // insertion. Example: the list holds A, B with limit 2, and the text is B. The copy becomes B,
  // A, B and index 2 goes, leaving no overflow. The view gets the same steps.
  view_.InsertEntry(source, 0, text);
  if (change.duplicateRemoved >= 0) DeleteEntry(source, change.duplicateRemoved);
  if (change.overflowRemoved >= 0) DeleteEntry(source, change.overflowRemoved);
}

void FolderFieldRules::DeleteEntry(bool source, int index) {
  if (index < 0 || index >= static_cast<int>(view_.FieldList(source).size())) return;
  view_.RemoveEntry(source, index);
}

}  // namespace tamberlo::app
