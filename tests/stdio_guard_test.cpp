// Standard descriptors that a program was started without are opened on
// /dev/null before anything else can take their numbers.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

#include "platform/stdio_guard.h"
#include "test_util.h"

namespace tamberlo::platform {
namespace {

bool IsDevNull(int fd) {
  struct stat st{}, null{};
  return ::fstat(fd, &st) == 0 && ::stat("/dev/null", &null) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == null.st_rdev;
}

// Runs |body| in a child with |closed| descriptors closed; its exit status.
template <typename Body>
int InChild(const std::vector<int>& closed, Body body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    for (int fd : closed) ::close(fd);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardDescriptors, ClosedOnesAreOpenedOnDevNull) {
  const std::vector<std::vector<int>> cases = {{0}, {1}, {2}, {0, 2}, {0, 1, 2}};
  for (const auto& closed : cases) {
    int status = InChild(closed, [&] {
      EnsureStandardDescriptors();
      for (int fd : closed) {
        if (!IsDevNull(fd)) return 10 + fd;
      }
      // The next file opened gets a number of its own, not 0, 1 or 2.
      int next = ::open("/dev/null", O_RDONLY);
      return next > 2 ? 0 : 20 + next;
    });
    EXPECT_EQ(status, 0) << "closed descriptors starting with " << closed.front();
  }
}

TEST(StandardDescriptors, OpenOnesAreLeftAlone) {
  test::TempDir dir;
  const std::string path = dir / "out";
  int status = InChild({}, [&] {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    if (fd < 0 || ::dup2(fd, 1) < 0) return 2;
    EnsureStandardDescriptors();
    return ::write(1, "kept", 4) == 4 ? 0 : 3;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(test::ReadFile(path), "kept");
}

// The headless front end started with standard output closed: /dev/stdout
// names an open descriptor, so a list written there is accepted.
TEST(StandardDescriptors, HeadlessFrontEndStartedWithoutStandardOutput) {
  test::TempDir dir;
  test::WriteFile(dir / "src/a.txt", "a");
  std::filesystem::create_directories(dir / "dst");
  int status = InChild({1}, [&] {
    ::execl(TAMBERLO_CLI, "tamberlo-cli", "--lang", "en", "--modified-since", "2000-01-01", "--list", "/dev/stdout",
            (dir / "src").c_str(),
            (dir / "dst").c_str(), static_cast<char*>(nullptr));
    return 99;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace tamberlo::platform
