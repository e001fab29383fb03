// The access-control switch on Windows (winwindow/access_switch.h).
#include "winwindow/access_switch.h"

#include <windows.h>

#include "app/ask_user.h"
#include "app/start_close.h"
#include "app/texts.h"
#include "winwindow/Org_SWSet.h"
#include "winwindow/Tmbrl.h"
#include "winwindow/wide.h"

namespace tamberlo::winwindow {
namespace {

namespace texts = app::texts;

// A program of the windows subsystem has a standard output only when it
// was given one (redirected, or a console it was attached to).
bool WriteToStandardOutput(const std::string& line) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return false;
  // Each line ends with CR LF, so "ok" goes out as four bytes.
  const std::string text = line + "\r\n";
  DWORD written = 0;
  // A short write counts as failure: the whole text must be written, so for "ok" the count must be
  // exactly 4.
  return WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
}

bool Checked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void Untick(HWND box) { SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0); }

std::wstring TextOf(HWND control) {
  const int length = GetWindowTextLengthW(control);
  // The buffer has one extra place for the terminating null that GetWindowTextW writes; the resize
  // then drops it, so a caption "Go" takes three places and comes back as two characters.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(control, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace

AccessControl::AccessControl(TFrmTmbrl& window, app::IDialogs& dialogs, lastaccess::IRestarter& restarter, Hooks hooks)
    : w_(window), dialogs_(dialogs), restarter_(restarter), hooks_(std::move(hooks)) {
  // The pause of LastAccess is replaced only when a hook was given, and a missing writeLine falls
  // back to standard output.
  if (hooks_.pause) w_.LastAccess.pause = hooks_.pause;
  if (!hooks_.writeLine) hooks_.writeLine = WriteToStandardOutput;
  BindHandlers();
}

AccessControl::~AccessControl() {
  // Clears the window's hooks so that it never calls lambdas that hold this object after it is
  // gone.
  w_.onButton5Click = nullptr;
  w_.onDateBoxClick = nullptr;
  w_.onN1Click = nullptr;
}

void AccessControl::BindHandlers() {
  w_.onButton5Click = [this] { Button5Click(); };
  // The window calls it exactly when a box's state changes, from a click
  // or from the program.
  w_.onDateBoxClick = [this](int kind) { DateBoxClick(kind); };
  w_.onN1Click = [this] { N1Click(); };
}

void AccessControl::ApplyLooks(const app::SwitchLooks& looks) {
  // Each optional field acts only when it is set, and the message is shown before the caption and
  // hint change.
  if (looks.capacityUnticked && Checked(w_.JvCheckBox1)) Untick(w_.JvCheckBox1);
  if (looks.message) dialogs_.ShowMessage(*looks.message);
  if (looks.caption) SetWindowTextW(w_.Button5, Wide(*looks.caption).c_str());
  if (looks.hint) w_.SetHint(w_.Button5, *looks.hint);
  if (looks.accessDateUnticked && Checked(w_.CheckBox1)) {
    Untick(w_.CheckBox1);
    // DateBoxLooks may ask for a refresh here, which runs ApplyLooks again with the refreshed
    // looks.
    DateBoxClick(0);  // its click reaction, as a click runs it
  }
  if (looks.capacityEnabled) {
    // A capacity box that is being disabled is unticked first, so it is not left ticked and
    // disabled.
    if (!*looks.capacityEnabled && Checked(w_.JvCheckBox1)) Untick(w_.JvCheckBox1);
    EnableWindow(w_.JvCheckBox1, *looks.capacityEnabled);
  }
  if (looks.accessDateEnabled) EnableWindow(w_.DateTimePicker1, *looks.accessDateEnabled);
  ApplyNote(looks.note);
  // Closing comes last so that every other change is in place before the synchronous WM_CLOSE.
  if (looks.closeWindow && w_.Form) SendMessageW(w_.Form, WM_CLOSE, 0, 0);
}

void AccessControl::ApplyNote(app::NoteChange change) {
  // Panel 1 is touched only when it would change, and any other NoteChange leaves it as it is.
  if (change == app::NoteChange::kClear && !w_.StatusPanelText(1).empty()) w_.SetStatusPanelText(1, L"");
  if (change == app::NoteChange::kAccessNote && w_.StatusPanelText(1).empty()) {
    // The status font is applied before the note is written.
    w_.ApplyStatusFont();
    w_.SetStatusPanelText(1, Wide(texts::kAccessNote.For(w_.LangNum)));
  }
}

void AccessControl::RefreshAccessControlState(bool announce) {
  const app::AccessClass found = w_.LastAccess.Refresh(announce);
  if (auto looks = app::RefreshLooks(found, announce, w_.LangNum)) ApplyLooks(*looks);
}

void AccessControl::DateBoxClick(int kind) {
  const HWND boxes[] = {w_.CheckBox1, w_.CheckBox2, w_.CheckBox3};
  const HWND pickers[] = {w_.DateTimePicker1, w_.DateTimePicker2, w_.DateTimePicker3};
  // A kind outside 0 to 2 is ignored before it can index the arrays.
  if (kind < 0 || kind > 2) return;
  const app::DateBoxLook look = app::DateBoxLooks(kind, Checked(boxes[kind]));
  if (look.refresh) {
    RefreshAccessControlState(true);
    // A refresh decides everything itself, so the picker and note of this look are skipped.
    return;
  }
  if (look.pickerEnabled) EnableWindow(pickers[kind], *look.pickerEnabled);
  ApplyNote(look.note);
}

void AccessControl::Button5Click() {
  const int lang = w_.LangNum;
  // The direction comes from Button5's current caption, which the looks keep in step with the
  // state.
  const bool towardsReady = app::SwitchTowardsReady(Narrow(TextOf(w_.Button5)), lang);
  ApplyLooks(app::SwitchStartLooks(towardsReady, lang));
  const app::SwitchAnswer answer = w_.LastAccess.Switch(app::SwitchValue(towardsReady), lang);
  // End looks are optional: when none come back, the start looks stay.
  if (auto looks = app::SwitchEndLooks(towardsReady, answer, lang)) ApplyLooks(*looks);
}

void AccessControl::N1Click() {
  if (orgSet_) orgSet_->Show();  // without making it modal, as on every system
}

bool AccessControl::FormCloseQuery() {
  // A failed write is shown and the window still closes: it must never
  // become impossible to close.
  w_.LastAccess.CloseQuery();
  // Always true, so the window closes whatever CloseQuery reports.
  return true;
}

void AccessControl::RestartComputer() { app::RestartComputer(restarter_, hooks_.writeLine, dialogs_); }

}  // namespace tamberlo::winwindow
