// The two folder fields' combo boxes on Windows: their events (the text
// changed, an entry picked, the list closed, Enter, a double click,
// leaving the field, a folder browsed) go to app::FolderFieldRules, which
// reads and changes the combo boxes through IFolderFieldView.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "app/folder_fields.h"

namespace tamberlo::winwindow {

class TFrmTmbrl;

class FolderFields : private app::IFolderFieldView {
 public:
  explicit FolderFields(TFrmTmbrl& window);
  ~FolderFields() override;
  FolderFields(const FolderFields&) = delete;
  FolderFields& operator=(const FolderFields&) = delete;

  // A WM_COMMAND notification from a combo box; false when |combo| is
  // neither field.
  bool OnCommand(HWND combo, int code);
  // The message the window posts to itself after an entry was picked
  // (the combo box sets its text after it has told of the pick).
  static constexpr UINT kPickedMessage = WM_APP + 24;
  void OnPicked(bool source);
  // A folder chosen by browsing was set into the field.
  void Browsed(bool source) { rules_.TreeCopyBack(source); }

  // Sets a field's text as the program does: no rule runs.
  void SetText(bool source, const std::string& text) { SetFieldText(source, text); }
  std::vector<std::string> Items(bool source) const { return FieldList(source); }
  // Fills a field's list (the start-up's histories); its text stays.
  void SetItems(bool source, const std::vector<std::string>& items, int currentIndex);

 private:
  static LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data);
  HWND Field(bool source) const;
  void Change(bool source);
  void Complete(bool source);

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
  HWND edits_[2] = {};
  // The program is changing a field: its notifications are no user's.
  int quiet_ = 0;
  // A character was typed into the field (type-ahead completes it).
  bool typed_[2] = {};
  // Each field's text when its check last could have run: an entry picked
  // again, or the list opened and closed, changes nothing.
  std::wstring seen_[2];
};

}  // namespace tamberlo::winwindow
