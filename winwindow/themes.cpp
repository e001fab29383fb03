// The six themes on Windows (winwindow/themes.h). The colours are
// app/themes.h's, the Qt style sheets' own.
#include "winwindow/themes.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <array>
#include <string>

#include "app/themes.h"

namespace tamberlo::winwindow {
namespace {

// Index of the theme in force, from 0 to 5; it starts at 0, and every painting path below reads
// it.
int inForce = 0;

// Reorders 0xRRGGBB into a COLORREF: 0x336699 becomes RGB(0x33, 0x66, 0x99).
COLORREF Ref(std::uint32_t rgb) { return RGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff); }

// Null means the system's look. Every caller then leaves painting to the system.
const app::ThemeColours* Styled() {
  const app::ThemeColours* colours = app::ThemeColoursFor(inForce);
  return colours && colours->styled ? colours : nullptr;
}

// One solid brush per colour, kept for the process's life (a theme is
// fixed for a run; a test may switch, and few colours exist).
HBRUSH Brush(std::uint32_t rgb) {
  struct Kept {
    std::uint32_t rgb;
    HBRUSH brush;
  };
  static std::array<Kept, 64> kept{};
  static std::size_t count = 0;
  // Linear search over the kept brushes. Once 64 colours are kept, any further colour gets a fresh
  // brush on each call and is not stored.
  for (std::size_t i = 0; i < count; ++i) {
    if (kept[i].rgb == rgb) return kept[i].brush;
  }
  const HBRUSH brush = CreateSolidBrush(Ref(rgb));
  if (count < kept.size()) kept[count++] = {rgb, brush};
  return brush;
}

// Class names longer than 63 characters come back cut short.
std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// Compared without regard to case, as window class names are.
bool IsClass(HWND window, const wchar_t* name) { return lstrcmpiW(ClassOf(window).c_str(), name) == 0; }

// A multi-line edit is the long-name list (Memo1): the memo's colours.
bool IsMemo(HWND control) {
  return IsClass(control, WC_EDITW) && (GetWindowLongPtrW(control, GWL_STYLE) & ES_MULTILINE) != 0;
}

// The returned brush comes from the cache and lives on after the WM_CTLCOLOR* reply, as the system
// requires.
LRESULT Paint(HDC dc, std::uint32_t text, std::uint32_t back) {
  SetTextColor(dc, Ref(text));
  SetBkColor(dc, Ref(back));
  return reinterpret_cast<LRESULT>(Brush(back));
}

// What kind of button a BUTTON control is.
LONG_PTR ButtonType(HWND button) { return GetWindowLongPtrW(button, GWL_STYLE) & BS_TYPEMASK; }
// Default push buttons count too; check boxes, radio buttons and group boxes share the BUTTON
// class but not these types.
bool IsPushButton(HWND button) {
  const LONG_PTR type = ButtonType(button);
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

constexpr UINT_PTR kSubclassId = 0x544D4252;  // "TMBR"
// A window property marks a window already subclassed.
constexpr wchar_t kThemedProperty[] = L"Tamberlo.Themed";

// The push buttons, painted in the theme's button colours.
void PaintPushButton(HWND button, HDC dc) {
  // Only reached from Themed after a non-null Styled(), so |c| is set.
  const app::ThemeColours* c = Styled();
  RECT r;
  GetClientRect(button, &r);
  const bool enabled = IsWindowEnabled(button);
  const LRESULT state = SendMessageW(button, BM_GETSTATE, 0, 0);
  std::uint32_t face = enabled ? c->button : c->buttonDisabled;
  // Scales each channel to about 7/8. The masks keep shifted bits from spilling into the next
  // channel, so 0x80 becomes 0x40 + 0x20 + 0x10 = 0x70.
  if (enabled && (state & BST_PUSHED)) {
    // Pressed: a shade darker.
    face = ((face >> 1) & 0x7f7f7f) + ((face >> 2) & 0x3f3f3f) + ((face >> 3) & 0x1f1f1f);
  }
  // The window colour is filled first so that the corners cut off by the rounded rectangle match
  // the dialog behind.
  FillRect(dc, &r, Brush(c->window));
  const HPEN pen = CreatePen(PS_SOLID, 1, Ref(c->buttonBorder));
  const HGDIOBJ oldPen = SelectObject(dc, pen);
  const HGDIOBJ oldBrush = SelectObject(dc, Brush(face));
  RoundRect(dc, r.left, r.top, r.right, r.bottom, 5, 5);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  // Only the pen is deleted here; the brushes belong to the cache, which keeps handing them out.
  DeleteObject(pen);
  const int length = GetWindowTextLengthW(button);
  // One extra character holds GetWindowTextW's terminating null, which the resize then drops.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(button, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  const HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Ref(enabled ? c->buttonText : c->buttonDisabledText));
  RECT inside = r;
  InflateRect(&inside, -3, -2);
  // With keyboard cues hidden, the & mnemonic is not underlined.
  const UINT prefix = (SendMessageW(button, WM_QUERYUISTATE, 0, 0) & UISF_HIDEACCEL) ? DT_HIDEPREFIX : 0;
  if (GetWindowLongPtrW(button, GWL_STYLE) & BS_MULTILINE) {
    // DT_VCENTER works only with DT_SINGLELINE, so wrapped text is measured first and then shifted
    // down by half the spare height. With a 40-pixel area and 16 pixels of text, it moves down 12.
    RECT measure = inside;
    DrawTextW(dc, text.c_str(), length, &measure, DT_CENTER | DT_WORDBREAK | DT_CALCRECT | prefix);
    OffsetRect(&measure, 0, ((inside.bottom - inside.top) - (measure.bottom - measure.top)) / 2);
    // DT_CALCRECT may narrow the rectangle, so the full width is restored for centring.
    measure.left = inside.left;
    measure.right = inside.right;
    DrawTextW(dc, text.c_str(), length, &measure, DT_CENTER | DT_WORDBREAK | prefix);
  } else {
    DrawTextW(dc, text.c_str(), length, &inside, DT_CENTER | DT_VCENTER | DT_SINGLELINE | prefix);
  }
  SelectObject(dc, oldFont);
  // The focus rectangle appears only while the button has focus and focus cues are shown.
  if (GetFocus() == button && !(SendMessageW(button, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)) {
    RECT focus = r;
    InflateRect(&focus, -3, -3);
    SetTextColor(dc, Ref(c->buttonText));
    DrawFocusRect(dc, &focus);
  }
}

// The status bar: its panels in the theme's status colours, their borders
// in the status border colour.
void PaintStatusBar(HWND bar, HDC dc) {
  const app::ThemeColours* c = Styled();
  RECT r;
  GetClientRect(bar, &r);
  // The whole bar takes the status colour first; each part is then framed and written on top of
  // it.
  FillRect(dc, &r, Brush(c->status));
  const int parts = static_cast<int>(SendMessageW(bar, SB_GETPARTS, 0, 0));
  const HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(bar, WM_GETFONT, 0, 0)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Ref(c->statusText));
  for (int i = 0; i < parts; ++i) {
    RECT part;
    // A part whose rectangle cannot be fetched is skipped.
    if (!SendMessageW(bar, SB_GETRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&part))) continue;
    FrameRect(dc, &part, Brush(c->statusBorder));
    // LOWORD holds the text length; the high word carries the part's drawing type.
    const int length = LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, static_cast<WPARAM>(i), 0));
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(bar, SB_GETTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    InflateRect(&part, -3, 0);
    // DT_NOPREFIX shows & literally, and long texts end in an ellipsis rather than spilling into
    // the next part.
    DrawTextW(dc, text.c_str(), length, &part, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  SelectObject(dc, oldFont);
}

// |kind| is the reference data that Subclass stored: 0 for a top-level window, 1 for a push
// button, 2 for the status bar.
LRESULT CALLBACK Themed(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR kind) {
  // The subclass and the marker property are removed before the window is gone. This runs before
  // the theme check, so it happens under every theme.
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(window, Themed, kSubclassId);
    RemovePropW(window, kThemedProperty);
    return DefSubclassProc(window, message, wParam, lParam);
  }
  const app::ThemeColours* c = Styled();
  // Under the system's look every message passes through, but the subclass stays in place, so a
  // later theme can paint without subclassing again.
  if (!c) return DefSubclassProc(window, message, wParam, lParam);
  switch (kind) {
    case 0:  // a top-level window: its background
      if (message == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(window, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, Brush(c->window));
        return 1;
      }
      break;
    case 1:  // a push button
    case 2:  // the status bar
      // The paint covers the whole client area, so erasing is skipped and does not flicker.
      if (message == WM_ERASEBKGND) return 1;
      if (message == WM_PAINT || message == WM_PRINTCLIENT) {
        PAINTSTRUCT ps{};
        // WM_PRINTCLIENT brings its device context in wParam and needs no BeginPaint/EndPaint
        // pair.
        const HDC dc = message == WM_PAINT ? BeginPaint(window, &ps) : reinterpret_cast<HDC>(wParam);
        if (kind == 1) {
          PaintPushButton(window, dc);
        } else {
          PaintStatusBar(window, dc);
        }
        if (message == WM_PAINT) EndPaint(window, &ps);
        return 0;
      }
      if (kind == 1 && (message == BM_SETSTATE || message == WM_SETFOCUS || message == WM_KILLFOCUS ||
                        message == WM_ENABLE || message == WM_SETTEXT || message == WM_UPDATEUISTATE)) {
        // The system paints these changes at once, in its own colours:
        // paint again in the theme's.
        const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
        InvalidateRect(window, nullptr, FALSE);
        return result;
      }
      // Both the ANSI and wide SB_SETTEXT variants repaint, and so does WM_SIZE, since the parts
      // move when the bar resizes.
      if (kind == 2 && (message == SB_SETTEXTW || message == SB_SETTEXTA || message == WM_SIZE)) {
        const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
        InvalidateRect(window, nullptr, TRUE);
        return result;
      }
      break;
    default: break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

void Subclass(HWND window, DWORD_PTR kind) {
  // The property makes a second call a no-op. It is set only when subclassing succeeds, so a
  // failed attempt is tried again on the next decoration.
  if (GetPropW(window, kThemedProperty)) return;
  if (SetWindowSubclass(window, Themed, kSubclassId, kind))
    SetPropW(window, kThemedProperty, reinterpret_cast<HANDLE>(1));
}

// DWMWA_USE_IMMERSIVE_DARK_MODE: 20 since Windows 10 20H1, 19 before.
void DarkTitleBar(HWND window, bool dark) {
  using SetAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
  // Looked up once per process. It is null when dwmapi.dll or the function is absent, and then the
  // title bar is left alone.
  static const auto set = [] {
    const HMODULE dwm = LoadLibraryW(L"dwmapi.dll");
    return dwm ? reinterpret_cast<SetAttribute>(reinterpret_cast<void*>(GetProcAddress(dwm, "DwmSetWindowAttribute")))
               : nullptr;
  }();
  if (!set) return;
  const BOOL value = dark ? TRUE : FALSE;
  // The older attribute number is tried only when the first call fails.
  if (FAILED(set(window, 20, &value, sizeof value))) set(window, 19, &value, sizeof value);
}

// EnumChildWindows visits all descendants, not only direct children. Returning TRUE keeps the
// enumeration going.
BOOL CALLBACK DecorateChild(HWND child, LPARAM) {
  const app::ThemeColours* c = Styled();
  if (IsClass(child, WC_BUTTONW)) {
    if (IsPushButton(child)) {
      // Push buttons are subclassed under every theme; under the system's look Themed passes their
      // messages through.
      Subclass(child, 1);
    } else if (c) {
      // Check boxes, radio buttons and group boxes take the caption's
      // colour from WM_CTLCOLORSTATIC only without the visual style.
      SetWindowTheme(child, L"", L"");
    }
  } else if (IsClass(child, STATUSCLASSNAMEW)) {
    Subclass(child, 2);
  } else if (IsClass(child, WC_LISTVIEWW)) {
    // Without a styled theme the list view gets the system colours back, so switching to theme 0
    // undoes an earlier theme.
    const COLORREF back = c ? Ref(c->field) : GetSysColor(COLOR_WINDOW);
    ListView_SetBkColor(child, back);
    ListView_SetTextBkColor(child, back);
    ListView_SetTextColor(child, c ? Ref(c->fieldText) : GetSysColor(COLOR_WINDOWTEXT));
  } else if (IsClass(child, DATETIMEPICK_CLASSW) && c) {
    DateTime_SetMonthCalColor(child, MCSC_BACKGROUND, Ref(c->field));
    DateTime_SetMonthCalColor(child, MCSC_MONTHBK, Ref(c->field));
    DateTime_SetMonthCalColor(child, MCSC_TEXT, Ref(c->fieldText));
    DateTime_SetMonthCalColor(child, MCSC_TITLEBK, Ref(c->selection));
    DateTime_SetMonthCalColor(child, MCSC_TITLETEXT, Ref(c->selectionText));
  }
  return TRUE;
}

}  // namespace

// Only records the number. Windows change when DecorateWindow runs or when they next paint or ask
// for control colours.
bool ApplyTheme(int styleNum) {
  if (styleNum < 0 || styleNum > 5) return false;
  inForce = styleNum;
  return true;
}

int ThemeInForce() { return inForce; }

COLORREF ThemeCapacityColour(bool enabled) {
  // Uses ThemeColoursFor rather than Styled, so theme 0 also answers with its own capacity
  // colours.
  const app::ThemeColours* c = app::ThemeColoursFor(inForce);
  return Ref(enabled ? c->capacity : c->capacityDisabled);
}

std::optional<LRESULT> ThemeControlColour(UINT message, WPARAM wParam, LPARAM lParam) {
  const app::ThemeColours* c = Styled();
  if (!c) return std::nullopt;
  const auto dc = reinterpret_cast<HDC>(wParam);
  const auto control = reinterpret_cast<HWND>(lParam);
  // For WM_CTLCOLORDLG, lParam is the dialog itself, so the class check is skipped for that
  // message.
  if (message != WM_CTLCOLORDLG && IsClass(control, DATETIMEPICK_CLASSW)) {
    // The date picker takes its background from here but writes its text
    // in the system's colour: a dark theme leaves it the system's look, so
    // that the date stays readable.
    if (app::IsDarkTheme(*c)) {
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    return Paint(dc, c->fieldText, c->field);
  }
  switch (message) {
    case WM_CTLCOLORDLG: return Paint(dc, c->text, c->window);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      // IsMemo tests for the edit class, so list boxes always get the field colours.
      if (IsMemo(control)) return Paint(dc, c->memoText, c->memo);
      return Paint(dc, c->fieldText, c->field);
    case WM_CTLCOLORSTATIC:
      // Read-only and disabled edits come here too.
      if (IsMemo(control)) return Paint(dc, c->memoText, c->memo);
      // Read-only and disabled edits keep the field background, so they still look like entry
      // fields.
      if (IsClass(control, WC_EDITW)) {
        return Paint(dc, IsWindowEnabled(control) ? c->fieldText : c->disabledText, c->field);
      }
      return Paint(dc, IsWindowEnabled(control) ? c->text : c->disabledText, c->window);
    // Only the area around buttons handled by the system uses this; themed push buttons paint
    // themselves.
    case WM_CTLCOLORBTN: return Paint(dc, c->buttonText, c->window);
    default: return std::nullopt;
  }
}

void DecorateWindow(HWND window) {
  if (!window) return;
  const app::ThemeColours* c = app::ThemeColoursFor(inForce);
  // Light and unstyled themes pass false, which turns a dark title bar off again.
  DarkTitleBar(window, c && app::IsDarkTheme(*c));
  Subclass(window, 0);
  EnumChildWindows(window, DecorateChild, 0);
  // Erasing on repaint lets the top-level subclass fill the new background at once.
  InvalidateRect(window, nullptr, TRUE);
}

}  // namespace tamberlo::winwindow
