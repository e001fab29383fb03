// The program's dialogs on Windows (winwindow/dialogs.h).
#include "winwindow/dialogs.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <vector>

#include "app/texts.h"
#include "platform/codepage.h"
#include "winwindow/themes.h"
#include "winwindow/wide.h"

namespace tamberlo::winwindow {
namespace {

// Gets the DPI of the monitor that shows |window|. It uses GetDpiForWindow when user32 exports it
// and it returns nonzero. Otherwise it uses the screen's vertical DPI, and 96 when no screen DC is
// had or it reports zero.
int WindowDpi(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  // The lookup runs once, as a function-local static. Where user32 lacks the export the pointer
  // stays null, and every call takes the screen path.
  static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (window && getDpiForWindow) {
    if (const UINT dpi = getDpiForWindow(window)) return static_cast<int>(dpi);
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// A box's text for standard error, where a session's log finds what was
// answered by default.
void ToStandardError(std::string_view utf8) {
  const std::wstring wide = Wide(utf8);
  // The first call only measures the text in the system ANSI code page and the second writes it. A
  // text that cannot be converted leaves an empty line after the title.
  const int size =
      WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  // The buffer holds exactly |size| characters without a terminator, since c_str supplies one.
  std::string local(static_cast<std::size_t>(std::max(size, 0)), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), local.data(), size, nullptr, nullptr);
  }
  std::fprintf(stderr, "%s: %s\n", app::texts::kBoxTitle, local.c_str());
  std::fflush(stderr);
}

// The theme's colours for a system box: its colour messages go to the theme.
LRESULT CALLBACK ThemedBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  switch (message) {
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      // When the theme has no answer for the message, it goes on to the default handling at the
      // end.
      if (const auto answer = ThemeControlColour(message, wParam, lParam)) return *answer;
      break;
    case WM_COMMAND:
      // Escape in a Yes / No box answers No.
      if (LOWORD(wParam) == IDCANCEL && !GetDlgItem(window, IDCANCEL) && GetDlgItem(window, IDNO)) {
        // The test holds only in a box that has No and no Cancel button (MB_YESNO). There the
        // IDCANCEL that Escape sends is turned into a click of No, so the box returns IDNO.
        return DefSubclassProc(window, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED),
                               reinterpret_cast<LPARAM>(GetDlgItem(window, IDNO)));
      }
      break;
    // WM_NCDESTROY is the last message the window gets. Subclass id 1 matches the one Theme
    // installs.
    case WM_NCDESTROY: RemoveWindowSubclass(window, ThemedBoxProc, 1); break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

// Tab, Enter and Escape for the program's modeless dialogs, through a
// hook on the thread's message queue: the main loop need not know them.
thread_local std::vector<HWND> keyDialogs;
// One hook per thread: RegisterDialogKeys installs it with the first dialog and
// UnregisterDialogKeys removes it with the last.
thread_local HHOOK keyHook = nullptr;

LRESULT CALLBACK DialogKeysHook(int code, WPARAM wParam, LPARAM lParam) {
  // Only messages removed from the queue are handled (PM_REMOVE), so a PeekMessage without removal
  // does not handle a key twice. The dialogs are tried in registration order.
  if (code == HC_ACTION && wParam == PM_REMOVE) {
    MSG* message = reinterpret_cast<MSG*>(lParam);
    if (message->message >= WM_KEYFIRST && message->message <= WM_KEYLAST) {
      for (HWND dialog : keyDialogs) {
        if ((message->hwnd == dialog || IsChild(dialog, message->hwnd)) && IsDialogMessageW(dialog, message)) {
          // IsDialogMessageW has already acted on the key, so the loop that fetched the message
          // now dispatches a WM_NULL, which does nothing.
          message->message = WM_NULL;
          break;
        }
      }
    }
  }
  return CallNextHookEx(keyHook, code, wParam, lParam);
}

}  // namespace

// One system box while it is up: a hook on the thread sees its window come
// up (to centre it, give it its words and the theme), and the dialogs know
// how to answer it by default meanwhile.
class BoxScope {
 public:
  // The scope becomes the thread's current one and keeps the outer one. A box opened while another
  // is up therefore gets its own window. The scope must exist before the box is shown so that the
  // CBT hook sees its activation.
  BoxScope(Win32Dialogs& dialogs, std::function<void(HWND)> prepare, std::function<void(HWND)> answerDefault)
      : dialogs_(dialogs), prepare_(std::move(prepare)), answerDefault_(std::move(answerDefault)) {
    outer_ = current;
    current = this;
    hook_ = SetWindowsHookExW(WH_CBT, Hook, nullptr, GetCurrentThreadId());
    // The answerer captures |this|. It stays valid because the destructor pops it before the scope
    // is gone.
    dialogs_.upNow_.push_back([this] {
      if (box_) answerDefault_(box_);
    });
  }
  // Undoes the constructor in reverse. Scopes must end innermost first, because pop_back and
  // restoring outer_ assume that order.
  ~BoxScope() {
    dialogs_.upNow_.pop_back();
    if (hook_) UnhookWindowsHookEx(hook_);
    current = outer_;
  }
  BoxScope(const BoxScope&) = delete;
  BoxScope& operator=(const BoxScope&) = delete;

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    BoxScope* scope = current;
    // HCBT_ACTIVATE comes before a window is activated. The first top-level window activated while
    // this scope is current is taken as the box, and prepare runs once on it. Later activations
    // are ignored because box_ is set.
    if (scope && code == HCBT_ACTIVATE && !scope->box_) {
      HWND window = reinterpret_cast<HWND>(wParam);
      if (!(GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD)) {
        scope->box_ = window;
        if (scope->prepare_) scope->prepare_(window);
      }
    }
    // Passes on through the current scope's hook handle, or null when no scope is current.
    return CallNextHookEx(scope ? scope->hook_ : nullptr, code, wParam, lParam);
  }

  static thread_local BoxScope* current;
  Win32Dialogs& dialogs_;
  std::function<void(HWND)> prepare_;
  std::function<void(HWND)> answerDefault_;
  BoxScope* outer_ = nullptr;
  HHOOK hook_ = nullptr;
  HWND box_ = nullptr;
};
thread_local BoxScope* BoxScope::current = nullptr;

namespace {

// Centres |box| on the work area of the monitor that shows |owner|.
void CentreOnScreen(HWND box, HWND owner) {
  // With no owner, the box's own monitor is used.
  HMONITOR monitor = MonitorFromWindow(owner ? owner : box, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  RECT frame;
  if (!GetMonitorInfoW(monitor, &info) || !GetWindowRect(box, &frame)) return;
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  const RECT& area = info.rcWork;
  // Example: a work area from 0 to 1920 and a box 400 wide give a left edge of (1920 - 400) / 2 =
  // 760. A box wider than the area gets a negative offset.
  SetWindowPos(box, nullptr, area.left + (area.right - area.left - width) / 2,
               area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Theme(HWND box) {
  DecorateWindow(box);
  // Subclass id 1, which ThemedBoxProc removes on WM_NCDESTROY.
  SetWindowSubclass(box, ThemedBoxProc, 1, 0);
}

}  // namespace

void Win32Dialogs::AnswerByDefault() {
  // The flag is set first, so boxes asked for later return at once. The open boxes are then
  // answered from the innermost outward. The answers post messages or close the dialogs, so each
  // box ends when its own loop runs next.
  answerByDefault_ = true;
  for (auto it = upNow_.rbegin(); it != upNow_.rend(); ++it) (*it)();
}

void Win32Dialogs::ShowMessage(std::string_view text) { ShowBox(text, 0); }

void Win32Dialogs::ShowError(std::string_view text) { ShowBox(text, MB_ICONERROR); }

void Win32Dialogs::ShowBox(std::string_view text, UINT icon) {
  // Nothing is shown; the text goes to standard error as if it had been read.
  if (answerByDefault_) {
    ToStandardError(text);
    return;
  }
  const std::wstring wide = Wide(text), title = Wide(app::texts::kBoxTitle);
  HWND owner = owner_;
  // The scope lives across MessageBoxW, so its hook catches the box's window and AnswerByDefault
  // can answer it.
  BoxScope scope(
      *this,
      [owner](HWND box) {
        CentreOnScreen(box, owner);
        Theme(box);
      },
      [text = std::string(text)](HWND box) {
        ToStandardError(text);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
      });
  // Without an owner the box is task-modal, so the thread's other top-level windows are disabled
  // while it is up.
  MessageBoxW(owner_, wide.c_str(), title.c_str(), MB_OK | icon | MB_SETFOREGROUND | (owner_ ? 0 : MB_TASKMODAL));
}

bool Win32Dialogs::Confirm(std::string_view text) {
  if (answerByDefault_) {
    ToStandardError(std::string(text) + " -> No");
    return false;
  }
  const std::wstring wide = Wide(text), title = Wide(app::texts::kConfirmTitle.For(langNum_));
  const std::wstring yes = Wide(app::texts::kYes.For(langNum_)), no = Wide(app::texts::kNo.For(langNum_));
  HWND owner = owner_;
  BoxScope scope(
      *this,
      [owner, &yes, &no](HWND box) {
        SetDlgItemTextW(box, IDYES, yes.c_str());
        SetDlgItemTextW(box, IDNO, no.c_str());
        CentreOnScreen(box, owner);
        Theme(box);
      },
      [text = std::string(text)](HWND box) {
        ToStandardError(text + " -> No");
        PostMessageW(box, WM_COMMAND, IDNO, 0);
      });
  const int answer =
      MessageBoxW(owner_, wide.c_str(), title.c_str(),
                  MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_SETFOREGROUND | (owner_ ? 0 : MB_TASKMODAL));
  // Only No counts as No.
  return answer != IDNO;
}

// Example: "Txt(*.txt);;All (*.* *.log)" gives "Txt(*.txt)\0*.txt\0All (*.*
// *.log)\0*.*;*.log\0\0". Runs of spaces between patterns become a single ';', and leading spaces
// are dropped.
std::wstring SaveFilterPairs(std::string_view filter) {
  std::wstring pairs;
  std::string_view rest = filter;
  while (!rest.empty()) {
    const std::size_t end = rest.find(";;");
    const std::string_view entry = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    // Empty entries, as from ";;;;" or a trailing ";;", are skipped.
    if (entry.empty()) continue;
    // The patterns are the last parentheses' words; an entry without them
    // is its own pattern.
    std::string_view patterns = entry;
    const std::size_t open = entry.rfind('('), close = entry.rfind(')');
    if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
      patterns = entry.substr(open + 1, close - open - 1);
    }
    std::wstring joined;
    for (wchar_t c : Wide(patterns)) {
      if (c == L' ') {
        if (!joined.empty() && joined.back() != L';') joined.push_back(L';');
      } else {
        joined.push_back(c);
      }
    }
    pairs += Wide(entry);
    pairs.push_back(L'\0');
    pairs += joined;
    pairs.push_back(L'\0');
  }
  // The extra NUL ends the list. An empty filter yields that NUL alone, which AskSaveFile passes
  // as no filter.
  pairs.push_back(L'\0');
  return pairs;
}

std::optional<std::string> Win32Dialogs::AskSaveFile(const app::SaveRequest& request) {
  if (answerByDefault_) return std::nullopt;
  const std::wstring filter = SaveFilterPairs(request.filter);
  const std::wstring start = Wide(request.startFolder);
  std::wstring suffix = Wide(request.defaultSuffix);
  // lpstrDefExt takes the suffix without its dot, so ".txt" becomes "txt".
  if (!suffix.empty() && suffix.front() == L'.') suffix.erase(0, 1);
  // 32768 wide characters is the limit of an extended-length path. The buffer also carries the
  // initial name.
  std::vector<wchar_t> file(32768, L'\0');
  // At most size - 1 characters are copied, so the buffer stays NUL-terminated.
  std::copy_n(lastSaveName_.begin(), std::min(lastSaveName_.size(), file.size() - 1), file.begin());
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner_;
  dialog.lpstrFilter = filter.size() > 1 ? filter.c_str() : nullptr;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = start.empty() ? nullptr : start.c_str();
  dialog.lpstrDefExt = suffix.empty() ? nullptr : suffix.c_str();
  dialog.Flags =
      OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
  BOOL chosen;
  {
    BoxScope scope(
        *this, [](HWND box) { DecorateWindow(box); }, [](HWND box) { PostMessageW(box, WM_COMMAND, IDCANCEL, 0); });
    chosen = GetSaveFileNameW(&dialog);
  }
  if (!chosen) return std::nullopt;
  const std::wstring path(file.data());
  // Only the name part is kept. For "C:\a\b.txt", nFileOffset is 5, so "b.txt" is offered in the
  // next dialog.
  if (dialog.nFileOffset < path.size()) lastSaveName_ = path.substr(dialog.nFileOffset);
  return Narrow(path);
}

namespace {

std::wstring FoldedPath(std::wstring path) {
  // Example: "c:/Data/" becomes "C:\DATA". The loop stops at three characters, so a drive root
  // "C:\" keeps its backslash.
  std::replace(path.begin(), path.end(), L'/', L'\\');
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
  return path;
}

// |path| is |root| or lies below it (file-system paths, case folded).
bool AtOrBelow(const std::wstring& path, const std::wstring& root) {
  // With root "C:\DATA", "C:\DATA\X" passes because the next character is '\', and "C:\DATABASE"
  // fails. With root "C:\", r.back() is '\', so any path on that drive passes.
  const std::wstring p = FoldedPath(path), r = FoldedPath(root);
  if (p.size() < r.size() || p.compare(0, r.size(), r) != 0) return false;
  return p.size() == r.size() || r.back() == L'\\' || p[r.size()] == L'\\';
}

std::optional<std::wstring> ItemPath(IShellItem* item) {
  if (!item) return std::nullopt;
  PWSTR path = nullptr;
  // An item with no file-system path gives nullopt. The shell's string is freed with CoTaskMemFree
  // after copying.
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return std::nullopt;
  std::wstring out(path);
  CoTaskMemFree(path);
  return out;
}

// Keeps the chooser's answer at or below its starting folder: a folder
// outside is refused and the dialog stays open.
class StayBelow : public IFileDialogEvents {
 public:
  explicit StayBelow(std::wstring root) : root_(std::move(root)) {}
  IFACEMETHODIMP QueryInterface(REFIID id, void** out) override {
    if (id == IID_IUnknown || id == IID_IFileDialogEvents) {
      *out = static_cast<IFileDialogEvents*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  IFACEMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  // Release only counts down and never deletes. The object lives on ChooseFolder's stack until
  // after Unadvise.
  IFACEMETHODIMP_(ULONG) Release() override { return --references_; }  // lives on the caller's stack
  IFACEMETHODIMP OnFileOk(IFileDialog* dialog) override {
    IShellItem* item = nullptr;
    // A result that cannot be read is accepted.
    if (FAILED(dialog->GetResult(&item))) return S_OK;
    const std::optional<std::wstring> path = ItemPath(item);
    item->Release();
    // S_FALSE keeps the dialog open. A pick without a file-system path is refused as well.
    return path && AtOrBelow(*path, root_) ? S_OK : S_FALSE;
  }
  IFACEMETHODIMP OnFolderChanging(IFileDialog*, IShellItem*) override { return S_OK; }
  IFACEMETHODIMP OnFolderChange(IFileDialog*) override { return S_OK; }
  IFACEMETHODIMP OnSelectionChange(IFileDialog*) override { return S_OK; }
  IFACEMETHODIMP OnShareViolation(IFileDialog*, IShellItem*, FDE_SHAREVIOLATION_RESPONSE*) override {
    // E_NOTIMPL leaves the dialog's default handling in place.
    return E_NOTIMPL;
  }
  IFACEMETHODIMP OnTypeChange(IFileDialog*) override { return S_OK; }
  IFACEMETHODIMP OnOverwrite(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE*) override { return E_NOTIMPL; }

 private:
  std::wstring root_;
  ULONG references_ = 1;
};

}  // namespace

std::optional<std::string> Win32Dialogs::ChooseFolder(std::string_view title, std::string_view startFolder) {
  if (answerByDefault_) return std::nullopt;
  // S_FALSE, for COM already initialised on the thread, counts as success as well. Each success is
  // matched by CoUninitialize when the function ends. A different apartment mode fails, and the
  // existing one is used without uninitialising.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  struct ComScope {
    bool ours;
    ~ComScope() {
      if (ours) CoUninitialize();
    }
  } comScope{SUCCEEDED(com)};

  IFileOpenDialog* dialog = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                              reinterpret_cast<void**>(&dialog)))) {
    return std::nullopt;
  }
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // The chooser's options are added to the dialog's defaults.
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR);
  // A title of several lines: its last line, as the window title shows it.
  std::wstring wideTitle = Wide(title);
  // Example: "Browse all\r\nTarget" puts "Browse all" in a text control with id 1 and titles the
  // window "Target".
  const std::size_t lineEnd = wideTitle.find_last_of(L'\n');
  if (lineEnd != std::wstring::npos) {
    // The lines before it (how to browse everything) stand in the dialog.
    std::wstring advice = wideTitle.substr(0, lineEnd);
    if (!advice.empty() && advice.back() == L'\r') advice.pop_back();
    IFileDialogCustomize* customize = nullptr;
    if (SUCCEEDED(dialog->QueryInterface(IID_IFileDialogCustomize, reinterpret_cast<void**>(&customize)))) {
      customize->AddText(1, advice.c_str());
      customize->Release();
    }
    wideTitle.erase(0, lineEnd + 1);
  }
  dialog->SetTitle(wideTitle.c_str());

  const std::wstring start = Wide(startFolder);
  const DWORD attributes = start.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(start.c_str());
  // An empty start folder, or a path that is no directory, opens at the top. It also leaves
  // StayBelow unattached, so any folder may be chosen.
  const bool rooted = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  std::wstring absolute = start;
  if (rooted) {
    std::vector<wchar_t> full(32768);
    // A relative start folder is made absolute so it compares against the absolute paths the
    // dialog returns. When the call fails or the result does not fit, the text stays as given.
    const DWORD size = GetFullPathNameW(start.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (size > 0 && size < full.size()) absolute.assign(full.data(), size);
  }
  IShellItem* folder = nullptr;
  if (rooted) {
    SHCreateItemFromParsingName(absolute.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(&folder));
  } else {
    // The top of the file system: the computer's drives.
    SHCreateItemFromParsingName(L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", nullptr, IID_IShellItem,
                                reinterpret_cast<void**>(&folder));
  }
  if (folder) {
    dialog->SetFolder(folder);
    folder->Release();
  }
  StayBelow events(absolute);
  DWORD cookie = 0;
  const bool advised = rooted && SUCCEEDED(dialog->Advise(&events, &cookie));

  HRESULT shown;
  {
    BoxScope scope(
        *this, [](HWND box) { DecorateWindow(box); },
        [dialog](HWND) { dialog->Close(HRESULT_FROM_WIN32(ERROR_CANCELLED)); });
    shown = dialog->Show(owner_);
  }
  std::optional<std::string> chosen;
  if (SUCCEEDED(shown)) {
    IShellItem* item = nullptr;
    if (SUCCEEDED(dialog->GetResult(&item))) {
      if (const std::optional<std::wstring> path = ItemPath(item)) chosen = Narrow(*path);
      item->Release();
    }
  }
  // Unadvise comes before Release, so no event reaches |events| after this.
  if (advised) dialog->Unadvise(cookie);
  dialog->Release();
  return chosen;
}

// Example: 12 pixels on a 144-dpi monitor give MulDiv(12, 144, 96) = 18, rounded to nearest.
int ScaleForWindow(HWND window, int pixels) { return MulDiv(pixels, WindowDpi(window), 96); }

HFONT MakeDialogFont(HWND window, const wchar_t* face, int pixels, bool bold) {
  LOGFONTW font{};
  // A negative height asks for the character height rather than the cell height.
  font.lfHeight = -ScaleForWindow(window, pixels);
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = CLEARTYPE_QUALITY;
  // lstrcpynW cuts the face name to LF_FACESIZE including its terminator.
  lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
  return CreateFontIndirectW(&font);
}

HFONT MakeProgramFont(HWND window) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    return MakeDialogFont(window, L"Segoe UI", 12);
  }
  LOGFONTW font = metrics.lfMessageFont;
  HDC screen = GetDC(nullptr);
  const int systemDpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  // The message font's height is in system-DPI pixels. Example: -12 at a system DPI of 96 becomes
  // -18 for a window at 144.
  font.lfHeight = MulDiv(font.lfHeight, WindowDpi(window), systemDpi > 0 ? systemDpi : 96);
  return CreateFontIndirectW(&font);
}

void RegisterDialogKeys(HWND dialog) {
  // A dialog registered twice is kept once.
  if (std::find(keyDialogs.begin(), keyDialogs.end(), dialog) != keyDialogs.end()) return;
  keyDialogs.push_back(dialog);
  if (!keyHook) keyHook = SetWindowsHookExW(WH_GETMESSAGE, DialogKeysHook, nullptr, GetCurrentThreadId());
}

void UnregisterDialogKeys(HWND dialog) {
  // Removes the dialog; the hook goes with the last one.
  keyDialogs.erase(std::remove(keyDialogs.begin(), keyDialogs.end(), dialog), keyDialogs.end());
  if (keyDialogs.empty() && keyHook) {
    UnhookWindowsHookEx(keyHook);
    keyHook = nullptr;
  }
}

void RunModalLoop(HWND dialog, const std::function<bool()>& done) {
  MSG message;
  while (!done()) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      // WM_QUIT is posted again with its exit code, so the outer loop ends too.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    // A GetMessageW error (-1) ends the loop.
    if (got < 0) return;
    // The dialog may be destroyed while the loop runs; IsWindow keeps IsDialogMessageW off a dead
    // handle.
    if (dialog && IsWindow(dialog) && IsDialogMessageW(dialog, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace tamberlo::winwindow
