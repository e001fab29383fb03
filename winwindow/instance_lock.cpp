// One instance per user on Windows (winwindow/instance_lock.h).
#include "winwindow/instance_lock.h"

#include <sddl.h>

#include <utility>

namespace tamberlo::winwindow {
namespace {

constexpr wchar_t kTitle[] = L"Tmbrl";

// The user's SID as text; empty when the token cannot tell.
std::wstring UserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  std::wstring out;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::string buffer(size, '\0');
  if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    wchar_t* text = nullptr;
    if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
      out = text;
      LocalFree(text);
    }
  }
  CloseHandle(token);
  return out;
}

std::wstring ErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n && buffer ? std::wstring(buffer, n) : L"error " + std::to_wstring(code);
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  return text;
}

UINT HandOverMessage() {
  static const UINT message = RegisterWindowMessageW(L"Tamberlo.InstanceLock.Show");
  return message;
}

std::wstring ClassFor(const std::wstring& mutexName) {
  std::wstring name = L"TamberloInstance:" + mutexName;
  if (name.size() > 255) name.resize(255);
  return name;
}

// The hidden window's procedure: the hand-over restores and raises the
// window it keeps in its user data.
LRESULT CALLBACK ListenerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == HandOverMessage() && message != 0) {
    const auto shown = reinterpret_cast<HWND>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!shown || !IsWindow(shown)) return 0;
    if (IsIconic(shown)) {
      SendMessageW(shown, WM_SYSCOMMAND, SC_RESTORE, -1);
    } else if (!IsWindowVisible(shown)) {
      ShowWindow(shown, SW_SHOWNORMAL);
    }
    SetForegroundWindow(shown);
    BringWindowToTop(shown);
    return 1;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

InstanceLock::InstanceLock(std::wstring name) : name_(std::move(name)) {
  std::wstring upper = name_;
  if (!upper.empty()) CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  // A backslash would make a namespace of its own.
  for (wchar_t& c : upper) {
    if (c == L'\\') c = L'_';
  }
  mutexName_ = L"Local\\Tamberlo." + upper + L"." + UserSid();
}

InstanceLock::~InstanceLock() { Release(); }

InstanceLock::Result InstanceLock::Acquire() {
  Release();
  why_.clear();
  SetLastError(ERROR_SUCCESS);
  HANDLE mutex = CreateMutexW(nullptr, TRUE, mutexName_.c_str());
  const DWORD error = GetLastError();
  if (!mutex) {
    why_ = L"cannot create the instance lock " + mutexName_ + L": " + ErrorText(error);
    return Result::kFailed;
  }
  if (error == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return Result::kRunning;
  }
  mutex_ = mutex;
  return Result::kAcquired;
}

bool InstanceLock::HandOver() {
  // The first instance may still be creating its window: look for a while.
  const std::wstring className = ClassFor(mutexName_);
  for (int attempt = 0; attempt < 40; ++attempt) {
    if (const HWND listener = FindWindowW(className.c_str(), kTitle)) {
      DWORD process = 0;
      GetWindowThreadProcessId(listener, &process);
      // This start has the user's foreground right; it passes it on.
      AllowSetForegroundWindow(process);
      DWORD_PTR answer = 0;
      return SendMessageTimeoutW(listener, HandOverMessage(), 0, 0, SMTO_ABORTIFHUNG, 5000, &answer) != 0 &&
             answer == 1;
    }
    Sleep(50);
  }
  return false;
}

void InstanceLock::Listen(HWND window) {
  if (!mutex_) return;
  if (!listener_) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const std::wstring className = ClassFor(mutexName_);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = ListenerProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = className.c_str();
    RegisterClassExW(&windowClass);  // already registered by an earlier lock: fine
    // A top-level window (FindWindow finds no message-only one), never
    // shown, with no task-bar button.
    listener_ = CreateWindowExW(WS_EX_TOOLWINDOW, className.c_str(), kTitle, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                instance, nullptr);
  }
  if (listener_) SetWindowLongPtrW(listener_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
}

void InstanceLock::Release() {
  if (listener_) DestroyWindow(listener_);
  listener_ = nullptr;
  if (mutex_) {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }
  mutex_ = nullptr;
}

}  // namespace tamberlo::winwindow
