// Does it fit: the capacity check's free-space line and the suggested
// cut-off day, on a small tmpfs of the test's own (a mount namespace of a
// child process; skipped where mounting is not permitted).
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/settings.h"
#include "cli_capture.h"
#include "platform/codepage.h"
#include "platform/space.h"
#include "test_util.h"

namespace tamberlo {
namespace {

constexpr std::int64_t kJan10 = 1704888000, kFeb10 = 1707566400, kMar10 = 1710072000;  // noon UTC, 2024

struct SourceFile {
  const char* name;
  std::size_t size;
  std::int64_t mtime;
};

TEST(FitTest, FreeSpaceLineAndSuggestedDayOnASmallTmpfs) {
  // An empty tmpfs of 1 MiB: 256 clusters of 4 KiB.
  const struct {
    const char* what;
    std::vector<SourceFile> source;
    std::vector<SourceFile> alreadyThere;  // in the destination before the check
    std::string report;                    // the lines after "files: ..."
  } cases[] = {
      {"fits", {{"new.bin", 400000, kMar10}}, {}, "free: 1.00 (MB), fits\n"},
      {"every file takes whole clusters",
       [] {
         std::vector<SourceFile> tiny;
         static std::vector<std::string> names;
         for (int i = 0; i < 300; ++i) names.push_back("t" + std::to_string(i));
         for (const auto& n : names) tiny.push_back({n.c_str(), 1, kMar10});
         return tiny;
       }(),
       {},
       "free: 1.00 (MB), does not fit by 0.17 (MB)\nfit: --modified-since 2024-03-11\n"},
      {"the latest days that fit",
       {{"old.bin", 400000, kJan10}, {"mid.bin", 400000, kFeb10}, {"new.bin", 400000, kMar10}},
       {},
       "free: 1.00 (MB), does not fit by 0.15 (MB)\nfit: --modified-since 2024-02-10\n"},
      {"a replaced file's twin",
       {{"mid.bin", 400000, kFeb10}, {"new.bin", 400000, kMar10}},
       {{"new.bin", 400000, kMar10}},
       "free: 0.62 (MB), does not fit by 0.15 (MB)\nfit: --modified-since 2024-03-10\n"},
  };
  int index = 0;
  for (const auto& c : cases) {
    platform::SetLegacyCodePage(932);
    test::TempDir dir;
    const std::string src = dir / "src", dst = dir / ("dst" + std::to_string(index++)), out = dir / "out.txt";
    for (const auto& f : c.source) {
      test::WriteFile(src + "/" + f.name, std::string(f.size, 'x'));
      test::SetTimes(src + "/" + f.name, f.mtime, f.mtime);
    }
    std::filesystem::create_directories(dst);
    const pid_t child = ::fork();
    if (child == 0) {
      if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("tmpfs", dst.c_str(), "tmpfs", 0, "size=1m") != 0) {
        ::_exit(77);
      }
      for (const auto& f : c.alreadyThere) test::WriteFile(dst + "/" + f.name, std::string(f.size, 'o'));
      const test::Captured run =
          test::RunCli({"--fit", "--lang", "en", "--modified-since", "2024-01-01", src.c_str(), dst.c_str()});
      test::WriteFile(out, std::to_string(run.status) + "\n" + run.out);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const std::string text = test::ReadFile(out);
    // Exit status 1 when it does not fit, so that a script can test it.
    EXPECT_EQ(text.substr(0, 2), c.report.find("does not fit") == std::string::npos ? "0\n" : "1\n") << c.what;
    const std::size_t files = text.find("files: ");
    ASSERT_NE(files, std::string::npos) << text;
    EXPECT_EQ(text.substr(text.find('\n', files) + 1), c.report) << c.what;
    // A capacity check: nothing was written.
    EXPECT_FALSE(std::filesystem::exists(dst + "/mid.bin")) << c.what;
  }
}

TEST(FitTest, ClusterRounding) {
  const struct {
    std::uint64_t size, cluster, rounded;
  } cases[] = {{0, 4096, 0}, {1, 4096, 4096}, {4096, 4096, 4096}, {4097, 4096, 8192}, {5, 1, 5}, {5, 0, 5}};
  for (const auto& c : cases) EXPECT_EQ(platform::RoundToCluster(c.size, c.cluster), c.rounded) << c.size;
  platform::SpaceInfo space;
  EXPECT_EQ(platform::ReadFreeSpace("/nonexistent-folder", space), ENOENT);
}

}  // namespace
}  // namespace tamberlo

namespace tamberlo {
namespace {

// The Extras toggle lives in a section of its own and is written only once
// it has a value: the settings file of a user who never touched it is
// written exactly as before.
TEST(FitTest, ExtrasTogglesInTheSettingsFile) {
  test::TempDir dir;
  const struct {
    std::optional<bool> toggle;
    bool sectionWritten;
  } cases[] = {{std::nullopt, false}, {true, true}, {false, true}};
  for (const auto& c : cases) {
    const std::string path = dir / "tamberlo.ini";
    std::filesystem::remove(path);
    app::IniFile ini(path);
    app::Settings settings;
    settings.freeSpaceCheck = c.toggle;
    settings.recordRuns = c.toggle;
    app::WriteSettings(ini, settings, false);
    const std::string text = test::ReadFile(path);
    EXPECT_EQ(text.find("[Extras]") != std::string::npos, c.sectionWritten) << text;
    EXPECT_EQ(app::ReadSettings(app::IniFile(path)).settings.freeSpaceCheck, c.toggle);
    EXPECT_EQ(app::ReadSettings(app::IniFile(path)).settings.recordRuns, c.toggle);
  }
}

}  // namespace
}  // namespace tamberlo
