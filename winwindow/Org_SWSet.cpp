// The initial-value dialog (winwindow/Org_SWSet.h).
#include "winwindow/Org_SWSet.h"

#include <string>

#include "app/texts.h"
#include "lastaccess/last_access_setting.h"
#include "winwindow/Tmbrl.h"
#include "winwindow/dialogs.h"
#include "winwindow/themes.h"
#include "winwindow/wide.h"

namespace tamberlo::winwindow {
namespace {

constexpr wchar_t kClassName[] = L"TamberloFrmOrgSet";
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_TOPMOST | WS_EX_CONTROLPARENT;

// Registers only on the first successful call; a failed call leaves registered false, so a later
// construction retries. The extra pointer slot holds the TFrmOrgSet for Proc.
void RegisterClassOnce() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = DefWindowProcW;  // each window takes its own below
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClassName;
  windowClass.cbWndExtra = sizeof(void*);
  registered = RegisterClassExW(&windowClass) != 0;
}

// The buffer has room for the terminator that GetWindowTextW writes, and the terminator is cut off
// afterwards; an empty control gives an empty string.
std::wstring TextOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace

TFrmOrgSet::TFrmOrgSet(TFrmTmbrl& main, Win32Dialogs& dialogs) : main_(main), dialogs_(dialogs) {
  RegisterClassOnce();
  HINSTANCE instance = GetModuleHandleW(nullptr);
  // Owned by the main window's handle as it is at construction, which may still be null; Show sets
  // the owner again once the handle exists.
  dialog_ = CreateWindowExW(kExStyle, kClassName, L"", kStyle, CW_USEDEFAULT, CW_USEDEFAULT, 100, 100, main_.Handle(),
                            nullptr, instance, nullptr);
  if (!dialog_) return;
  // The pointer is stored before the procedure is swapped in, so Proc finds self from its first
  // message onward.
  SetWindowLongPtrW(dialog_, 0, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(dialog_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc));
  auto scale = [this](int pixels) { return ScaleForWindow(dialog_, pixels); };
  RECT frame{0, 0, scale(298), scale(159)};
  AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  SetWindowPos(dialog_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  font_ = MakeDialogFont(dialog_, L"Meiryo UI", 12);
  // Each control is made at a scaled place and size and given the dialog font. FALSE skips the
  // redraw, since nothing is shown yet.
  auto make = [&](const wchar_t* kind, DWORD style, int id, int left, int top, int width, int height) {
    HWND control =
        CreateWindowExW(0, kind, L"", WS_CHILD | WS_VISIBLE | style, scale(left), scale(top), scale(width),
                        scale(height), dialog_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return control;
  };
  Label1 = make(L"STATIC", SS_LEFT | SS_NOPREFIX, 101, 21, 16, 240, 15);
  SetWindowTextW(Label1, L"NtfsDisableLastAccessUpdate ");
  Label4 = make(L"STATIC", SS_RIGHT | SS_NOPREFIX, 102, 20, 40, 90, 15);
  // The list drops below the field; no tab stop, as stored.
  ComboBox1 = make(L"COMBOBOX", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL, 105, 115, 37, 126, 120);
  // The four values only fill the drop-down list. The edit part takes any text, which
  // AcceptInitialValue judges in BitBtn1Click.
  for (const wchar_t* value : {L"80000000", L"80000001", L"80000002", L"80000003"}) {
    SendMessageW(ComboBox1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(value));
  }
  // A default only, since FormShow replaces it with the stored setting each time a hidden dialog
  // is shown.
  SetWindowTextW(ComboBox1, L"80000000");
  Label2 = make(L"STATIC", SS_LEFT | SS_NOPREFIX, 103, 21, 66, 277, 14);
  Label3 = make(L"STATIC", SS_LEFT | SS_NOPREFIX, 104, 21, 88, 277, 14);
  // Made in tab order: OK, then Cancel.
  BitBtn1 = make(L"BUTTON", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 161, 120, 80, 25);
  BitBtn2 = make(L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, 61, 120, 80, 25);
  SetLangNum(0);
  DecorateWindow(dialog_);
  RegisterDialogKeys(dialog_);
}

TFrmOrgSet::~TFrmOrgSet() {
  if (dialog_) {
    UnregisterDialogKeys(dialog_);
    SetWindowLongPtrW(dialog_, 0, 0);
    DestroyWindow(dialog_);
  }
  // Both fitted label fonts are deleted after the window that uses them has been destroyed.
  for (HFONT small : smallFonts_) {
    if (small) DeleteObject(small);
  }
  if (font_) DeleteObject(font_);
}

void TFrmOrgSet::SetLangNum(int langNum) {
  namespace texts = app::texts;
  langNum_ = langNum;
  if (!dialog_) return;
  SetWindowTextW(dialog_, Wide(texts::kOrgSetTitle.For(langNum)).c_str());
  SetWindowTextW(Label4, Wide(texts::kOrgSetLabel4.For(langNum)).c_str());
  SetWindowTextW(Label2, Wide(texts::kOrgSetLabel2.For(langNum)).c_str());
  SetWindowTextW(Label3, Wide(texts::kOrgSetLabel3.For(langNum)).c_str());
  SetWindowTextW(BitBtn1, L"OK");
  SetWindowTextW(BitBtn2, Wide(texts::kOrgSetCancel.For(langNum)).c_str());
  // The advice lines shrink (not below 8 pixels) where the stand-in font is
  // wider than the stored one.
  RECT client;
  // A label's room runs from its own left edge to the dialog's right client edge, less 4 scaled
  // pixels.
  GetClientRect(dialog_, &client);
  HDC dc = GetDC(dialog_);
  int index = 0;
  for (HWND label : {Label2, Label3}) {
    RECT place;
    GetWindowRect(label, &place);
    // MapWindowPoints treats the RECT as two points and turns the label's screen rectangle into
    // dialog client coordinates.
    MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&place), 2);
    const int room = client.right - place.left - ScaleForWindow(dialog_, 4);
    const std::wstring text = TextOf(label);
    HFONT chosen = nullptr;
    // Tries 10, 9 and 8 pixels and keeps the first size at which the single line fits the room; if
    // none fits, 8 stays chosen. For example, with 260 pixels of room, a line that measures 270 at
    // 10 pixels and 255 at 9 pixels gets 9.
    for (int pixels = 10; pixels >= 8; --pixels) {
      if (chosen) DeleteObject(chosen);
      chosen = MakeDialogFont(dialog_, L"Meiryo UI", pixels);
      HGDIOBJ old = SelectObject(dc, chosen);
      SIZE size{};
      GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
      SelectObject(dc, old);
      if (size.cx <= room) break;
    }
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(chosen), TRUE);
    // Index 0 is Label2's font and index 1 is Label3's. Each label's previous font is deleted only
    // after the label has taken the new one.
    if (smallFonts_[index]) DeleteObject(smallFonts_[index]);
    smallFonts_[index++] = chosen;
  }
  ReleaseDC(dialog_, dc);
}

bool TFrmOrgSet::Visible() const { return dialog_ && IsWindowVisible(dialog_); }

void TFrmOrgSet::Show() {
  if (!dialog_) return;
  // Made before the main window's handle: it owns the dialog from now on.
  if (HWND owner = main_.Handle(); owner && GetWindow(dialog_, GW_OWNER) != owner) {
    SetWindowLongPtrW(dialog_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  }
  // Only a hidden dialog reloads the stored value and is re-centred. A visible dialog keeps what
  // was typed and is only brought forward.
  if (!Visible()) {
    FormShow();
    // Centred on the main window (on its monitor when it is not shown).
    RECT frame, area;
    GetWindowRect(dialog_, &frame);
    HWND owner = main_.Handle();
    if (owner && IsWindowVisible(owner)) {
      GetWindowRect(owner, &area);
    } else {
      MONITORINFO info{};
      info.cbSize = sizeof info;
      GetMonitorInfoW(MonitorFromWindow(owner ? owner : dialog_, MONITOR_DEFAULTTONEAREST), &info);
      area = info.rcWork;
    }
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    SetWindowPos(dialog_, HWND_TOPMOST, (area.left + area.right - width) / 2, (area.top + area.bottom - height) / 2, 0,
                 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  }
  SetForegroundWindow(dialog_);
  SetFocus(BitBtn1);
}

void TFrmOrgSet::ShowModal() {
  Show();
  HWND owner = main_.Handle();
  // The main window is disabled only if it was enabled, and re-enabled only in that case, so an
  // owner that was already disabled stays disabled.
  const bool disable = owner && IsWindowEnabled(owner);
  if (disable) EnableWindow(owner, FALSE);
  // Runs until the dialog is hidden. Hide posts WM_NULL so that the loop wakes up and checks the
  // condition again.
  RunModalLoop(dialog_, [this] { return !Visible(); });
  if (disable) EnableWindow(owner, TRUE);
}

void TFrmOrgSet::FormShow() {
  // Remembers the setting as it was when the dialog opened, so that Cancel can restore it.
  OldNDisLAUpd = main_.LastAccess.OrgNDisLAUpd;
  SetWindowTextW(ComboBox1, Wide(lastaccess::FormatSettingValue(main_.LastAccess.OrgNDisLAUpd)).c_str());
}

void TFrmOrgSet::BitBtn1Click() {
  // The message (or the error) shows over this dialog, which stays on top.
  const HWND boxOwner = dialogs_.Owner();
  // Message boxes are owned by this dialog during the call, and the previous owner is restored
  // afterwards whatever the result.
  dialogs_.SetOwner(dialog_);
  const app::InitialValueResult result =
      main_.LastAccess.AcceptInitialValue(Narrow(TextOf(ComboBox1)), OldNDisLAUpd, main_.LangNum);
  dialogs_.SetOwner(boxOwner);
  if (result == app::InitialValueResult::kNotANumber) return;  // nothing changed; the dialog stays open
  // Any result other than kNotANumber closes the dialog.
  Hide();
}

void TFrmOrgSet::BitBtn2Click() {
  // Restores the value saved by FormShow, undoing any change made to OrgNDisLAUpd while the dialog
  // was open.
  main_.LastAccess.OrgNDisLAUpd = OldNDisLAUpd;
  Hide();
}

void TFrmOrgSet::Hide() {
  if (!dialog_) return;
  ShowWindow(dialog_, SW_HIDE);
  PostMessageW(dialog_, WM_NULL, 0, 0);  // a modal loop looks again
}

LRESULT CALLBACK TFrmOrgSet::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TFrmOrgSet*>(GetWindowLongPtrW(window, 0));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_COMMAND:
      // Enter (in the value's field too) presses OK, Escape Cancel.
      if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
        self->BitBtn1Click();
        return 0;
      }
      if (LOWORD(wParam) == IDCANCEL && HIWORD(wParam) == BN_CLICKED) {
        self->BitBtn2Click();
        return 0;
      }
      break;
    case WM_CLOSE:
      self->Hide();  // neither OK's nor Cancel's steps
      return 0;
    case WM_ACTIVATE:
      // On activation, focus goes to OK unless a control of this dialog already holds it.
      if (LOWORD(wParam) != WA_INACTIVE && !IsChild(window, GetFocus())) SetFocus(self->BitBtn1);
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    // WM_CTLCOLORLISTBOX is the message the combo box's drop-down list sends, so the list is
    // themed as well.
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORDLG: {
      const std::optional<LRESULT> themed = ThemeControlColour(message, wParam, lParam);
      // Label3's text is dark blue. It takes the theme's brush when there is one; otherwise it
      // uses the button-face colour and brush, which match the dialog's class background.
      if (reinterpret_cast<HWND>(lParam) == self->Label3) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, RGB(0, 0, 0xd0));
        if (themed) return *themed;
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
      }
      if (themed) return *themed;
      break;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace tamberlo::winwindow
