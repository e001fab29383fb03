// The two folder fields' combo boxes on Windows (winwindow/folder_fields.h).
#include "winwindow/folder_fields.h"

#include <commctrl.h>

#include "winwindow/Tmbrl.h"
#include "winwindow/wide.h"

namespace tamberlo::winwindow {

namespace {

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  // The buffer has room for the terminator. It is then cut to the count actually copied, so a text
  // that shrank in between leaves no trailing NULs.
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring ItemOf(HWND combo, int index) {
  const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  // An index out of range gives an empty text.
  if (length == CB_ERR) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const LRESULT got =
      SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(got == CB_ERR ? 0 : static_cast<std::size_t>(got));
  return text;
}

}  // namespace

FolderFields::FolderFields(TFrmTmbrl& window) : w_(window) {
  for (bool source : {true, false}) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    // A combo box without an edit part is skipped, and its edits_ entry stays null. Subclass id 1
    // marks the source field and 2 the other.
    if (!GetComboBoxInfo(Field(source), &info)) continue;
    edits_[source ? 0 : 1] = info.hwndItem;
    SetWindowSubclass(info.hwndItem, EditProc, source ? 1 : 2, reinterpret_cast<DWORD_PTR>(this));
  }
}

FolderFields::~FolderFields() {
  for (int i = 0; i < 2; ++i) {
    // Only subclasses whose edit still exists are removed, with the same ids.
    if (edits_[i] && IsWindow(edits_[i])) RemoveWindowSubclass(edits_[i], EditProc, static_cast<UINT_PTR>(i + 1));
  }
}

HWND FolderFields::Field(bool source) const { return source ? w_.ComboBox1 : w_.ComboBox2; }

// The text part of a field: Enter is the field's own (it never reaches the
// window's dialog navigation), a double click commits, typed characters
// are marked for type-ahead.
LRESULT CALLBACK FolderFields::EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                        DWORD_PTR data) {
  auto* self = reinterpret_cast<FolderFields*>(data);
  const bool source = id == 1;
  switch (message) {
    case WM_GETDLGCODE: {
      const auto* msg = reinterpret_cast<const MSG*>(lParam);
      LRESULT code = DefSubclassProc(edit, message, wParam, lParam);
      if (msg && (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) && msg->wParam == VK_RETURN) {
        // With all keys wanted on Enter, IsDialogMessage does not turn Enter into the default
        // button, and the key reaches this procedure.
        code |= DLGC_WANTALLKEYS;
      }
      return code;
    }
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) {
        const HWND combo = self->Field(source);
        // Enter's key-down only closes an open list; the rule runs on the WM_CHAR that follows.
        if (SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
        return 0;
      }
      break;
    case WM_CHAR:
      if (wParam == VK_RETURN) {
        self->rules_.Enter(source);
        return 0;  // swallowed
      }
      // The line feed that Ctrl+Enter types is swallowed too.
      if (wParam == L'\n') return 0;
      // Set only for printable characters, excluding controls and DEL, during the default
      // handling, so the CBN_EDITCHANGE it raises runs type-ahead. It is reset afterwards, so
      // deletions and pastes count as plain changes.
      self->typed_[source ? 0 : 1] = wParam >= L' ' && wParam != 0x7f;
      {
        const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
        self->typed_[source ? 0 : 1] = false;
        return result;
      }
    case WM_LBUTTONDBLCLK: {
      const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
      // The rule runs after the edit has handled the double click itself.
      self->rules_.DblClick(source);
      return result;
    }
    default: break;
  }
  return DefSubclassProc(edit, message, wParam, lParam);
}

bool FolderFields::OnCommand(HWND combo, int code) {
  if (combo != Field(true) && combo != Field(false)) return false;
  const bool source = combo == Field(true);
  const int i = source ? 0 : 1;
  switch (code) {
    case CBN_EDITCHANGE:
      // A positive quiet_ means the program is changing the text, so no rule runs.
      if (quiet_ > 0) break;
      if (typed_[i]) {
        Complete(source);
      } else {
        Change(source);
      }
      break;
    case CBN_SELCHANGE:
    case CBN_CLOSEUP:
      if (quiet_ > 0) break;
      // The combo box writes the picked entry into its text after this.
      PostMessageW(w_.Form, kPickedMessage, source ? 1 : 0, 0);
      break;
    case CBN_SETFOCUS:
      // The program may have set the text since: what the user finds on
      // entering the field is no change of theirs.
      seen_[i] = TextOf(combo);
      break;
    case CBN_KILLFOCUS: rules_.Exit(source); break;
    default: break;
  }
  return true;
}

void FolderFields::OnPicked(bool source) {
  rules_.CloseUp(source);
  // CloseUp always runs. Change runs only when the text differs from seen_, so picking the entry
  // already shown does nothing more.
  if (TextOf(Field(source)) != seen_[source ? 0 : 1]) Change(source);
}

void FolderFields::Change(bool source) {
  // The text is recorded as seen before the rule runs.
  seen_[source ? 0 : 1] = TextOf(Field(source));
  rules_.Change(source);
}

// Type-ahead: a typed character that makes the text a prefix of an entry
// (letter case ignored, the first in list order) completes it with the
// rest of that entry, selected; the change runs when the entry differs
// from the one the list stood on.
void FolderFields::Complete(bool source) {
  // Example: entries "C:\Data" and "C:\Dev", with "c:\da" typed and the caret at the end.
  // CB_FINDSTRING finds "C:\Data" regardless of case, and the text becomes "c:\da" + "ta" with
  // "ta" selected, keeping the user's case.
  const HWND combo = Field(source);
  const HWND edit = edits_[source ? 0 : 1];
  const std::wstring typed = TextOf(combo);
  DWORD start = 0, end = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const LRESULT found =
      typed.empty() || end != typed.size()
          ? CB_ERR
          : SendMessageW(combo, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(typed.c_str()));
  if (found == CB_ERR) {
    Change(source);
    return;
  }
  const LRESULT before = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  const std::wstring entry = ItemOf(combo, static_cast<int>(found));
  // quiet_ keeps the notifications of the following selection and text changes from running
  // Complete or Change again.
  ++quiet_;
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
  const std::wstring completed = typed + entry.substr(std::min(typed.size(), entry.size()));
  SetWindowTextW(combo, completed.c_str());
  SendMessageW(edit, EM_SETSEL, typed.size(), static_cast<LPARAM>(completed.size()));
  --quiet_;
  // Change runs only when the list's selection moved to another entry.
  if (found != before) Change(source);
}

std::string FolderFields::FieldText(bool source) const { return Narrow(TextOf(Field(source))); }

std::vector<std::string> FolderFields::FieldList(bool source) const {
  const HWND combo = Field(source);
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  std::vector<std::string> list;
  // CB_ERR (-1) as the count gives an empty list.
  for (int i = 0; i < count; ++i) list.push_back(Narrow(ItemOf(combo, i)));
  return list;
}

int FolderFields::FieldIndex(bool source) const {
  return static_cast<int>(SendMessageW(Field(source), CB_GETCURSEL, 0, 0));
}

void FolderFields::SetFieldText(bool source, const std::string& text) {
  // quiet_ keeps CBN_EDITCHANGE from running a rule for the program's own text.
  ++quiet_;
  SetWindowTextW(Field(source), Wide(text).c_str());
  --quiet_;
}

void FolderFields::InsertEntry(bool source, int index, const std::string& text) {
  ++quiet_;
  const HWND combo = Field(source);
  const std::wstring shown = TextOf(combo);
  SendMessageW(combo, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(Wide(text).c_str()));
  // Changing the list can change the shown text, so the saved text is written back.
  SetWindowTextW(combo, shown.c_str());
  --quiet_;
}

void FolderFields::RemoveEntry(bool source, int index) {
  ++quiet_;
  const HWND combo = Field(source);
  const std::wstring shown = TextOf(combo);
  SendMessageW(combo, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
  SetWindowTextW(combo, shown.c_str());
  --quiet_;
}

void FolderFields::SetItems(bool source, const std::vector<std::string>& items, int currentIndex) {
  ++quiet_;
  const HWND combo = Field(source);
  const std::wstring shown = TextOf(combo);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (const std::string& item : items) {
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
  }
  // An index of -1 leaves no entry selected.
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(currentIndex), 0);
  SetWindowTextW(combo, shown.c_str());
  --quiet_;
}

// The notice is the text of the window's status panel 1.
std::string FolderFields::Notice() const { return Narrow(w_.StatusPanelText(1)); }

void FolderFields::SetNotice(const std::string& text) { w_.SetStatusPanelText(1, Wide(text)); }

void FolderFields::EnableTreeCopy(bool enabled) { EnableWindow(w_.Button1, enabled ? TRUE : FALSE); }

bool FolderFields::Running() const { return w_.Running(); }

}  // namespace tamberlo::winwindow
