#include "platform/stdio_guard.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace tamberlo::platform {

void EnsureStandardDescriptors() {
  // A program started without a console or with a stream closed has no
  // handle behind 0, 1 or 2: those are opened on NUL.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::_get_osfhandle(fd) != -1) continue;
    const int opened = ::_open("NUL", _O_RDWR | _O_BINARY);
    if (opened >= 0 && opened != fd) {
      ::_dup2(opened, fd);
      ::_close(opened);
    }
  }
  ::_setmode(0, _O_BINARY);
  ::_setmode(1, _O_BINARY);
  ::_setmode(2, _O_BINARY);
}

}  // namespace tamberlo::platform
