// Faults during a walk: whatever happens, the walk finishes, every problem
// becomes a line, and nothing else is damaged or lost.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "engine/walker.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "test_util.h"
#include "tree_fixture.h"

namespace tamberlo::engine {
namespace {

using test::ReadFile;
using test::WriteFile;
namespace fs = std::filesystem;

class FaultTest : public test::TreeFixture {
 protected:
  FaultTest() : TreeFixture(platform::LocalDay(2000, 1, 1)) {}
};

TEST_F(FaultTest, SourceFileVanishesBeforeItsCopy) {
  WriteFile(src + "/a.txt", "a");
  WriteFile(src + "/b.txt", "b");
  WriteFile(src + "/c.txt", "c");
  std::string vanished;
  sink.onProcessed = [&](std::string_view path) {
    if (vanished.empty()) {
      vanished = path;
      fs::remove(vanished);
    }
  };
  Walk();
  EXPECT_EQ(sink.longNames, (std::vector<std::string>{"【S】" + vanished}));
  EXPECT_EQ(test::ListTree(dst).size(), 2u);  // the other two are copied
  EXPECT_FALSE(fs::exists(dst + vanished.substr(src.size())));
}

TEST_F(FaultTest, SourceFileReplacedByAFolderBeforeItsCopy) {
  WriteFile(src + "/a.txt", "a");
  WriteFile(dst + "/a.txt", "the old copy");
  sink.onProcessed = [&](std::string_view path) {
    fs::remove(std::string(path));
    fs::create_directories(std::string(path));
  };
  Walk();
  EXPECT_EQ(sink.longNames, (std::vector<std::string>{"【S】" + src + "/a.txt"}));
  EXPECT_EQ(ReadFile(dst + "/a.txt"), "the old copy");
}

TEST_F(FaultTest, SourceFolderRemovedDuringTheWalk) {
  for (const char* name : {"one", "two"}) {
    for (int i = 0; i < 3; ++i) WriteFile(src + "/" + name + "/f" + std::to_string(i), "x");
  }
  std::string removed;
  sink.onMessages = [&] {
    if (!removed.empty() || sink.processed.empty()) return;
    // Remove the folder the walk has not reached yet.
    removed = sink.processed[0].find("/one/") != std::string::npos ? "two" : "one";
    fs::remove_all(src + "/" + removed);
  };
  Walk();
  ASSERT_FALSE(removed.empty());
  // The removed folder cannot be stamped: its line; the rest is complete.
  EXPECT_EQ(sink.longNames, (std::vector<std::string>{"【S】" + src + "/" + removed}));
  const std::string kept = removed == "one" ? "two" : "one";
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(fs::exists(dst + "/" + kept + "/f" + std::to_string(i)));
}

// A folder that cannot be listed (checked as an unprivileged user: root
// lists everything): its files are missing from the copy, so it gets a
// failure line naming it; its destination is still made.
TEST_F(FaultTest, FolderThatCannotBeListed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the walk as another user";
  WriteFile(src + "/open/a.txt", "a");
  WriteFile(src + "/closed/secret.txt", "s");
  for (const std::string& p : {dir.path(), src, src + "/open", dst}) ::chmod(p.c_str(), 0777);
  ::chmod((src + "/open/a.txt").c_str(), 0644);
  ::chmod((src + "/closed").c_str(), 0);
  pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    Walk();
    bool ok = sink.longNames == std::vector<std::string>{"【S】" + src + "/closed"} &&
              sink.processed == std::vector<std::string>{src + "/open/a.txt"} &&
              ReadFile(dst + "/open/a.txt") == "a";
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::chmod((src + "/closed").c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: could not become another user; 1: the walk went wrong";
  EXPECT_TRUE(fs::is_directory(dst + "/closed") && fs::is_empty(dst + "/closed"));
  EXPECT_EQ(test::Stat(dst + "/closed").st_mode & 07777, 0u);  // the source folder's mode
}

TEST_F(FaultTest, ImmutableDestinationFolder) {
  WriteFile(src + "/sub/a.txt", "new a");
  WriteFile(src + "/sub/b.txt", "new b");
  WriteFile(src + "/other/c.txt", "c");
  fs::create_directories(src + "/sub/empty/deeper");  // no files: only its folder line can tell
  WriteFile(dst + "/sub/a.txt", "old a");
  if (std::system(("chattr +i '" + dst + "/sub' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "chattr +i not available";
  Walk();
  std::system(("chattr -i '" + dst + "/sub'").c_str());
  std::vector<std::string> lines = sink.longNames;
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"【S】" + src + "/sub/a.txt", "【S】" + src + "/sub/b.txt",
                                             "【S】" + src + "/sub/empty"}));
  EXPECT_EQ(ReadFile(dst + "/sub/a.txt"), "old a");
  EXPECT_FALSE(fs::exists(dst + "/sub/b.txt"));
  EXPECT_EQ(ReadFile(dst + "/other/c.txt"), "c");
  EXPECT_TRUE(test::NoTemporaryFiles(dst));
}

TEST_F(FaultTest, BindMountLoopEnds) {
  WriteFile(src + "/sub/f.txt", "f");
  fs::create_directories(src + "/sub/loop");
  if (::mount(src.c_str(), (src + "/sub/loop").c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "bind mounts are not permitted here";
  }
  Walk();
  ::umount2((src + "/sub/loop").c_str(), MNT_DETACH);
  EXPECT_EQ(sink.longNames, (std::vector<std::string>{"【S】" + src + "/sub/loop"}));
  EXPECT_EQ(sink.processed, (std::vector<std::string>{src + "/sub/f.txt"}));
}

TEST_F(FaultTest, DeepAndLongTrees) {
  struct Case {
    int levels;
    std::size_t nameLength;
  } cases[] = {{1000, 1}, {45, 250}};  // depth 1,000; a path over 11,000 bytes
  for (const auto& c : cases) {
    fs::remove_all(src);
    fs::remove_all(dst);
    fs::create_directories(src);
    fs::create_directories(dst);
    sink = {};
    platform::DirHandle deepest;
    test::MakeDeepFolders(src, c.levels, std::string(c.nameLength, 'd'), deepest);
    ASSERT_TRUE(deepest.Valid());
    int fd = ::openat(deepest.Native(), "bottom.txt", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::write(fd, "bottom", 6), 6);
    ::close(fd);
    Walk();
    ASSERT_EQ(sink.processed.size(), 1u) << c.levels;
    std::string copy = sink.processed[0];
    copy.replace(0, src.size(), dst);
    platform::DirHandle folder = platform::OpenDirPath(copy.substr(0, copy.rfind('/')));
    ASSERT_TRUE(folder.Valid()) << c.levels;
    char buffer[8] = {};
    platform::UniqueFd file(::openat(folder.Native(), "bottom.txt", O_RDONLY));
    EXPECT_EQ(::read(file.Get(), buffer, sizeof buffer), 6) << c.levels;
  }
}

TEST_F(FaultTest, NamesThatBreakNaiveTools) {
  std::string japanese255;
  for (int i = 0; i < 85; ++i) japanese255 += "あ";  // 255 bytes of UTF-8
  const std::vector<std::string> names = {"new\nline.txt", "star*.txt", "what?.txt", "-leading.txt", "--",
                                          " space ", "back\\slash", japanese255, "\xFF\xFE raw"};
  for (const auto& name : names) WriteFile(src + "/" + name, "content of " + name);
  Walk();
  EXPECT_EQ(sink.processed.size(), names.size());
  for (const auto& name : names) {
    // Names taken for Shift-JIS go through the name conversion; these have
    // no ASCII letters to lower, so every one keeps its bytes.
    EXPECT_EQ(ReadFile(dst + "/" + name), "content of " + name) << name;
  }
  // Only the long Japanese name exceeds 253 legacy bytes (170 in 932).
  EXPECT_TRUE(sink.longNames.empty());
}

}  // namespace
}  // namespace tamberlo::engine
