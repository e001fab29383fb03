// The least a capacity check can do on this machine, its yardstick in
// bench.sh: every folder read with getdents64, every file's attributes read
// with statx relative to its open folder, the selected files (modified on or
// after a day) and their bytes counted. No names joined, no reports.
//
// usage: floor_walk FOLDER SECONDS   (select files modified at or after SECONDS since 1970)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Linux64Dirent {
  std::uint64_t ino;
  std::int64_t off;
  unsigned short reclen;
  unsigned char type;
  char name[1];  // as long as the record
};

std::uint64_t files = 0, bytes = 0;
std::int64_t since = 0;

void Walk(int dir) {
  alignas(8) char buffer[32768];
  for (;;) {
    const long n = syscall(SYS_getdents64, dir, buffer, sizeof buffer);
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      const auto* e = reinterpret_cast<const Linux64Dirent*>(buffer + at);
      at += e->reclen;
      if (e->name[0] == '.' && (e->name[1] == 0 || (e->name[1] == '.' && e->name[2] == 0))) continue;
      if (e->type == DT_DIR) {
        const int child = openat(dir, e->name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) {
          Walk(child);
          close(child);
        }
        continue;
      }
      struct statx sx;
      if (statx(dir, e->name, AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) continue;
      if (S_ISREG(sx.stx_mode) && sx.stx_mtime.tv_sec >= since) {
        ++files;
        bytes += sx.stx_size;
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: floor_walk FOLDER SECONDS\n");
    return 2;
  }
  since = std::strtoll(argv[2], nullptr, 10);
  const int root = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) {
    std::perror(argv[1]);
    return 1;
  }
  Walk(root);
  std::printf("%llu files, %llu bytes\n", static_cast<unsigned long long>(files),
              static_cast<unsigned long long>(bytes));
  return 0;
}
