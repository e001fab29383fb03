// Restarting the computer at exit. The Linux back end asks the login
// manager (logind, over D-Bus), which checks the caller's right to restart.
#pragma once

#include <string>
#include <vector>

namespace tamberlo::lastaccess {

class IRestarter {
 public:
  enum class Outcome {
    kRequested,         // the restart is on its way
    kNoLoginManager,    // nobody to ask ("OpenProcessToken")
    kNotPermitted,      // the caller may not restart ("AdjustTokenPrivileges ERROR")
    kRefused,           // the request failed ("ExitWindowsEx ERROR")
  };
  virtual ~IRestarter() = default;
  virtual Outcome Reboot() = 0;
};

// logind's Reboot over the system bus. Created only by the program's
// start-up: no test ever makes one.
class LogindRestarter : public IRestarter {
 public:
  Outcome Reboot() override;
};

// The failure lines of an outcome, in the order the steps report them: a
// step that fails is reported and the next is still tried, as far as it
// can be without what the failed step would have given.
std::vector<std::string> FailureLines(IRestarter::Outcome outcome);

}  // namespace tamberlo::lastaccess
