#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>

#include "cli/options.h"
#include "cli/run.h"
#include "platform/codepage.h"
#include "test_util.h"

namespace tamberlo::cli {
namespace {

using test::ReadFile;
namespace fs = std::filesystem;

std::optional<std::string> Parse(std::vector<const char*> args, Options& out) {
  return ParseOptions(static_cast<int>(args.size()), args.data(), out);
}

TEST(CliOptions, Dates) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"2024-02-29", true}, {"1601-01-01", true}, {"1600-12-31", false}, {"2023-02-29", false},
      {"2024-13-01", false}, {"2024-1-01", false}, {"24-01-01", false}, {"2024-01-0x", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDay(c.text).has_value(), c.valid) << c.text;
}

TEST(CliOptions, ParsesEveryOption) {
  Options o;
  ASSERT_FALSE(Parse({"--access-since", "2024-05-01", "--created-since", "2020-01-02", "--any", "--skip-exe",
                      "--skip-temp", "--keep-thumbs", "--check", "--lang", "en", "--code-page", "1252", "--list",
                      "l.txt", "--problems", "p.txt", "S", "D"},
                     o));
  EXPECT_TRUE(o.conditions.dates.access.checked);
  EXPECT_EQ(o.conditions.dates.access.since.day, 1);
  EXPECT_FALSE(o.conditions.dates.modified.checked);
  EXPECT_TRUE(o.conditions.dates.created.checked);
  EXPECT_EQ(o.conditions.dates.combineIndex, 1);
  EXPECT_TRUE(o.conditions.skipExecutables && o.conditions.skipTemporaryNames && o.conditions.capacityCheck);
  EXPECT_FALSE(o.conditions.skipThumbnailCaches);
  EXPECT_EQ(o.conditions.langNum, 1);
  EXPECT_EQ(o.codePage, 1252);
  EXPECT_EQ(o.listPath, "l.txt");
  EXPECT_EQ(o.problemsPath, "p.txt");
  EXPECT_EQ(o.source, "S");
  EXPECT_EQ(o.destination, "D");
}

TEST(CliOptions, UsageErrors) {
  std::vector<std::vector<const char*>> bad = {
      {"S"}, {"S", "D", "E"}, {"--modified-since", "1600-01-01", "S", "D"}, {"--lang", "fr", "S", "D"},
      {"--code-page", "65001", "S", "D"}, {"--frobnicate", "S", "D"}, {"S", "D", "--list"},
  };
  for (const auto& args : bad) {
    Options o;
    EXPECT_TRUE(Parse(args, o).has_value()) << args[0];
  }
  Options o;
  EXPECT_FALSE(Parse({"--", "-S", "D"}, o));
  EXPECT_EQ(o.source, "-S");
}

struct Captured {
  int status;
  std::string out, err;
};

Captured RunCli(std::vector<const char*> args) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Captured c;
  c.status = Run(static_cast<int>(args.size()), args.data(), out, err);
  for (auto [file, text] : {std::pair{out, &c.out}, std::pair{err, &c.err}}) {
    std::rewind(file);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text->append(buffer, n);
    std::fclose(file);
  }
  return c;
}

TEST(CliRun, CopyCheckAndProblemsFile) {
  platform::SetLegacyCodePage(932);
  test::TempDir dir;
  test::WriteFile(dir / "src/a.bin", std::string(1048576, 'a'));
  test::WriteFile(dir / "src/sub/b.bin", std::string(1048576, 'b'));
  ::symlink("nowhere", (dir / "src/資料").c_str());
  fs::create_directories(dir / "dst");
  const std::string src = dir / "src", dst = dir / "dst", list = dir / "list.txt", problems = dir / "p.txt";

  Captured check = RunCli({"--check", "--lang", "en", "--modified-since", "2000-01-01", src.c_str(), dst.c_str()});
  EXPECT_EQ(check.status, kDoneWithProblems);
  EXPECT_EQ(check.out,
            "Check completed\nFiles that could not be copied or\nThere is a list of long file names\n"
            "files: 2 / 2.00 (MB)\n");
  EXPECT_TRUE(test::ListTree(dst).empty());

  Captured copy = RunCli({"--lang", "ja", "--code-page", "932", "--modified-since", "2000-01-01", "--list",
                          list.c_str(), "--problems", problems.c_str(), src.c_str(), dst.c_str()});
  EXPECT_EQ(copy.status, kDoneWithProblems);
  EXPECT_EQ(copy.out.substr(0, copy.out.find('\n')), "コピー処理が完了しました");
  EXPECT_EQ(ReadFile(dst + "/sub/b.bin"), std::string(1048576, 'b'));
  EXPECT_EQ(ReadFile(list).size(), src.size() * 2 + 18);  // two paths, one per line
  // The long-name list in the legacy code page, CR LF after every line.
  const std::string expected = dst + "/\x8E\x91\x97\xBF --- " + std::to_string(dst.size() + 5) + "\r\n";
  EXPECT_EQ(ReadFile(problems), expected);
}

TEST(CliRun, FolderCheckFailuresAndCleanRun) {
  test::TempDir dir;
  fs::create_directories(dir / "src");
  fs::create_directories(dir / "dst");
  const std::string src = dir / "src", dst = dir / "dst", none = dir / "none";
  Captured missing = RunCli({"--lang", "en", src.c_str(), none.c_str()});
  EXPECT_EQ(missing.status, kUsage);
  EXPECT_EQ(missing.err, "There is no destination folder\n");
  fs::create_directories(dir / "src/inner");
  const std::string inner = src + "/inner";
  Captured inside = RunCli({"--lang", "en", src.c_str(), inner.c_str()});
  EXPECT_EQ(inside.status, kUsage);
  EXPECT_NE(inside.err.find("inside the source folder"), std::string::npos);
  Captured clean = RunCli({"--lang", "en", src.c_str(), dst.c_str()});
  EXPECT_EQ(clean.status, kDone);
  EXPECT_EQ(clean.out, "Copy process completed\nfiles: 0 / 0.00 (MB)\n");
}

// Ctrl-C in the real program: the walk stops after its current entry and the
// program ends with 130 and the aborted report.
TEST(CliRun, InterruptAborts) {
  test::TempDir dir;
  for (int i = 0; i < 3000; ++i) test::WriteFile(dir / ("src/d" + std::to_string(i % 30) + "/f" + std::to_string(i)), "x");
  fs::create_directories(dir / "dst");
  const std::string out = dir / "out.txt";
  int status = 0;
  pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen(out.c_str(), "w", stdout);
    ::execl(TAMBERLO_CLI, "tamberlo-cli", "--lang", "en", "--modified-since", "2000-01-01",
            (dir / "src").c_str(), (dir / "dst").c_str(), static_cast<char*>(nullptr));
    ::_exit(99);
  }
  // Wait until the walk has begun (the handler is in place by then).
  while (fs::is_empty(dir / "dst") && ::waitpid(pid, &status, WNOHANG) == 0) ::usleep(500);
  ::kill(pid, SIGINT);
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kDone) GTEST_SKIP() << "the run finished before the signal arrived";
  EXPECT_EQ(WEXITSTATUS(status), kAborted);
  EXPECT_EQ(ReadFile(out).substr(0, 21), "Copy process aborted ");
}

}  // namespace
}  // namespace tamberlo::cli
