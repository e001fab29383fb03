// Restarting Windows at exit: the shutdown privilege is enabled on the
// process token, then ExitWindowsEx asks for a forced reboot.
#pragma once

#include "lastaccess/restart.h"

namespace tamberlo::lastaccess {

// Created only by the program's start-up: no test ever makes one.
class WindowsRestarter : public IRestarter {
 public:
  Outcome Reboot() override;
};

}  // namespace tamberlo::lastaccess
