#include "platform/stdio_guard.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tamberlo::platform {

void EnsureStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is |fd| itself: the lower ones are open.
    int opened = ::open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

}  // namespace tamberlo::platform
