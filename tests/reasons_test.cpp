// Reasons for problems: with --reasons each problem goes to standard error
// as it happens, with its reason; the long-name list keeps its lines.
#include <gtest/gtest.h>

#include <algorithm>

#include "cli_capture.h"
#include "platform/codepage.h"
#include "test_util.h"

namespace tamberlo {
namespace {

TEST(ReasonsTest, EachProblemWithItsReasonOnStandardError) {
  platform::SetLegacyCodePage(932);
  test::TempDir dir;
  const std::string src = dir / "src", dst = dir / "dst", problems = dir / "problems.txt";
  test::WriteFile(src + "/taken", "a");
  ::symlink("nowhere", (src + "/dangling").c_str());
  std::filesystem::create_directories(dst + "/taken");  // a folder where the copy goes
  const struct {
    bool reasons;
    std::string err;
  } cases[] = {
      {false, ""},
      {true, "tamberlo-cli: " + src + "/dangling --- " + std::to_string(src.size() + 9) +
                 ": cannot read its attributes or times: No such file or directory\n"
                 "tamberlo-cli: 【S】" +
                 src + "/taken: cannot copy: Is a directory\n"},
  };
  for (const auto& c : cases) {
    std::vector<const char*> args{"--modified-since", "2000-01-01",     "--lang",    "en",       "--no-progress",
                                  "--problems",       problems.c_str(), src.c_str(), dst.c_str()};
    if (c.reasons) args.insert(args.begin(), "--reasons");
    const test::Captured run = test::RunCli(args);
    EXPECT_EQ(run.status, 1);
    // The summary line follows; the reasons come before it, in the walk's order.
    std::string err = run.err;
    std::string reasons;
    for (std::size_t at = 0, end; (end = err.find('\n', at)) != std::string::npos; at = end + 1) {
      if (err.compare(at, 14, "tamberlo-cli: ") == 0) reasons += err.substr(at, end + 1 - at);
    }
    // Directory order is the file system's: compare as sets of lines.
    auto sorted = [](std::string text) {
      std::vector<std::string> lines;
      for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
      std::sort(lines.begin(), lines.end());
      return lines;
    };
    EXPECT_EQ(sorted(reasons), sorted(c.err)) << run.err;
    // The long-name list file is the same with or without.
    const std::string list = test::ReadFile(problems);
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 2);
  }
}

}  // namespace
}  // namespace tamberlo
