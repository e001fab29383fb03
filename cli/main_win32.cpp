// tamberlo-cli.exe: the headless front end on Windows. Arguments arrive as
// UTF-16 and are handed on as UTF-8, the program's own encoding. Text for a
// console goes out as characters (WriteConsoleW, see cli::Print), so
// Japanese names show whatever the console's code page; redirected output
// is UTF-8.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/run.h"
#include "engine/run_stop.h"
#include "platform/codepage.h"
#include "platform/stdio_guard.h"

namespace {
tamberlo::engine::RunStop runStop;

// Ctrl-C and Ctrl-Break stop the walk after its current entry; a second
// one also stops the file being copied (its partial copy is removed), as
// SIGINT does on Linux. Closing the console window or logging off stops
// both at once: the process has a few seconds left.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      runStop.RaiseAgain();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      runStop.RaiseAll();
      // Windows ends the process when this returns: the run gets the few
      // seconds it is given to remove its partial copy and end itself.
      ::Sleep(4000);
      return TRUE;
    default: return FALSE;
  }
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  tamberlo::platform::EnsureStandardDescriptors();
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  // The progress line redraws itself with "\r" and "ESC [K".
  DWORD mode = 0;
  HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  if (::GetConsoleMode(error, &mode)) ::SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::wstring_view arg(argv[i]);
    args.push_back(tamberlo::platform::Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(arg.data()),
                                                                        arg.size())));
  }
  std::vector<char*> pointers;
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  return tamberlo::cli::Run(static_cast<int>(args.size()), pointers.data(), stdout, stderr, runStop);
}
