#include "window/program_icon.h"

// The icons live in a static library; their resources are registered by hand.
static void InitIconResources() { Q_INIT_RESOURCE(icons); }

namespace tamberlo::window {

QIcon ProgramIcon() {
  static const bool registered = (InitIconResources(), true);
  (void)registered;
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/icons/tamberlo-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

}  // namespace tamberlo::window
