// The end-confirmation dialog (winwindow/OK_Close.h).
#include "winwindow/OK_Close.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/texts.h"
#include "winwindow/dialogs.h"
#include "winwindow/themes.h"
#include "winwindow/wide.h"

namespace tamberlo::winwindow {
namespace {

constexpr wchar_t kClassName[] = L"TamberloOKRightDlg";
constexpr int kMemoId = 100;

// Registers only on the first successful call; a failed registration leaves registered false, so
// the next construction tries again. The single pointer slot of cbWndExtra holds the owning
// TOKRightDlg, which Proc reads back.
void RegisterClassOnce() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = DefWindowProcW;  // replaced per window below
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClassName;
  windowClass.cbWndExtra = sizeof(void*);
  registered = RegisterClassExW(&windowClass) != 0;
}

}  // namespace

TOKRightDlg::TOKRightDlg(HWND owner) : owner_(owner) {
  RegisterClassOnce();
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
  const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_TOPMOST | WS_EX_CONTROLPARENT;
  dialog_ = CreateWindowExW(exStyle, kClassName, L"", style, CW_USEDEFAULT, CW_USEDEFAULT, 100, 100, owner_, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  if (!dialog_) return;
  // The object pointer goes into the extra slot before the procedure is swapped in, so Proc finds
  // self on the first message it handles; messages sent during CreateWindowExW went to
  // DefWindowProcW.
  SetWindowLongPtrW(dialog_, 0, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(dialog_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc));
  auto scale = [this](int pixels) { return ScaleForWindow(dialog_, pixels); };
  // The client area is sized in scaled pixels, and AdjustWindowRectEx grows it by the caption and
  // frame, so controls placed at scaled positions fit inside it.
  RECT frame{0, 0, scale(378), scale(109)};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  SetWindowPos(dialog_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  font_ = MakeDialogFont(dialog_, L"ＭＳ Ｐゴシック", 12);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  // Made in tab order: OK, Cancel, the memo.
  OKBtn = CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, scale(295),
                          scale(16), scale(75), scale(25), dialog_, reinterpret_cast<HMENU>(IDOK), instance, nullptr);
  CancelBtn =
      CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, scale(295), scale(54),
                      scale(75), scale(24), dialog_, reinterpret_cast<HMENU>(IDCANCEL), instance, nullptr);
  Memo1 = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                          scale(16), scale(16), scale(257), scale(73), dialog_,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(kMemoId)), instance, nullptr);
  // The memo is left out here because FitMemoFont, reached through SetLangNum, gives it a font of
  // its own.
  for (HWND control : {OKBtn, CancelBtn}) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
  SetLangNum(0);
  DecorateWindow(dialog_);
  RegisterDialogKeys(dialog_);
}

TOKRightDlg::~TOKRightDlg() {
  if (dialog_) {
    UnregisterDialogKeys(dialog_);
    // The slot is cleared first, so messages sent during DestroyWindow fall back to DefWindowProcW
    // instead of reaching a half-destroyed object.
    SetWindowLongPtrW(dialog_, 0, 0);
    DestroyWindow(dialog_);
  }
  // The fonts are deleted only after the window is gone, because its controls use them until then.
  if (memoFont_) DeleteObject(memoFont_);
  if (font_) DeleteObject(font_);
}

void TOKRightDlg::SetLangNum(int langNum) {
  langNum_ = langNum;
  if (!dialog_) return;
  SetWindowTextW(dialog_, Wide(app::texts::kOKRightTitle.For(langNum)).c_str());
  SetWindowTextW(Memo1, Wide(app::texts::kOKRightMemo.For(langNum)).c_str());
  SetWindowTextW(CancelBtn, Wide(app::texts::kOKRightCancel.For(langNum)).c_str());
  FitMemoFont();
}

void TOKRightDlg::FitMemoFont() {
  // The stored font is narrow; a wider stand-in is made smaller until the
  // lines fit the memo without wrapping or scrolling.
  const int length = GetWindowTextLengthW(Memo1);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(Memo1, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  std::vector<std::wstring> lines;
  // Splits the text on CRLF, the edit control's line break. Text with no break gives one line, and
  // a trailing break gives an empty last line.
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(L"\r\n", start);
    lines.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
    if (end == std::wstring::npos) break;
    start = end + 2;
  }
  RECT area;
  GetClientRect(Memo1, &area);
  const int margin = ScaleForWindow(dialog_, 8);
  HDC dc = GetDC(Memo1);
  HFONT chosen = nullptr;
  // Tries 12, 11, 10 and 9 pixels and keeps the first size whose widest line fits the client width
  // less the margin and whose lines fit the client height less 2; if none fits, 9 stays chosen.
  // For example, three lines of height 15 need a client height of at least 47.
  for (int pixels = 12; pixels >= 9; --pixels) {
    // Only the last font made survives the loop; each earlier try is deleted before the next one
    // is made.
    if (chosen) DeleteObject(chosen);
    chosen = MakeDialogFont(dialog_, L"ＭＳ Ｐゴシック", pixels);
    HGDIOBJ old = SelectObject(dc, chosen);
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    int widest = 0;
    for (const std::wstring& line : lines) {
      SIZE size{};
      GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size);
      widest = std::max(widest, static_cast<int>(size.cx));
    }
    // The previous font is selected back into the DC before the next pass deletes the font that
    // was just tried.
    SelectObject(dc, old);
    if (widest <= area.right - margin && metrics.tmHeight * static_cast<int>(lines.size()) <= area.bottom - 2) break;
  }
  ReleaseDC(Memo1, dc);
  SendMessageW(Memo1, WM_SETFONT, reinterpret_cast<WPARAM>(chosen), TRUE);
  // The old memo font is deleted only after the memo has switched to the new one.
  if (memoFont_) DeleteObject(memoFont_);
  memoFont_ = chosen;
}

void TOKRightDlg::OKBtnClick() {
  // The callback runs before the dialog hides, so the dialog is still visible while the callback
  // runs.
  if (onAbortConfirmed) onAbortConfirmed();
  if (dialog_) ShowWindow(dialog_, SW_HIDE);
}

void TOKRightDlg::CancelBtnClick() {
  if (dialog_) ShowWindow(dialog_, SW_HIDE);
}

bool TOKRightDlg::Visible() const { return dialog_ && IsWindowVisible(dialog_); }

void TOKRightDlg::ShowOver(HWND owner) {
  if (!dialog_) return;
  // A new non-null owner is set through GWLP_HWNDPARENT, which changes a top-level window's owner;
  // a null argument keeps the current owner.
  if (owner && owner != owner_) {
    owner_ = owner;
    SetWindowLongPtrW(dialog_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  }
  RECT frame, area;
  GetWindowRect(dialog_, &frame);
  // Centres the dialog on its owner when the owner is shown; otherwise it centres on the work area
  // of the monitor nearest the owner, or nearest the dialog when there is no owner.
  if (owner_ && IsWindowVisible(owner_)) {
    GetWindowRect(owner_, &area);
  } else {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(owner_ ? owner_ : dialog_, MONITOR_DEFAULTTONEAREST), &info);
    area = info.rcWork;
  }
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  // HWND_TOPMOST together with SWP_SHOWWINDOW moves, raises and shows the dialog in one call,
  // keeping its size.
  SetWindowPos(dialog_, HWND_TOPMOST, (area.left + area.right - width) / 2, (area.top + area.bottom - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_SHOWWINDOW);
  SetForegroundWindow(dialog_);
  SetFocus(OKBtn);
}

LRESULT CALLBACK TOKRightDlg::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The pointer is null before the constructor stores it and after the destructor clears it.
  auto* self = reinterpret_cast<TOKRightDlg*>(GetWindowLongPtrW(window, 0));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
        self->OKBtnClick();
        return 0;
      }
      if (LOWORD(wParam) == IDCANCEL && HIWORD(wParam) == BN_CLICKED) {
        self->CancelBtnClick();
        return 0;
      }
      break;
    case WM_CLOSE: self->CancelBtnClick(); return 0;
    case WM_ACTIVATE:
      // On activation, focus goes back to OK unless the memo or Cancel already holds it.
      if (LOWORD(wParam) != WA_INACTIVE && GetFocus() != self->Memo1 && GetFocus() != self->CancelBtn) {
        SetFocus(self->OKBtn);
      }
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: {
      const std::optional<LRESULT> themed = ThemeControlColour(message, wParam, lParam);
      // The memo uses the theme's brush and background when there is one, and the system window
      // colour otherwise; either way its text colour is set to red after the theme has set its
      // own.
      if (reinterpret_cast<HWND>(lParam) == self->Memo1) {
        // The memo's text is red under every theme.
        HDC dc = reinterpret_cast<HDC>(wParam);
        if (!themed) SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        SetTextColor(dc, RGB(255, 0, 0));
        return themed ? *themed : reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      }
      if (themed) return *themed;
      break;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace tamberlo::winwindow
