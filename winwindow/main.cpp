// The main program of the window on Windows: answers --help and --version,
// takes the instance lock (or hands over to the running instance), creates
// the main window and the dialogs, runs the message loop and releases the
// lock at the end.
#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/program_info.h"
#include "lastaccess/machine_store.h"
#include "lastaccess/windows_restart.h"
#include "winwindow/OK_Close.h"
#include "winwindow/Org_SWSet.h"
#include "winwindow/Tmbrl.h"
#include "winwindow/access_switch.h"
#include "winwindow/dialogs.h"
#include "winwindow/instance_lock.h"
#include "winwindow/shell.h"
#include "winwindow/wide.h"

namespace {

using namespace tamberlo;

// The command line's arguments in UTF-8, the program's name first.
std::vector<std::string> Arguments() {
  std::vector<std::string> out;
  int count = 0;
  if (wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) out.push_back(winwindow::Narrow(args[i]));
    LocalFree(args);
  }
  return out;
}

// A program of the windows subsystem has no console of its own: the text
// goes to a redirected standard output, else to the console of the
// program that started it (a command prompt), when there is one.
bool WriteOut(const std::string& utf8) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  bool attached = false;
  if (out == nullptr || out == INVALID_HANDLE_VALUE || GetFileType(out) == FILE_TYPE_UNKNOWN) {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    attached = true;
    out =
        CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
  }
  bool written = false;
  DWORD mode = 0;
  if (GetConsoleMode(out, &mode)) {
    // A console shows the text as UTF-16, whatever its code page.
    const std::wstring text = winwindow::Wide(utf8);
    std::wstring lines;
    for (wchar_t c : text) {
      if (c == L'\n') lines += L'\r';
      lines += c;
    }
    DWORD n = 0;
    written = WriteConsoleW(out, lines.data(), static_cast<DWORD>(lines.size()), &n, nullptr) && n == lines.size();
  } else {
    DWORD n = 0;
    written = WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &n, nullptr) && n == utf8.size();
  }
  if (attached) {
    CloseHandle(out);
    FreeConsole();
  }
  return written;
}

// --selftest: the window comes up (hidden) with its controls; nothing is
// read or written. For the installer's check of an installed program.
int SelfTest(HINSTANCE instance) {
  winwindow::Win32Dialogs dialogs;
  lastaccess::UnavailableStore store;
  winwindow::TFrmTmbrl window(dialogs, store);
  window.quitOnClose = false;
  const bool created = window.Create(instance);
  const HWND controls[] = {window.Button1,   window.Button5,    window.ComboBox1,    window.ComboBox2,
                           window.CheckBox1, window.JvListBox1, window.JvStatusBar1, window.DateTimePicker1};
  bool ok = created && IsWindow(window.Handle());
  for (HWND control : controls) ok = ok && IsWindow(control) && GetParent(control) == window.Handle();
  if (window.Handle()) DestroyWindow(window.Handle());
  WriteOut(ok ? "tamberlo: self-test passed\n" : "tamberlo: self-test failed: the window did not come up\n");
  return ok ? 0 : 1;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  const std::vector<std::string> arguments = Arguments();
  std::vector<const char*> argv;
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  // --help and --version answer before any window is made.
  if (auto info = app::WindowInfoRequested(static_cast<int>(argv.size()), argv.data())) {
    return WriteOut(*info) ? 0 : 1;
  }
  if (arguments.size() == 2 && arguments[1] == "--selftest") return SelfTest(instance);

  const std::wstring program = winwindow::ProgramPath();
  const std::size_t slash = program.find_last_of(L"\\/");
  winwindow::InstanceLock lock(slash == std::wstring::npos ? program : program.substr(slash + 1));
  switch (lock.Acquire()) {
    case winwindow::InstanceLock::Result::kRunning:
      lock.HandOver();  // a running instance shows itself; this one ends quietly
      return 0;
    case winwindow::InstanceLock::Result::kFailed: {
      // The box has only the fixed text; a redirected standard error says why.
      const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
      if (err && err != INVALID_HANDLE_VALUE) {
        const std::string why = "tamberlo: " + winwindow::Narrow(lock.Why()) + "\r\n";
        DWORD n = 0;
        WriteFile(err, why.data(), static_cast<DWORD>(why.size()), &n, nullptr);
      }
      winwindow::Win32Dialogs dialogs;
      dialogs.ShowMessage("プログラムを起動できません。");
      return 1;
    }
    case winwindow::InstanceLock::Result::kAcquired: break;
  }

  winwindow::Win32Dialogs dialogs;
  // The window's real setting store and real restart are made here; tests
  // give fakes to the same classes.
  const std::unique_ptr<lastaccess::ILastAccessStore> store = lastaccess::MakeMachineStore();
  lastaccess::WindowsRestarter restarter;
  winwindow::TFrmTmbrl FrmTmbrl(dialogs, *store);
  if (!FrmTmbrl.Create(instance)) {
    dialogs.ShowMessage("プログラムを起動できません。");
    return 1;
  }
  winwindow::AccessControl accessControl(FrmTmbrl, dialogs, restarter);
  winwindow::Shell shell(FrmTmbrl, dialogs, accessControl, winwindow::ProgramEnvironment([&lock] { lock.Release(); }));
  shell.FormCreate();
  dialogs.SetLangNum(FrmTmbrl.LangNum);

  winwindow::TOKRightDlg OKRightDlg(FrmTmbrl.Handle());
  OKRightDlg.SetLangNum(FrmTmbrl.LangNum);
  FrmTmbrl.SetAbortDialog(&OKRightDlg);
  winwindow::TFrmOrgSet FrmOrgSet(FrmTmbrl, dialogs);
  FrmOrgSet.SetLangNum(FrmTmbrl.LangNum);
  accessControl.SetInitialValueDialog(&FrmOrgSet);

  lock.Listen(FrmTmbrl.Handle());
  ShowWindow(FrmTmbrl.Handle(), show);
  MSG message{};
  int status = 0;
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      status = static_cast<int>(message.wParam);
      break;
    }
    if (got < 0) {
      status = 1;
      break;
    }
    if (FrmTmbrl.PreTranslate(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  lock.Release();
  return status;
}
