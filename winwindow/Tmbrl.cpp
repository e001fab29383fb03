// The main window FrmTmbrl on Windows (winwindow/Tmbrl.h).
#include "winwindow/Tmbrl.h"

#include <commctrl.h>
#include <uxtheme.h>
#include <windowsx.h>

#include <algorithm>
#include <cstring>

#include "app/condition_days.h"
#include "app/results.h"
#include "app/texts.h"
#include "version.h"
#include "winwindow/OK_Close.h"
#include "winwindow/dialogs.h"
#include "winwindow/folder_fields.h"
#include "winwindow/run_panel.h"
#include "winwindow/stored_date.h"
#include "winwindow/themes.h"
#include "winwindow/wide.h"

#ifndef WM_DPICHANGED
// Defined only when the included headers lack it, so that HandleMessage can still name the message
// sent when the window's pixels per inch change.
#define WM_DPICHANGED 0x02E0
#endif

namespace tamberlo::winwindow {

// The status bar's point size. FormResize sets it from dpi_, and ApplyStatusFont compares it with
// appliedStatusFontSize_ so that it remakes the font only when the size has changed.
int StatusFontSize = 8;

namespace {

using app::layout::CaptionKind;

// Create registers this class only when GetClassInfoExW cannot find it, so a second window made in
// the same instance reuses the registration and RegisterClassExW is not called again.
constexpr wchar_t kClassName[] = L"TamberloFrmTmbrl";
// The same style goes to CreateWindowExW and AdjustWindowRectEx, so the outer size worked out in
// Create gives exactly the designed client area. WS_THICKFRAME lets the user resize, and each
// resize reaches Layout through WM_SIZE.
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
constexpr COLORREF kCapacityRed = RGB(0xd0, 0, 0);
// Layout adds this, scaled, to each combo box's height. At 144 dpi that is 300 extra pixels for
// the list.
constexpr int kComboListHeight = 200;  // the drop-down list, in 96-dpi units
// Each control made by CreateControls takes the next id, so the ids follow the creation order from
// 100 upwards and never meet IDOK or IDCANCEL, which IsDialogMessageW sends for Enter and Esc.
constexpr int kFirstControlId = 100;   // clear of IDOK and IDCANCEL
// MakeCloseGlyph gets this scaled, while FitCaptions passes it unscaled to CaptionRoom, because
// captions are measured in 96-dpi units.
constexpr int kGlyphSize = 12;         // BitBtn1's close glyph, in 96-dpi units

// A function of a later Windows, when this one has it.
template <typename Function>
Function SystemFunction(const wchar_t* module, const char* name) {
  // GetModuleHandleW only finds a module that is already loaded and loads nothing. When the module
  // or the export is missing, the result is null and callers must test it.
  const HMODULE handle = GetModuleHandleW(module);
  const FARPROC found = handle ? GetProcAddress(handle, name) : nullptr;
  Function function = nullptr;
  static_assert(sizeof function == sizeof found);
  // The FARPROC's bits are copied into the wanted function-pointer type instead of being cast
  // between unrelated function types; the static_assert above guarantees the sizes match.
  std::memcpy(&function, &found, sizeof function);
  return function;
}

int ScreenDpi() {
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  // A value of zero or less falls back to 96, so the MulDiv(…, dpi_) divisions elsewhere never get
  // a zero divisor from here.
  return dpi > 0 ? dpi : 96;
}

// The window's pixels per inch (its monitor's, per-monitor aware), else
// the screen's.
int WindowDpi(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  // Static, so the lookup runs once per process; it stays null on systems whose user32 has no
  // GetDpiForWindow.
  static const auto getDpiForWindow = SystemFunction<GetDpiForWindowFunction>(L"user32.dll", "GetDpiForWindow");
  if (getDpiForWindow && window) {
    // A zero answer is treated like a missing function and falls through to the screen's value.
    if (const UINT dpi = getDpiForWindow(window)) return static_cast<int>(dpi);
  }
  return ScreenDpi();
}

std::wstring TextOf(HWND window) {
  // The buffer has room for the terminating nul that GetWindowTextW writes; the resize then keeps
  // only the characters actually copied, dropping the nul.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

void SetText(HWND window, const app::Text& text, int langNum) {
  SetWindowTextW(window, Wide(text.For(langNum)).c_str());
}

// Only BST_CHECKED counts, so an indeterminate state reads as unchecked.
bool Checked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// A menu item's caption, by command or (for a submenu) by position.
void SetItemText(HMENU menu, UINT item, bool byPosition, const std::wstring& text) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  // Only MIIM_STRING is set, so the item's id, type and check mark stay as they are.
  info.fMask = MIIM_STRING;
  info.dwTypeData = const_cast<wchar_t*>(text.c_str());
  // Captions by position are used for the two submenus, which have no command ids. In PopupMenu2
  // the positions are 0 and 1 for the languages, 2 for the separator, 3 for N3 and 4 for Extras.
  SetMenuItemInfoW(menu, item, byPosition ? TRUE : FALSE, &info);
}

// The item is appended at the position equal to the current item count, with an empty caption
// until SetLangNum fills it; radio items show a dot instead of a tick, as used for the six theme
// items.
void AddItem(HMENU menu, UINT item, bool radio = false) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STRING;
  info.fType = MFT_STRING | (radio ? MFT_RADIOCHECK : 0);
  info.wID = item;
  wchar_t empty[] = L"";
  info.dwTypeData = empty;
  InsertMenuItemW(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &info);
}

// A speed button: a click does not take the keyboard focus (so a folder
// field is not left when its browse button is clicked).
LRESULT CALLBACK SpeedButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  // Mouse messages carry client coordinates, so the test is against the button's client rectangle.
  auto inside = [&] {
    RECT r;
    GetClientRect(button, &r);
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    return PtInRect(&r, at) != FALSE;
  };
  switch (message) {
    // The press and double click are answered here without DefSubclassProc, so the button's own
    // handler, which would take the focus, never sees them.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetCapture(button);
      SendMessageW(button, BM_SETSTATE, TRUE, 0);
      return 0;
    case WM_MOUSEMOVE:
      // While captured, the pressed look follows the pointer in and out of the button, as a normal
      // push button does.
      if (GetCapture() == button) SendMessageW(button, BM_SETSTATE, inside() ? TRUE : FALSE, 0);
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == button) {
        // The pointer is tested before ReleaseCapture, because releasing sends WM_CAPTURECHANGED.
        const bool clicked = inside();
        ReleaseCapture();
        SendMessageW(button, BM_SETSTATE, FALSE, 0);
        if (clicked) {
          // Default handling was skipped, so BN_CLICKED is sent here by hand; the parent's
          // OnCommand routes it to the matching SpeedButtonNClick.
          SendMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                       reinterpret_cast<LPARAM>(button));
        }
      }
      return 0;
    // When capture is lost to another window, the pressed look is cleared, and the message then
    // goes on to default handling.
    case WM_CAPTURECHANGED: SendMessageW(button, BM_SETSTATE, FALSE, 0); break;
    default: break;
  }
  return DefSubclassProc(button, message, wParam, lParam);
}

// The close glyph of BitBtn1: a cross of |size| pixels in |colour|, the
// rest transparent.
HICON MakeCloseGlyph(int size, COLORREF colour) {
  const HDC screen = GetDC(nullptr);
  const HDC dc = CreateCompatibleDC(screen);
  const HBITMAP colourBits = CreateCompatibleBitmap(screen, size, size);
  const HBITMAP maskBits = CreateBitmap(size, size, 1, 1, nullptr);
  // The stroke is a sixth of the size but at least 2. For example, size 18 (12 at 144 dpi) gives
  // stroke 3, and the diagonals run from 1 to 16.
  const int stroke = std::max(2, size / 6);
  // Fills the bitmap with |ground| and draws both diagonals in |ink| with a pen |stroke| wide.
  auto cross = [&](HBITMAP bits, DWORD ground, COLORREF ink) {
    const HGDIOBJ oldBits = SelectObject(dc, bits);
    PatBlt(dc, 0, 0, size, size, ground);
    const HPEN pen = CreatePen(PS_SOLID, stroke, ink);
    const HGDIOBJ oldPen = SelectObject(dc, pen);
    const int a = stroke / 2, b = size - 1 - stroke / 2;
    MoveToEx(dc, a, a, nullptr);
    LineTo(dc, b, b);
    MoveToEx(dc, a, b, nullptr);
    LineTo(dc, b, a);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    SelectObject(dc, oldBits);
  };
  cross(maskBits, WHITENESS, RGB(0, 0, 0));  // the mask: black where the cross is
  // The colour bitmap needs a black ground: where the mask is white the icon leaves the background
  // as it is, and where it is black it shows this colour.
  cross(colourBits, BLACKNESS, colour);
  // TRUE makes an icon, so the hotspot fields are ignored.
  ICONINFO info{TRUE, 0, 0, maskBits, colourBits};
  const HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect makes its own copies of the bitmaps, so they can be freed here. The caller
  // owns the returned icon, which FitCaptions keeps in closeGlyph_.
  DeleteObject(maskBits);
  DeleteObject(colourBits);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return icon;
}

}  // namespace

// No window exists yet; Create makes it.
TFrmTmbrl::TFrmTmbrl(Win32Dialogs& dialogs, lastaccess::ILastAccessStore& lastAccessStore)
    : LastAccess(lastAccessStore, dialogs), dialogs_(dialogs) {}

TFrmTmbrl::~TFrmTmbrl() {
  // The helpers are released first and the window destroyed next; the fonts are freed only after
  // the controls that use them are gone.
  fields_.reset();
  runPanel_.reset();
  if (Form) DestroyWindow(Form);
  // The menus are never attached to a window as its menu bar, so they are destroyed here
  // explicitly.
  for (HMENU menu : {PopupMenu1, PopupMenu2}) {
    if (menu) DestroyMenu(menu);
  }
  // The tooltip is owned by Form and may already have gone with it, hence the IsWindow test.
  if (tooltip_ && IsWindow(tooltip_)) DestroyWindow(tooltip_);
  if (closeGlyph_) DestroyIcon(closeGlyph_);
  FreeFonts();
}

// ---- Creation ----

bool TFrmTmbrl::Create(HINSTANCE instance) {
  // The date classes are for the date pickers; the Win95 classes cover the list view, status bar
  // and tooltip.
  INITCOMMONCONTROLSEX classes{sizeof classes, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_DATE_CLASSES};
  InitCommonControlsEx(&classes);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  if (!GetClassInfoExW(instance, kClassName, &windowClass)) {
    windowClass = WNDCLASSEXW{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    // The icon is resource 1 of the program when it exists, otherwise the system's default.
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    if (!windowClass.hIcon) windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // COLOR_BTNFACE + 1 is the system-colour convention that the class brush accepts in place of a
    // real brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassExW(&windowClass)) return false;
  }
  const std::wstring title = Wide(app::texts::kWindow.For(LangNum));
  // |this| goes in as the creation parameter. WindowProc stores it on WM_NCCREATE and sets Form,
  // so Form is valid as soon as this call returns. The position and size are only provisional.
  if (!CreateWindowExW(0, kClassName, title.c_str(), kFormStyle, 50, 50, 640, 480, nullptr, nullptr, instance, this)) {
    return false;
  }
  // The pixels per inch are read after creation because the window's monitor decides them.
  dpi_ = WindowDpi(Form);
  // The designed client area, in the window's pixels.
  RECT outer{0, 0, Scaled(app::layout::kDesignWidth), Scaled(app::layout::kDesignHeight)};
  // For example, a design 500 units wide at 144 dpi gives a 750-pixel client area, and this call
  // adds the frame and caption around it.
  AdjustWindowRectEx(&outer, kFormStyle, FALSE, 0);
  SetWindowPos(Form, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // CreateControls fills placed_, which Layout and FitCaptions walk.
  CreateControls(instance);
  CreateMenus();
  fields_ = std::make_unique<FolderFields>(*this);
  // The dialogs take Form as their owner before RunPanel is made.
  dialogs_.SetOwner(Form);
  runPanel_ = std::make_unique<RunPanel>(*this, dialogs_);
  Layout();  // the captions are fitted to the controls' widths
  // SetLangNum sets every caption and then calls FitCaptions, which measures the controls that
  // Layout has just sized.
  SetLangNum(LangNum);
  DecorateWindow(Form);
  return true;
}

// Controls are made with size zero until Layout places them. A name with no app::layout place is
// still made but never joins placed_, so Layout and FitCaptions skip it.
HWND TFrmTmbrl::MakeControl(const wchar_t* className, const char* name, DWORD style, DWORD exStyle, int id) {
  const HWND control =
      CreateWindowExW(exStyle, className, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, 0, 0, 0, 0, Form,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  if (const app::layout::ControlPlace* place = app::layout::PlaceOf(name)) placed_.push_back({control, place});
  return control;
}

// Win32's tab order is the order the controls are made in (their Z-order):
// the tab stops are made in the window's tab order, the others where they
// lie over or under their neighbours (Memo1 over JvListBox1, the and/or
// group's frame under its items).
void TFrmTmbrl::CreateControls(HINSTANCE) {
  // The id increases by one with each control made.
  int id = kFirstControlId;
  auto make = [&](const wchar_t* className, const char* name, DWORD style, DWORD exStyle = 0) {
    return MakeControl(className, name, style, exStyle, id++);
  };
  // WS_GROUP on every tab stop makes each one its own group, so arrow keys under IsDialogMessageW
  // stay inside it. The second radio item lacks WS_GROUP, so the arrows move between the two radio
  // items.
  constexpr DWORD kTab = WS_TABSTOP | WS_GROUP;
  Label2 = make(WC_STATICW, "Label2", SS_LEFT | SS_NOPREFIX);
  Button5 = make(WC_BUTTONW, "Button5", BS_PUSHBUTTON);
  Button2 = make(WC_BUTTONW, "Button2", BS_PUSHBUTTON);
  Button3 = make(WC_BUTTONW, "Button3", BS_PUSHBUTTON);
  Button4 = make(WC_BUTTONW, "Button4", BS_PUSHBUTTON);
  ShowWindow(Button4, SW_HIDE);

  Memo1 = make(WC_EDITW, "Memo1", ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, WS_EX_CLIENTEDGE);
  // A limit of 0 lifts the edit control's default text limit to its maximum.
  SendMessageW(Memo1, EM_SETLIMITTEXT, 0, 0);
  ShowWindow(Memo1, SW_HIDE);
  // LVS_OWNERDATA means the list holds no items of its own; it asks for them through WM_NOTIFY,
  // which HandleMessage passes to runPanel_->OnNotify.
  JvListBox1 = make(WC_LISTVIEWW, "JvListBox1",
                    LVS_REPORT | LVS_OWNERDATA | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | kTab,
                    WS_EX_CLIENTEDGE);
  ListView_SetExtendedListViewStyle(JvListBox1, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  LVCOLUMNW column{};
  column.mask = LVCF_WIDTH;
  // PlaceOf must find JvListBox1 here, since the result is dereferenced. The single, headerless
  // column is as wide as the designed list.
  column.cx = Scaled(app::layout::PlaceOf("JvListBox1")->design.width);
  SendMessageW(JvListBox1, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));

  RadioItems[0] = make(WC_BUTTONW, "JvRadioGroup1Item0", BS_AUTORADIOBUTTON | kTab);
  RadioItems[1] = make(WC_BUTTONW, "JvRadioGroup1Item1", BS_AUTORADIOBUTTON);
  // The first radio item starts checked, so RadioItemIndex reads 0 until settings change it.
  SendMessageW(RadioItems[0], BM_SETCHECK, BST_CHECKED, 0);
  CheckBox4 = make(WC_BUTTONW, "CheckBox4", BS_AUTOCHECKBOX | kTab);
  CheckBox6 = make(WC_BUTTONW, "CheckBox6", BS_AUTOCHECKBOX | kTab);
  CheckBox5 = make(WC_BUTTONW, "CheckBox5", BS_AUTOCHECKBOX | kTab);
  JvCheckBox1 = make(WC_BUTTONW, "JvCheckBox1", BS_AUTOCHECKBOX | WS_GROUP);
  // Its red caption: the system's visual style would paint its own colour.
  SetWindowTheme(JvCheckBox1, L"", L"");
  Button6 = make(WC_BUTTONW, "Button6", BS_PUSHBUTTON | WS_GROUP);
  ShowWindow(Button6, SW_HIDE);
  // Button6 starts hidden and disabled.
  EnableWindow(Button6, FALSE);

  HWND* boxes[] = {&CheckBox1, &CheckBox2, &CheckBox3};
  HWND* pickers[] = {&DateTimePicker1, &DateTimePicker2, &DateTimePicker3};
  const char* boxNames[] = {"CheckBox1", "CheckBox2", "CheckBox3"};
  const char* pickerNames[] = {"DateTimePicker1", "DateTimePicker2", "DateTimePicker3"};
  // Each date box is made just before its picker, so Tab goes from the box to its date.
  for (int i = 0; i < 3; ++i) {
    *boxes[i] = make(WC_BUTTONW, boxNames[i], BS_AUTOCHECKBOX | BS_VCENTER | kTab);
    *pickers[i] = make(DATETIMEPICK_CLASSW, pickerNames[i], DTS_SHORTDATEFORMAT | kTab);
    // The fixed format keeps the display the same whatever the user's locale is.
    SendMessageW(*pickers[i], DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(L"yyyy/MM/dd"));
  }
  Button1 = make(WC_BUTTONW, "Button1", BS_PUSHBUTTON | kTab);
  BitBtn1 = make(WC_BUTTONW, "BitBtn1", BS_PUSHBUTTON | kTab);

  Label3 = make(WC_STATICW, "Label3", SS_LEFT | SS_NOPREFIX);
  ComboBox1 = make(WC_COMBOBOXW, "ComboBox1", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | kTab);
  SpeedButton1 = make(WC_BUTTONW, "SpeedButton1", BS_PUSHBUTTON | WS_GROUP);
  SpeedButton3 = make(WC_BUTTONW, "SpeedButton3", BS_PUSHBUTTON);
  Label1 = make(WC_STATICW, "Label1", SS_LEFT | SS_NOPREFIX);
  ComboBox2 = make(WC_COMBOBOXW, "ComboBox2", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | kTab);
  SpeedButton2 = make(WC_BUTTONW, "SpeedButton2", BS_PUSHBUTTON | WS_GROUP);
  SpeedButton4 = make(WC_BUTTONW, "SpeedButton4", BS_PUSHBUTTON);
  for (HWND button : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4}) {
    // All four browse buttons share SpeedButtonProc under subclass id 1.
    SetWindowSubclass(button, SpeedButtonProc, 1, 0);
  }
  // Placeholder texts until ApplySettings sets the folders.
  SetWindowTextW(ComboBox1, L"ComboBox1");
  SetWindowTextW(ComboBox2, L"ComboBox2");

  // Under its items (Z-order), so that its frame never paints over them.
  JvRadioGroup1 = make(WC_BUTTONW, "JvRadioGroup1", BS_GROUPBOX | WS_GROUP);
  JvStatusBar1 =
      make(STATUSCLASSNAMEW, "JvStatusBar1", SBARS_SIZEGRIP | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER);

  // The tooltip is a popup owned by Form. TTS_ALWAYSTIP makes it show even while the window is
  // inactive.
  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0,
                             0, Form, nullptr, GetModuleHandleW(nullptr), nullptr);
  // SetLangNum writes hints_[0] and hints_[1] by index, so this order has to match it.
  hints_ = {{Button5, {}}, {JvCheckBox1, {}}};
  for (const Hint& hint : hints_) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // TTF_IDISHWND with TTF_SUBCLASS makes uId the control itself, and the tooltip watches that
    // control's mouse messages without the window relaying them.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = Form;
    tool.uId = reinterpret_cast<UINT_PTR>(hint.control);
    wchar_t empty[] = L"";
    tool.lpszText = empty;
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

// The window's pop-up menu and CheckBox1's.
void TFrmTmbrl::CreateMenus() {
  // PopupMenu1 holds only the N1 item, whose click goes to onN1Click.
  PopupMenu1 = CreatePopupMenu();
  AddItem(PopupMenu1, kN1Item);

  PopupMenu2 = CreatePopupMenu();
  AddItem(PopupMenu2, kLang0Item);
  AddItem(PopupMenu2, kLang1Item);
  // This separator sits at position 2, which puts N3 at 3 and Extras at 4, the positions
  // SetLangNum uses.
  AppendMenuW(PopupMenu2, MF_SEPARATOR, 0, nullptr);  // N2
  N3 = CreatePopupMenu();
  // The theme items take consecutive ids, and OnMenuItem maps a click back to 0 to 5 by
  // subtraction.
  for (UINT i = 0; i < 6; ++i) AddItem(N3, kTheme0Item + i, true);
  AppendMenuW(PopupMenu2, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(N3), L"");
  Extras = CreatePopupMenu();
  for (UINT item : {kHistogramItem, kFreeSpaceItem, kSinceLastItem, kRecordRunsItem, kAuditItem}) {
    AddItem(Extras, item);
  }
  AppendMenuW(Extras, MF_SEPARATOR, 0, nullptr);
  AddItem(Extras, kSkipSameItem);
  AddItem(Extras, kVerifyItem);
  AppendMenuW(PopupMenu2, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(Extras), L"");
  // The program's version, for reports: a line of the menu, not a command.
  AppendMenuW(PopupMenu2, MF_SEPARATOR, 0, nullptr);
  const std::wstring version = L"Tamberlo " + Wide(kVersion);
  // Grayed, so it can never be chosen; SetLangNum never changes its caption.
  AppendMenuW(PopupMenu2, MF_STRING | MF_GRAYED, kVersionItem, version.c_str());
}

// ---- Captions, fonts, places ----

void TFrmTmbrl::SetLangNum(int langNum) {
  // The language is stored and passed to the dialogs even before the window exists; captions are
  // set only once Form does.
  LangNum = langNum;
  dialogs_.SetLangNum(langNum);
  if (!Form) return;
  using namespace app::texts;
  SetText(Form, kWindow, langNum);
  SetText(Label2, kLabel2, langNum);
  SetText(Button5, kBlockedCaption, langNum);
  SetText(Button2, kButton2, langNum);
  // Button3's caption depends on which view is shown: Memo1 visible gives the "back" text.
  SetText(Button3, IsWindowVisible(Memo1) ? kButton3Back : kButton3List, langNum);
  SetText(Button4, kButton4, langNum);
  SetText(BitBtn1, kBitBtn1, langNum);
  SetText(Label3, kLabel3, langNum);
  SetText(Label1, kLabel1, langNum);
  SetText(SpeedButton1, kSpeedBelow, langNum);
  SetText(SpeedButton2, kSpeedBelow, langNum);
  SetText(SpeedButton3, kSpeedAll, langNum);
  SetText(SpeedButton4, kSpeedAll, langNum);
  SetText(JvCheckBox1, kJvCheckBox1, langNum);
  SetText(JvRadioGroup1, kJvRadioGroup1, langNum);
  SetText(RadioItems[0], kAnd, langNum);
  SetText(RadioItems[1], kOr, langNum);
  SetText(CheckBox4, kCheckBox4, langNum);
  SetText(CheckBox6, kCheckBox6, langNum);
  SetText(CheckBox5, kCheckBox5, langNum);
  SetText(Button1, kButton1, langNum);
  SetText(Button6, kButton6, langNum);
  SetText(CheckBox1, kCheckBox1, langNum);
  SetText(CheckBox2, kCheckBox2, langNum);
  SetText(CheckBox3, kCheckBox3, langNum);
  // The date boxes' captions take two lines in English only.
  for (HWND box : {CheckBox1, CheckBox2, CheckBox3}) {
    const LONG_PTR style = GetWindowLongPtrW(box, GWL_STYLE);
    SetWindowLongPtrW(box, GWL_STYLE,
                      langNum != 0 ? style | BS_MULTILINE : style & ~static_cast<LONG_PTR>(BS_MULTILINE));
    InvalidateRect(box, nullptr, TRUE);
  }
  SetItemText(PopupMenu1, kN1Item, false, Wide(kN1.For(langNum)));
  SetItemText(PopupMenu2, kLang0Item, false, Wide(kLANG0.For(langNum)));
  SetItemText(PopupMenu2, kLang1Item, false, Wide(kLANG1.For(langNum)));
  SetItemText(PopupMenu2, 3, true, Wide(kN3.For(langNum)));
  for (UINT i = 0; i < 6; ++i) SetItemText(N3, kTheme0Item + i, false, Wide(kTheme[i].For(langNum)));
  SetItemText(PopupMenu2, 4, true, Wide(kExtras.For(langNum)));
  SetItemText(Extras, kHistogramItem, false, Wide(app::texts::kHistogramItem.For(langNum)));
  SetItemText(Extras, kFreeSpaceItem, false, Wide(app::texts::kFreeSpaceItem.For(langNum)));
  SetItemText(Extras, kSinceLastItem, false, Wide(app::texts::kSinceLastItem.For(langNum)));
  SetItemText(Extras, kRecordRunsItem, false, Wide(app::texts::kRecordRunsItem.For(langNum)));
  SetItemText(Extras, kAuditItem, false, Wide(app::texts::kAuditItem.For(langNum)));
  SetItemText(Extras, kSkipSameItem, false, Wide(kSkipSame.For(langNum)));
  SetItemText(Extras, kVerifyItem, false, Wide(kVerify.For(langNum)));
  // The captions are set first so that FitCaptions measures the new texts; the hints come last.
  UpdateMenuMarks();
  FitCaptions();
  hints_[0].text = Wide(kBlockedHint.For(langNum));
  hints_[1].text = Wide(kJvCheckBox1Hint.For(langNum));
  UpdateHints();
}

// Every hint for |control| gets the text; an unknown control changes nothing, but the tips are
// still refreshed.
void TFrmTmbrl::SetHint(HWND control, std::string_view utf8) {
  for (Hint& hint : hints_) {
    if (hint.control == control) hint.text = Wide(utf8);
  }
  UpdateHints();
}

// The window shows its controls' hints only in English, whatever text a
// handler has given them (the switch sets Japanese hints too).
void TFrmTmbrl::UpdateHints() {
  if (!tooltip_) return;
  for (const Hint& hint : hints_) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = Form;
    tool.uId = reinterpret_cast<UINT_PTR>(hint.control);
    // A local copy gives lpszText a writable buffer. With LangNum 0 each tip is emptied.
    std::wstring text = LangNum != 0 ? hint.text : std::wstring();
    tool.lpszText = text.data();
    SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  // Deactivating stops the tooltip showing at all.
  SendMessageW(tooltip_, TTM_ACTIVATE, LangNum != 0 ? TRUE : FALSE, 0);
}

std::wstring TFrmTmbrl::HintOf(HWND control) const {
  if (!tooltip_) return {};
  // Holds at most 511 characters; the zeroed buffer makes a failed request return an empty string.
  wchar_t text[512] = {};
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = Form;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = text;
  SendMessageW(tooltip_, TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&tool));
  return text;
}

// Fonts are cached by pixel height and weight with a linear search, so Font(18, false) called
// twice returns the same handle. A negative height asks for that character height in pixels.
HFONT TFrmTmbrl::Font(int pixels, bool bold) {
  for (const auto& [key, font] : fonts_) {
    if (key.first == pixels && key.second == bold) return font;
  }
  const HFONT font =
      CreateFontW(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Meiryo UI");
  fonts_.push_back({{pixels, bold}, font});
  return font;
}

void TFrmTmbrl::FreeFonts() {
  // The status font is kept outside the cache and is freed on its own.
  for (const auto& entry : fonts_) DeleteObject(entry.second);
  fonts_.clear();
  if (statusFont_) DeleteObject(statusFont_);
  statusFont_ = nullptr;
}

// Every control in its font (app::layout's, at the window's pixels per
// inch); a caption wider than its room is shrunk to fit
// (app::layout::FitCaptionPixels, measured with the font it is shown in).
void TFrmTmbrl::FitCaptions() {
  if (!Form) return;
  // BitBtn1's glyph, at the window's pixels per inch.
  const HICON glyph = MakeCloseGlyph(Scaled(kGlyphSize), RGB(0x30, 0x30, 0x30));
  // The new glyph is set before the old one is destroyed, so the button never holds a destroyed
  // icon.
  SendMessageW(BitBtn1, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(glyph));
  if (closeGlyph_) DestroyIcon(closeGlyph_);
  closeGlyph_ = glyph;
  const HDC dc = GetDC(Form);
  for (const Placed& p : placed_) {
    const app::layout::ControlPlace& place = *p.place;
    // Controls without a caption keep the layout's own size.
    int pixels = place.fontPixels;
    // The and/or group's title stands in its frame, 7 pixels in from each
    // side; the system cuts it off at the frame where it is wider.
    const bool groupTitle = p.control == JvRadioGroup1;
    const CaptionKind kind = groupTitle ? CaptionKind::kLabel : place.caption;
    if (kind != CaptionKind::kNone) {
      RECT r;
      GetWindowRect(p.control, &r);
      // The width goes back to 96-dpi units. For example, 150 pixels at 144 dpi gives 100, minus
      // 14 for the group's title gives 86.
      const int width = MulDiv(r.right - r.left, 96, dpi_) - (groupTitle ? 14 : 0);
      const std::string text = app::layout::MeasuredCaption(kind, Narrow(TextOf(p.control)));
      // Each candidate line is measured in the font it would be shown in at the window's pixels;
      // the width comes back in 96-dpi units, so 120 pixels at 144 dpi gives 80.
      pixels = app::layout::FitCaptionPixels(
          text, app::layout::CaptionRoom(kind, width, p.control == BitBtn1 && closeGlyph_ ? kGlyphSize : 0),
          place.fontPixels, [&](std::string_view line, int linePixels) {
            // Font's cache means that sizes tried repeatedly do not create new fonts.
            const HGDIOBJ before = SelectObject(dc, Font(Scaled(linePixels), place.bold));
            const std::wstring wide = Wide(line);
            SIZE size{};
            GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
            SelectObject(dc, before);
            return MulDiv(size.cx, 96, dpi_);
          });
    }
    SendMessageW(p.control, WM_SETFONT, reinterpret_cast<WPARAM>(Font(Scaled(pixels), place.bold)), TRUE);
  }
  ReleaseDC(Form, dc);
  // The radio items take the group's font size, never bold.
  const int radioPixels = app::layout::PlaceOf("JvRadioGroup1")->fontPixels;
  for (HWND item : RadioItems)
    SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(Font(Scaled(radioPixels), false)), TRUE);
  // The status font is remade only once one exists; resetting appliedStatusFontSize_ forces
  // ApplyStatusFont to rebuild it at the current dpi_.
  if (statusFont_) {
    appliedStatusFontSize_ = 0;
    ApplyStatusFont();
  }
}

// Each control where app::layout::Anchored puts it in the client area (in
// 96-dpi units), at the window's pixels per inch.
void TFrmTmbrl::Layout() {
  // placed_ is still empty during CreateWindowExW's own WM_SIZE, so that call places nothing.
  if (!Form || placed_.empty()) return;
  RECT client;
  GetClientRect(Form, &client);
  // For example, a 960-pixel client at 144 dpi is 640 units wide for app::layout::Anchored.
  const int width = MulDiv(client.right, 96, dpi_), height = MulDiv(client.bottom, 96, dpi_);
  for (const Placed& p : placed_) {
    const app::layout::Rect r = app::layout::Anchored(*p.place, width, height);
    const int left = Scaled(r.left), top = Scaled(r.top);
    // Both edges are scaled separately rather than the width, so neighbours that share an edge in
    // units share it in pixels too.
    const int right = Scaled(r.left + r.width), bottom = Scaled(r.top + r.height);
    int shownHeight = bottom - top;
    if (p.control == ComboBox1 || p.control == ComboBox2) {
      // The window of a drop-down combo box holds its list too.
      SendMessageW(p.control, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), shownHeight - 6);
      shownHeight += Scaled(kComboListHeight);
    }
    SetWindowPos(p.control, nullptr, left, top, right - left, shownHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    if (p.control == JvRadioGroup1) {
      // The radio items are placed relative to their group's top-left corner.
      for (int i = 0; i < 2; ++i) {
        const app::layout::Rect item = app::layout::RadioItemPlace(i);
        SetWindowPos(RadioItems[i], nullptr, left + Scaled(item.left), top + Scaled(item.top), Scaled(item.width),
                     Scaled(item.height), SWP_NOZORDER | SWP_NOACTIVATE);
      }
    }
  }
  // CheckBox6 lies over the right part of CheckBox4, which is made before
  // it (the tab order): CheckBox4 keeps only its left part.
  RECT box4, box6;
  GetWindowRect(CheckBox4, &box4);
  GetWindowRect(CheckBox6, &box6);
  // This is how far CheckBox6 starts from CheckBox4's left edge. For example, a 200-pixel
  // CheckBox4 with CheckBox6 starting 120 pixels in keeps a 120-pixel region; no region is set
  // unless the overlap is partial.
  const int visible = box6.left - box4.left;
  if (visible > 0 && visible < box4.right - box4.left) {
    SetWindowRgn(CheckBox4, CreateRectRgn(0, 0, visible, box4.bottom - box4.top), TRUE);
  }
  // -1 makes the second part run to the bar's right edge.
  int parts[2] = {Scaled(app::layout::kStatusPanel0Width), -1};
  SendMessageW(JvStatusBar1, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
}

// ---- Settings ----

void TFrmTmbrl::SetBoxChecked(HWND box, bool checked) {
  // A box already in the wanted state is left alone, so onDateBoxClick runs only on a real change.
  if (Checked(box) == checked) return;
  SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  // A box set by the program runs its click reaction, as a click does.
  const HWND dateBoxes[] = {CheckBox1, CheckBox2, CheckBox3};
  for (int kind = 0; kind < 3; ++kind) {
    // Kind 0 to 2 follows the same box order as OnCommand.
    if (box == dateBoxes[kind] && onDateBoxClick) onDateBoxClick(kind);
  }
}

void TFrmTmbrl::ApplySettings(const app::Settings& settings) {
  // The optional is kept as read, so a value that was absent is written back absent; absent shows
  // as unchecked.
  freeSpaceStored_ = settings.freeSpaceCheck;
  CheckMenuItem(Extras, kFreeSpaceItem, MF_BYCOMMAND | (settings.freeSpaceCheck.value_or(false) ? MF_CHECKED : 0));
  recordRunsStored_ = settings.recordRuns;
  CheckMenuItem(Extras, kRecordRunsItem, MF_BYCOMMAND | (settings.recordRuns.value_or(false) ? MF_CHECKED : 0));
  jobs_ = settings.jobs;
  // fields_ exists only after Create, so settings can be applied only after it.
  fields_->SetText(true, settings.sourceFolder);
  fields_->SetText(false, settings.destinationFolder);
  SetRadioItemIndex(settings.mode);
  const HWND boxes[] = {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6};
  // settings.boxes must have no more than the six boxes listed here.
  for (std::size_t i = 0; i < settings.boxes.size(); ++i) SetBoxChecked(boxes[i], settings.boxes[i]);
  // These flags remember whether the values were present, so that CollectSettings writes them back
  // even when they are now off.
  skipSameHeld_ = settings.skipSame.has_value();
  verifyHeld_ = settings.verify.has_value();
  CheckMenuItem(Extras, kSkipSameItem, MF_BYCOMMAND | (settings.skipSame.value_or(false) ? MF_CHECKED : 0));
  CheckMenuItem(Extras, kVerifyItem, MF_BYCOMMAND | (settings.verify.value_or(false) ? MF_CHECKED : 0));
  if (!settings.createDate) return;  // the reading stopped before the dates

  // A stored date that is empty or unreadable gives way to its default.
  const std::wstring pattern = StoredDatePattern();
  SYSTEMTIME now;
  GetLocalTime(&now);
  const app::CalendarDay today = CalendarDayOf(now);
  auto setDate = [&](HWND picker, const std::optional<std::string>& stored, const app::CalendarDay& fallback) {
    // An empty or unreadable stored date fails to parse and takes the fallback day.
    SYSTEMTIME day = ParseStoredDate(pattern, stored.value_or(std::string())).value_or(Day(fallback));
    SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&day));
    return day;
  };
  // The created date is set first because the modified date's default is derived from the day
  // actually shown in DateTimePicker3.
  const SYSTEMTIME created = setDate(DateTimePicker3, settings.createDate, app::DefaultCreatedDay(today));
  setDate(DateTimePicker2, settings.modifyDate, app::DefaultModifiedDay(CalendarDayOf(created)));
  setDate(DateTimePicker1, settings.accessDate, app::DefaultAccessedDay(today));
}

app::Settings TFrmTmbrl::CollectSettings() const {
  app::Settings s;
  // The outer window rectangle in screen coordinates, or all zero without a window.
  const RECT outer = OuterRect();
  s.left = outer.left;
  s.top = outer.top;
  s.width = outer.right - outer.left;
  s.height = outer.bottom - outer.top;
  s.theme = StyleNum;
  s.lang = LangNum;
  s.sourceFolder = Narrow(TextOf(ComboBox1));
  s.destinationFolder = Narrow(TextOf(ComboBox2));
  s.mode = RadioItemIndex();
  const HWND boxes[] = {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6};
  for (std::size_t i = 0; i < s.boxes.size(); ++i) s.boxes[i] = Checked(boxes[i]);
  // The initial value comes from LastAccess, not from a control.
  s.initialValue = LastAccess.OrgNDisLAUpd;
  s.jobs = jobs_;
  const bool skipSame = ItemChecked(kSkipSameItem), verify = ItemChecked(kVerifyItem);
  // Written when it was read or is checked now; a value that was absent and is still unchecked
  // stays absent.
  if (skipSameHeld_ || skipSame) s.skipSame = skipSame;
  if (verifyHeld_ || verify) s.verify = verify;
  const std::wstring pattern = StoredDatePattern();
  auto dateOf = [&](HWND picker) {
    // Zeroed first, so a picker that returns no date formats an all-zero day.
    SYSTEMTIME day{};
    SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&day));
    return FormatStoredDate(pattern, day);
  };
  s.createDate = dateOf(DateTimePicker3);
  s.modifyDate = dateOf(DateTimePicker2);
  s.accessDate = dateOf(DateTimePicker1);
  s.freeSpaceCheck = freeSpaceStored_;
  s.recordRuns = recordRunsStored_;
  return s;
}

void TFrmTmbrl::SetOuterGeometry(int left, int top, int width, int height) {
  // The outer minimum applies.
  width = std::max(width, Scaled(app::layout::kMinimumOuterWidth));
  height = std::max(height, Scaled(app::layout::kMinimumOuterHeight));
  SetWindowPos(Form, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT TFrmTmbrl::OuterRect() const {
  RECT r{};
  if (Form) GetWindowRect(Form, &r);
  return r;
}

int TFrmTmbrl::RadioItemIndex() const {
  for (int i = 0; i < 2; ++i) {
    if (Checked(RadioItems[i])) return i;
  }
  // -1 when neither item is checked, as after SetRadioItemIndex with an index other than 0 or 1.
  return -1;
}

void TFrmTmbrl::SetRadioItemIndex(int index) {
  for (int i = 0; i < 2; ++i) SendMessageW(RadioItems[i], BM_SETCHECK, i == index ? BST_CHECKED : BST_UNCHECKED, 0);
}

std::vector<std::string> TFrmTmbrl::HistoryItems(bool source) const { return fields_->Items(source); }

void TFrmTmbrl::SetHistory(bool source, const std::vector<std::string>& items, int currentIndex) {
  fields_->SetItems(source, items, currentIndex);
}

// ---- Status bar ----

std::wstring TFrmTmbrl::StatusPanelText(int panel) const {
  const LRESULT length = SendMessageW(JvStatusBar1, SB_GETTEXTLENGTHW, static_cast<WPARAM>(panel), 0);
  // The low word holds the length; the buffer adds room for the nul, which the resize below drops.
  std::wstring text(static_cast<std::size_t>(LOWORD(length)) + 1, L'\0');
  SendMessageW(JvStatusBar1, SB_GETTEXTW, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(text.data()));
  text.resize(LOWORD(length));
  return text;
}

void TFrmTmbrl::SetStatusPanelText(int panel, std::wstring_view text) {
  // Copied because a wstring_view need not end in a nul.
  const std::wstring shown(text);
  SendMessageW(JvStatusBar1, SB_SETTEXTW, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(shown.c_str()));
}

void TFrmTmbrl::ApplyStatusFont() {
  if (appliedStatusFontSize_ == StatusFontSize && statusFont_) return;
  appliedStatusFontSize_ = StatusFontSize;
  // Points become pixels at dpi_/72; for example, 8 points at 144 dpi is a height of -16.
  const HFONT font =
      CreateFontW(-MulDiv(StatusFontSize, dpi_, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Meiryo UI");
  SendMessageW(JvStatusBar1, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  // The old font is deleted only after the bar holds the new one.
  if (statusFont_) DeleteObject(statusFont_);
  statusFont_ = font;
}

// ---- Menus ----

bool TFrmTmbrl::ItemChecked(UINT item) const {
  // Only N1 lives in PopupMenu1. Every other item is looked up from PopupMenu2, where an
  // MF_BYCOMMAND search also goes into N3 and Extras; a missing item returns -1.
  const HMENU menu = item == kN1Item ? PopupMenu1 : PopupMenu2;
  const UINT state = GetMenuState(menu, item, MF_BYCOMMAND);
  return state != static_cast<UINT>(-1) && (state & MF_CHECKED) != 0;
}

void TFrmTmbrl::UpdateMenuMarks() {
  CheckMenuItem(PopupMenu2, kLang0Item, MF_BYCOMMAND | (LangNum == 0 ? MF_CHECKED : MF_UNCHECKED));
  CheckMenuItem(PopupMenu2, kLang1Item, MF_BYCOMMAND | (LangNum == 1 ? MF_CHECKED : MF_UNCHECKED));
  for (int i = 0; i < 6; ++i) {
    // Only the StyleNum item gets the mark; a StyleNum outside 0 to 5 marks none.
    CheckMenuItem(N3, kTheme0Item + static_cast<UINT>(i), MF_BYCOMMAND | (StyleNum == i ? MF_CHECKED : MF_UNCHECKED));
  }
  // No walk of the Extras while a run walks.
  const UINT idle = MF_BYCOMMAND | (Running() ? MF_GRAYED : MF_ENABLED);
  for (UINT item : {kHistogramItem, kSinceLastItem}) EnableMenuItem(Extras, item, idle);
  // The audit of the last run, once a run has judged files.
  EnableMenuItem(Extras, kAuditItem, runPanel_ && runPanel_->HasAudit() && !Running() ? MF_BYCOMMAND | MF_ENABLED : MF_BYCOMMAND | MF_GRAYED);
}

void TFrmTmbrl::OnMenuItem(UINT item) {
  // Theme ids are checked by range first, since they are not listed in the switch.
  if (item >= kTheme0Item && item < kTheme0Item + 6) {
    if (onThemeItem) onThemeItem(static_cast<int>(item - kTheme0Item));
    return;
  }
  // Flips an Extras item's check mark and returns the new state.
  auto toggle = [this](UINT toggled) {
    const bool on = !ItemChecked(toggled);
    CheckMenuItem(Extras, toggled, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
    return on;
  };
  switch (item) {
    case kN1Item:
      if (onN1Click) onN1Click();
      break;
    case kLang0Item:
    case kLang1Item:
      if (onLanguageItem) onLanguageItem(item == kLang0Item ? 0 : 1);
      break;
    case kHistogramItem: HistogramItemClick(); break;
    case kSinceLastItem: SinceLastItemClick(); break;
    case kAuditItem: AuditItemClick(); break;
    // These two are mirrored into the stored optionals; skip-same and verify are read from the
    // menu when settings are collected.
    case kFreeSpaceItem: freeSpaceStored_ = toggle(kFreeSpaceItem); break;
    case kRecordRunsItem: recordRunsStored_ = toggle(kRecordRunsItem); break;
    case kSkipSameItem: toggle(kSkipSameItem); break;
    case kVerifyItem: toggle(kVerifyItem); break;
    default: break;
  }
}

// A right click on CheckBox1 opens PopupMenu1, anywhere else the window's
// PopupMenu2 (the text parts of the combo boxes and the memo show the
// system's edit menu: they never pass the click on).
void TFrmTmbrl::OnContextMenu(HWND clicked, LPARAM at) {
  POINT point{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  // The keyboard gives -1, so the menu opens 8 pixels inside the focused control's (or the
  // window's) top-left corner.
  if (at == -1) {  // from the keyboard
    RECT r;
    GetWindowRect(clicked ? clicked : Form, &r);
    point = {r.left + 8, r.top + 8};
  }
  // The marks are refreshed just before the menu opens.
  UpdateMenuMarks();
  TrackPopupMenu(clicked == CheckBox1 ? PopupMenu1 : PopupMenu2, TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0,
                 Form, nullptr);
}

// ---- Commands ----

void TFrmTmbrl::OnCommand(HWND control, int code, int id) {
  if (!control) {
    if (code == 0) OnMenuItem(static_cast<UINT>(id));  // a menu's item (1 would be an accelerator)
    return;
  }
  // The folder fields see each command first, and true means they handled it.
  if (fields_ && fields_->OnCommand(control, code)) return;
  // Only button clicks go further; other notifications stop here.
  if (code != BN_CLICKED) return;
  if (control == Button1) {
    Button1Click();
  } else if (control == Button6) {
    Button6Click();
  } else if (control == Button3) {
    Button3Click();
  } else if (control == Button4) {
    Button4Click();
  } else if (control == Button2) {
    Button2Click();
  } else if (control == BitBtn1) {
    // Posted rather than handled at once, so the click returns before OnClose may destroy the
    // window.
    PostMessageW(Form, WM_CLOSE, 0, 0);
  } else if (control == Button5) {
    if (onButton5Click) onButton5Click();
  } else if (control == CheckBox1 || control == CheckBox2 || control == CheckBox3) {
    if (onDateBoxClick) onDateBoxClick(control == CheckBox1 ? 0 : control == CheckBox2 ? 1 : 2);
  } else if (control == SpeedButton1) {
    SpeedButton1Click();
  } else if (control == SpeedButton2) {
    SpeedButton2Click();
  } else if (control == SpeedButton3) {
    SpeedButton3Click();
  } else if (control == SpeedButton4) {
    SpeedButton4Click();
  }
}

// The run side.
void TFrmTmbrl::Button1Click() {
  if (runPanel_) runPanel_->Button1Click();
}
void TFrmTmbrl::Button6Click() {
  if (runPanel_) runPanel_->Button6Click();
}
void TFrmTmbrl::Button3Click() {
  if (runPanel_) runPanel_->Button3Click();
}
void TFrmTmbrl::Button4Click() {
  if (runPanel_) runPanel_->Button4Click();
}
void TFrmTmbrl::Button2Click() {
  if (runPanel_) runPanel_->Button2Click();
}
void TFrmTmbrl::HistogramItemClick() {
  if (runPanel_) runPanel_->HistogramItemClick();
}
void TFrmTmbrl::SinceLastItemClick() {
  if (runPanel_) runPanel_->SinceLastItemClick();
}
void TFrmTmbrl::AuditItemClick() {
  if (runPanel_) runPanel_->AuditItemClick();
}
// False until runPanel_ exists.
bool TFrmTmbrl::Running() const { return runPanel_ && runPanel_->Running(); }

void TFrmTmbrl::StopRunThen(std::function<void()> then) {
  // Without a run panel, the continuation runs at once.
  if (runPanel_) {
    runPanel_->StopRunThen(std::move(then));
  } else if (then) {
    then();
  }
}

void TFrmTmbrl::SetAbortDialog(TOKRightDlg* dialog) {
  abortDialog_ = dialog;
  if (abortDialog_) {
    // A confirmed abort raises AbortFlag and enables BitBtn1 again.
    abortDialog_->onAbortConfirmed = [this] {
      AbortFlag.Raise();
      EnableWindow(BitBtn1, TRUE);
    };
  }
}

// ---- Folder browsing ----

void TFrmTmbrl::Browse(bool source, bool below, const app::Text& title) {
  // "Below" browsing starts at the field's current text; "all" starts from nothing.
  const std::string start = below ? Narrow(TextOf(source ? ComboBox1 : ComboBox2)) : std::string();
  if (std::optional<std::string> chosen = dialogs_.ChooseFolder(title.For(LangNum), start)) {
    // The folder is only written into the field; FolderFields::Browsed is told next.
    fields_->SetText(source, *chosen);  // no existence check, no history
    fields_->Browsed(source);
  }
}

void TFrmTmbrl::SpeedButton1Click() { Browse(true, true, app::texts::kBrowseSourceBelow); }
void TFrmTmbrl::SpeedButton2Click() { Browse(false, true, app::texts::kBrowseDestinationBelow); }
void TFrmTmbrl::SpeedButton3Click() { Browse(true, false, app::texts::kBrowseSourceAll); }
void TFrmTmbrl::SpeedButton4Click() { Browse(false, false, app::texts::kBrowseDestinationAll); }

// ---- Window events ----

void TFrmTmbrl::FormResize() {
  // The size is recomputed from dpi_, but the font is applied only when a panel shows text.
  StatusFontSize = app::StatusFontSizeFor(dpi_);
  if (!StatusPanelText(0).empty() || !StatusPanelText(1).empty()) ApplyStatusFont();
  RedrawWindow(Memo1, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  RedrawWindow(JvListBox1, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  // Messages are pumped for 100 ms so the repaints and pending input are handled before the whole
  // window is redrawn.
  DelayWithMessages(100);
  if (Form) RedrawWindow(Form, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  DelayWithMessages(100);
}

void TFrmTmbrl::DelayWithMessages(std::uint32_t milliseconds) {
  // GetTickCount64 does not wrap, so end is always ahead of the start.
  const ULONGLONG end = GetTickCount64() + milliseconds;
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // Re-posting WM_QUIT lets the outer loop still see it; the delay ends early.
        PostQuitMessage(static_cast<int>(message.wParam));  // for the loop that waits for it
        return;
      }
      // Keys used for dialog navigation are consumed here.
      if (PreTranslate(message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return;
    // Wakes on any input or on time out; for example, 30 ms into a 100-ms wait it sleeps at most
    // 70 ms more.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
  }
}

// IsDialogMessageW gives this plain window the Tab, arrow, Enter and Esc handling of a dialog.
bool TFrmTmbrl::PreTranslate(MSG& message) { return Form && IsDialogMessageW(Form, &message); }

void TFrmTmbrl::ThemeChanged() {
  // Nothing to decorate without a window.
  if (!Form) return;
  DecorateWindow(Form);
  UpdateMenuMarks();
  RedrawWindow(Form, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// Closing: during a run the walk stops after its current entry and the
// window closes once the run has finished; otherwise the close query may
// keep it open, the close sequence runs, and the window goes.
void TFrmTmbrl::OnClose() {
  if (Running()) {
    // The handle is captured, not |this|. The continuation posts WM_CLOSE again, which comes back
    // here once Running() is false.
    StopRunThen([form = Form] { PostMessageW(form, WM_CLOSE, 0, 0); });
    return;
  }
  // A close query that returns false keeps the window open.
  if (closeQuery && !closeQuery()) return;
  if (closeHandler) closeHandler();
  if (abortDialog_ && abortDialog_->Visible()) ShowWindow(abortDialog_->Handle(), SW_HIDE);
  // Set before DestroyWindow so that WM_DESTROY posts the quit only on this path.
  closing_ = true;
  DestroyWindow(Form);
}

std::optional<LRESULT> TFrmTmbrl::ControlColour(UINT message, WPARAM wParam, LPARAM lParam) {
  // The theme's answer is worked out first. JvCheckBox1 is red either way, and keeps the theme's
  // brush when there is one.
  const std::optional<LRESULT> themed = ThemeControlColour(message, wParam, lParam);
  const auto control = reinterpret_cast<HWND>(lParam);
  const auto dc = reinterpret_cast<HDC>(wParam);
  if (control == JvCheckBox1) {
    SetTextColor(dc, kCapacityRed);
    if (themed) return themed;
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
  }
  // Only an unthemed memo gets these colours.
  if (control == Memo1 && !themed) {  // the system's tooltip colours
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    SetBkColor(dc, GetSysColor(COLOR_INFOBK));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_INFOBK));
  }
  // An empty result sends the message on to DefWindowProcW.
  return themed;
}

LRESULT CALLBACK TFrmTmbrl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TFrmTmbrl* self = nullptr;
  // WM_NCCREATE carries the creation parameter. Messages before it, such as WM_GETMINMAXINFO, find
  // no object and go to DefWindowProcW.
  if (message == WM_NCCREATE) {
    self = static_cast<TFrmTmbrl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    // Form is set here so handlers running during creation, such as WM_SIZE, already see it.
    self->Form = window;
  } else {
    self = reinterpret_cast<TFrmTmbrl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  }
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  // The last message; clearing the pointer keeps later messages away from the object, and a null
  // Form tells the methods that the window has gone.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->Form = nullptr;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return self->HandleMessage(message, wParam, lParam);
}

LRESULT TFrmTmbrl::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // A menu or accelerator has no control; its code is 0 or 1.
    case WM_COMMAND: OnCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam), LOWORD(wParam)); return 0;
    case WM_NOTIFY:
      if (runPanel_) {
        if (std::optional<LRESULT> answer = runPanel_->OnNotify(reinterpret_cast<NMHDR*>(lParam))) return *answer;
      }
      break;
    // FolderFields posts this private message; wParam is passed on as a bool.
    case FolderFields::kPickedMessage:
      if (fields_) fields_->OnPicked(wParam != 0);
      return 0;
    case WM_CONTEXTMENU: OnContextMenu(reinterpret_cast<HWND>(wParam), lParam); return 0;
    // Marks are refreshed whenever any popup opens, including the system menu.
    case WM_INITMENUPOPUP: UpdateMenuMarks(); return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
      if (std::optional<LRESULT> colour = ControlColour(message, wParam, lParam)) return *colour;
      break;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      // The minimum is in window pixels at the current dpi_.
      info->ptMinTrackSize = {Scaled(app::layout::kMinimumOuterWidth), Scaled(app::layout::kMinimumOuterHeight)};
      return 0;
    }
    case WM_SIZE:
      Layout();
      // Layout always runs, but FormResize runs only while visible and not minimized.
      if (IsWindowVisible(Form) && wParam != SIZE_MINIMIZED) FormResize();
      return 0;
    case WM_DPICHANGED: {
      // The high word is the new vertical pixels per inch; dpi_ is set before SetWindowPos, whose
      // WM_SIZE runs Layout at the new scale.
      dpi_ = HIWORD(wParam);
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      // The old fonts are moved aside so the controls keep valid fonts until FitCaptions gives
      // them new ones; only then are the old ones deleted.
      auto oldFonts = std::move(fonts_);
      fonts_.clear();
      SetWindowPos(Form, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      Layout();
      FitCaptions();
      for (const auto& entry : oldFonts) DeleteObject(entry.second);
      return 0;
    }
    // Returning 0 keeps DefWindowProcW from destroying the window; OnClose decides.
    case WM_CLOSE: OnClose(); return 0;
    case WM_DESTROY:
      // The quit is posted only for a close that went through OnClose and only when quitOnClose is
      // set.
      if (closing_ && quitOnClose) PostQuitMessage(0);
      return 0;
    default: break;
  }
  return DefWindowProcW(Form, message, wParam, lParam);
}

}  // namespace tamberlo::winwindow
