// The program's own icon (data/icons, built in), for the main window, its
// dialogs and the task bar.
#pragma once

#include <QIcon>

namespace tamberlo::window {

// The icon in every size data/icons holds (16 to 256 pixels).
QIcon ProgramIcon();

}  // namespace tamberlo::window
