/*
 * Enables the shutdown privilege on the process token, then asks the system to restart; each
 * failing step gives its own Outcome.
 */
#include "lastaccess/windows_restart.h"

#include <windows.h>

namespace tamberlo::lastaccess {

IRestarter::Outcome WindowsRestarter::Reboot() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    return Outcome::kNoLoginManager;
  }
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  const bool found = ::LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid);
  // AdjustTokenPrivileges can succeed without granting the privilege, so the last error must also
  // be ERROR_SUCCESS.
  const bool adjusted = found && ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                        ::GetLastError() == ERROR_SUCCESS;
  ::CloseHandle(token);
  if (!adjusted) return Outcome::kNotPermitted;
  // EWX_REBOOT | EWX_FORCE
  if (!::ExitWindowsEx(0x12, 0)) return Outcome::kRefused;
  return Outcome::kRequested;
}

}  // namespace tamberlo::lastaccess
