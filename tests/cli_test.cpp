/*
 * Tests the command line front end at three levels. Option parsing is checked through ParseOptions
 * and ParseDay. Whole runs go either in this process through RunCli or as the built program
 * started with fork and exec, where a test needs signals, a terminal, pipes, another user or
 * resource limits. The progress and summary formatting is checked on fixed states and on a meter
 * driven by its own clock. Process-wide state is shared between tests: the legacy code page and,
 * in one test, the working directory, which each such test sets back after its runs.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <csignal>
#include <cstring>
#include <functional>

#include "cli/options.h"
#include "cli/progress.h"
#include "cli/run.h"
#include "cli_capture.h"
#include "platform/codepage.h"
#include "test_util.h"
#include "version.h"

namespace tamberlo::cli {
namespace {

using test::ReadFile;
namespace fs = std::filesystem;

// The vector holds only the arguments, with no program name: the first element is parsed as an
// option, which is why "--" first and then "-S" gives the source "-S". Returns the message of a
// usage error, or nothing when the arguments are accepted.
std::optional<std::string> Parse(std::vector<const char*> args, Options& out) {
  return ParseOptions(static_cast<int>(args.size()), args.data(), out);
}

// ParseDay without a reference day takes only the fixed YYYY-MM-DD form. A day must exist in its
// month, so 2024-02-29 passes and 2023-02-29 does not. Nothing before 1601-01-01 is accepted, and
// single-digit months, two-digit years, letters and the empty text are refused.
TEST(CliOptions, Dates) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"2024-02-29", true}, {"1601-01-01", true}, {"1600-12-31", false}, {"2023-02-29", false},
      {"2024-13-01", false}, {"2024-1-01", false}, {"24-01-01", false}, {"2024-01-0x", false},
      {"", false},
  };
  // Streaming the text makes a failure name the date that broke.
  for (const auto& c : cases) EXPECT_EQ(ParseDay(c.text).has_value(), c.valid) << c.text;
}

// Every option comes before the two folders. "--any" switches the date conditions to kOr,
// "--keep-thumbs" clears skipThumbnailCaches, and "--check" sets capacityCheck.
TEST(CliOptions, ParsesEveryOption) {
  Options o;
  ASSERT_FALSE(Parse({"--access-since", "2024-05-01", "--created-since", "2020-01-02", "--any", "--skip-exe",
                      "--skip-temp", "--keep-thumbs", "--check", "--lang", "en", "--code-page", "1252", "--list",
                      "l.txt", "--problems", "p.txt", "--jobs", "3", "S", "D"},
                     o));
  EXPECT_TRUE(o.conditions.dates.access.checked);
  // 2024-05-01 gives a since day of 1.
  EXPECT_EQ(o.conditions.dates.access.since.day, 1);
  EXPECT_FALSE(o.conditions.dates.modified.checked);
  EXPECT_TRUE(o.conditions.dates.created.checked);
  EXPECT_EQ(o.conditions.dates.combine, engine::Combine::kOr);
  EXPECT_TRUE(o.conditions.skipExecutables && o.conditions.skipTemporaryNames && o.conditions.capacityCheck);
  EXPECT_FALSE(o.conditions.skipThumbnailCaches);
  // Language number 1 is English: UsageText(1) is the English help and UsageText(0) the Japanese
  // one elsewhere in this document.
  EXPECT_EQ(o.conditions.langNum, 1);
  EXPECT_EQ(o.codePage, 1252);
  EXPECT_EQ(o.conditions.jobs, 3u);
  EXPECT_EQ(o.listPath, "l.txt");
  EXPECT_EQ(o.problemsPath, "p.txt");
  EXPECT_EQ(o.source, "S");
  EXPECT_EQ(o.destination, "D");
}

// Each of these argument lists must give a message: too few or too many folders, a day before
// 1601, an unknown language, an unsupported code page, an unknown option, and a value-taking
// option at the end with nothing after it.
TEST(CliOptions, UsageErrors) {
  std::vector<std::vector<const char*>> bad = {
      {"S"}, {"S", "D", "E"}, {"--modified-since", "1600-01-01", "S", "D"}, {"--lang", "fr", "S", "D"},
      {"--code-page", "65001", "S", "D"}, {"--frobnicate", "S", "D"}, {"S", "D", "--list"},
  };
  // args[0] identifies which list failed.
  for (const auto& args : bad) {
    Options o;
    EXPECT_TRUE(Parse(args, o).has_value()) << args[0];
  }
  Options o;
  // "--" ends the options, so "-S" after it is taken as the source and not as a short option.
  EXPECT_FALSE(Parse({"--", "-S", "D"}, o));
  EXPECT_EQ(o.source, "-S");
}

// One table for the option forms: both spellings of a value, "--", "-" as
// an operand, relative days, and the one-line message of each usage error.
TEST(CliOptions, FormsAndErrors) {
  // A case with error set to nullptr is accepted and then its check runs on the parsed options. A
  // case with a message has no check, and the check is never called for it.
  struct Case {
    std::vector<const char*> args;
    const char* error;  // nullptr: accepted
    std::function<void(const Options&)> check;
  } cases[] = {
      {{"--list", "l.txt", "S", "D"}, nullptr, [](const Options& o) { EXPECT_EQ(o.listPath, "l.txt"); }},
      {{"--list=l.txt", "S", "D"}, nullptr, [](const Options& o) { EXPECT_EQ(o.listPath, "l.txt"); }},
      {{"--list0=-", "S", "D"}, nullptr,
       [](const Options& o) {
         // The "=" spelling gives the value inside the same argument. --list0 also makes NUL, not
         // a newline, the end of each listed name.
         EXPECT_EQ(o.listPath, "-");
         EXPECT_EQ(o.listEnd, '\0');
       }},
      {{"--problems", "-", "S", "D"}, nullptr, [](const Options& o) { EXPECT_EQ(o.problemsPath, "-"); }},
      {{"S", "D", "--any"}, nullptr, [](const Options& o) { EXPECT_EQ(o.conditions.dates.combine, engine::Combine::kOr); }},
      {{"--", "--any", "-"}, nullptr,
       [](const Options& o) {
         EXPECT_EQ(o.source, "--any");
         EXPECT_EQ(o.destination, "-");
         // The "--any" after "--" is an operand, so the combine stays at its default kAnd.
         EXPECT_EQ(o.conditions.dates.combine, engine::Combine::kAnd);
       }},
      {{"--modified-since", "today", "S", "D"}, nullptr,
       [](const Options& o) {
         // "today" is resolved against the clock when parsing, so it is compared with midnight of
         // platform::Today's date through Fields.
         const platform::LocalDateTime now = platform::Today();
         EXPECT_EQ(o.conditions.dates.modified.since.Fields(), platform::LocalDay(now.year, now.month, now.day).Fields());
       }},
      {{"--mkdir", "--no-count", "--no-progress", "S", "D"}, nullptr,
       [](const Options& o) {
         EXPECT_TRUE(o.makeDestination);
         EXPECT_FALSE(o.count);
         EXPECT_EQ(o.progress, ProgressMode::kOff);
       }},
      {{"--progress", "S", "D"}, nullptr, [](const Options& o) { EXPECT_EQ(o.progress, ProgressMode::kOn); }},
      {{"-V"}, nullptr, [](const Options& o) { EXPECT_TRUE(o.version); }},
      {{"--version"}, nullptr, [](const Options& o) { EXPECT_TRUE(o.version); }},
      {{"-h"}, nullptr, [](const Options& o) { EXPECT_TRUE(o.help); }},
      {{"--frobnicate", "S", "D"}, "unknown option '--frobnicate'", nullptr},
      {{"--frob=1", "S", "D"}, "unknown option '--frob'", nullptr},
      {{"-x", "S", "D"}, "unknown option '-x'", nullptr},
      {{"--any=yes", "S", "D"}, "option '--any' takes no value", nullptr},
      {{"--s", "S", "D"}, "option '--s' is ambiguous", nullptr},
      {{"S", "D", "--list"}, "option '--list' needs a value", nullptr},
      {{"--modified-since", "7x", "S", "D"},
       "--modified-since: '7x' is not a day (YYYY-MM-DD from 1601-01-01 on, today, or Nd)", nullptr},
      {{"--lang", "fr", "S", "D"}, "--lang takes ja or en, not 'fr'", nullptr},
      {{"--code-page=65001", "S", "D"}, "--code-page takes 932 or 1252, not '65001'", nullptr},
      {{"--jobs", "0", "S", "D"}, "--jobs takes a number from 1 to 256, not '0'", nullptr},
      {{"--jobs=-2", "S", "D"}, "--jobs takes a number from 1 to 256, not '-2'", nullptr},
      {{"--jobs", "2x", "S", "D"}, "--jobs takes a number from 1 to 256, not '2x'", nullptr},
      {{"--list", "a", "--list0", "b", "S", "D"}, "give --list or --list0, not both", nullptr},
      {{"S"}, "give two folders: SOURCE DESTINATION", nullptr},
      {{"S", "D", "E"}, "one folder too many: 'E'", nullptr},
  };
  // Each row is parsed into fresh Options, so no case sees another's values.
  for (const auto& c : cases) {
    Options o;
    auto error = Parse(c.args, o);
    if (c.error) {
      // value_or turns an accepted case into the text "(accepted)", which then shows in the
      // failure message against the expected error.
      EXPECT_EQ(error.value_or("(accepted)"), c.error) << c.args[0];
    } else {
      // *error is only read when this assertion fails, that is when error holds a message.
      ASSERT_FALSE(error) << c.args[0] << ": " << *error;
      c.check(o);
    }
  }
}

// With a reference day, ParseDay also takes "today" and Nd, meaning N days back. From 2024-03-01,
// 1d crosses the leap day to 2024-02-29, 7d gives 2024-02-23, and 366d gives 2023-03-01 because
// that span holds 2024-02-29. Signs, a missing number, a missing or longer suffix, a capitalised
// "Today" and 9999999d are refused.
TEST(CliOptions, RelativeDays) {
  const platform::LocalDateTime today = platform::LocalDay(2024, 3, 1);
  struct Case {
    const char* text;
    // Year 0 marks a case that must be refused.
    int year, month, day;  // 0: refused
  } cases[] = {
      {"today", 2024, 3, 1}, {"0d", 2024, 3, 1},     {"1d", 2024, 2, 29},   {"7d", 2024, 2, 23},
      {"366d", 2023, 3, 1},  {"d", 0, 0, 0},         {"-1d", 0, 0, 0},      {"7", 0, 0, 0},
      {"7days", 0, 0, 0},    {"+7d", 0, 0, 0},       {"9999999d", 0, 0, 0}, {"Today", 0, 0, 0},
  };
  for (const auto& c : cases) {
    auto day = ParseDay(c.text, today);
    if (c.year == 0) {
      EXPECT_FALSE(day) << c.text;
    } else {
      ASSERT_TRUE(day) << c.text;
      // Comparing Fields compares the calendar fields, not the objects.
      EXPECT_EQ(day->Fields(), platform::LocalDay(c.year, c.month, c.day).Fields()) << c.text;
    }
  }
}

using test::Captured;
using test::RunCli;

// Two 1 MiB files and a dangling link named with non-ASCII characters. The link is what makes each
// run end with problems. The code page is set first because the problem list is written in it.
TEST(CliRun, CopyCheckAndProblemsFile) {
  platform::SetLegacyCodePage(932);
  test::TempDir dir;
  test::WriteFile(dir / "src/a.bin", std::string(1048576, 'a'));
  test::WriteFile(dir / "src/sub/b.bin", std::string(1048576, 'b'));
  ::symlink("nowhere", (dir / "src/資料").c_str());
  fs::create_directories(dir / "dst");
  const std::string src = dir / "src", dst = dir / "dst", list = dir / "list.txt", problems = dir / "p.txt";

  // A capacity check copies nothing. Its report counts the two files as 2.00 (MB), which is 2 MiB
  // in units of 1,048,576 bytes.
  Captured check = RunCli({"--check", "--lang", "en", "--modified-since", "2000-01-01", src.c_str(), dst.c_str()});
  EXPECT_EQ(check.status, kDoneWithProblems);
  EXPECT_EQ(check.out,
            "Check completed\nFiles that could not be copied or\nThere is a list of long file names\n"
            "files: 2 / 2.00 (MB)\n");
  // The check left the destination empty.
  EXPECT_TRUE(test::ListTree(dst).empty());

  Captured copy = RunCli({"--lang", "ja", "--code-page", "932", "--modified-since", "2000-01-01", "--list",
                          list.c_str(), "--problems", problems.c_str(), src.c_str(), dst.c_str()});
  EXPECT_EQ(copy.status, kDoneWithProblems);
  EXPECT_EQ(copy.out.substr(0, copy.out.find('\n')), "コピー処理が完了しました");
  EXPECT_EQ(ReadFile(dst + "/sub/b.bin"), std::string(1048576, 'b'));
  // One path per line, each ended by "\n": src plus "/a.bin" and a newline is 7 bytes over src's
  // size, and src plus "/sub/b.bin" and a newline is 11 bytes over it. That makes 2 × src.size() +
  // 18.
  EXPECT_EQ(ReadFile(list).size(), src.size() * 2 + 18);  // two paths, one per line
  // The long-name list in the legacy code page, CR LF after every line; the
  // dangling link named where it stands.
  const std::string expected = src + "/\x8E\x91\x97\xBF --- " + std::to_string(src.size() + 5) + "\r\n";
  // The problem line ends with " --- " and a count. Here the count is src.size() + 5: the slash
  // and the four bytes that the name takes in this code page, that is, the length of the path as
  // written.
  EXPECT_EQ(ReadFile(problems), expected);
  // Code page 1252 cannot hold the name: the list is UTF-8 with a mark.
  fs::remove_all(dst + "/sub");
  Captured western = RunCli({"--lang", "en", "--code-page", "1252", "--modified-since", "2000-01-01", "--problems",
                             problems.c_str(), src.c_str(), dst.c_str()});
  EXPECT_EQ(western.status, kDoneWithProblems);
  const std::string westernList = ReadFile(problems);
  // With code page 1252 the name cannot be written in it, so the file starts with the UTF-8 byte
  // order mark and keeps the name's UTF-8 bytes.
  EXPECT_TRUE(westernList.starts_with("\xEF\xBB\xBF" + src + "/\xe8\xb3\x87\xe6\x96\x99 --- ")) << westernList;
  EXPECT_TRUE(westernList.ends_with("\r\n"));
  // Puts 932 back for the rest of this process, after a run that named 1252.
  platform::SetLegacyCodePage(932);
}

// A missing destination is refused with kUsage and a message naming it. So is a destination inside
// the source. An empty source runs clean with zero files and 0.00 (MB).
TEST(CliRun, FolderCheckFailuresAndCleanRun) {
  test::TempDir dir;
  fs::create_directories(dir / "src");
  fs::create_directories(dir / "dst");
  const std::string src = dir / "src", dst = dir / "dst", none = dir / "none";
  Captured missing = RunCli({"--lang", "en", "--modified-since", "2000-01-01", src.c_str(), none.c_str()});
  EXPECT_EQ(missing.status, kUsage);
  EXPECT_EQ(missing.err, "tamberlo-cli: There is no destination folder: " + none + "\n");
  fs::create_directories(dir / "src/inner");
  const std::string inner = src + "/inner";
  Captured inside = RunCli({"--lang", "en", "--modified-since", "2000-01-01", src.c_str(), inner.c_str()});
  EXPECT_EQ(inside.status, kUsage);
  EXPECT_NE(inside.err.find("inside the source folder"), std::string::npos);
  Captured clean = RunCli({"--lang", "en", "--modified-since", "2000-01-01", src.c_str(), dst.c_str()});
  EXPECT_EQ(clean.status, kDone);
  EXPECT_EQ(clean.out, "Copy process completed\nfiles: 0 / 0.00 (MB)\n");
}

// A source inside its destination is not refused: the capacity check and
// the copy run, and the copy writes nothing into the source (the folder
// where it would have gets a problem line, and the run says so).
TEST(CliRun, ASourceInsideItsDestinationRuns) {
  test::TempDir dir;
  // The source is the folder "x" inside the destination.
  const std::string dst = dir / "dst", src = dst + "/x";
  test::WriteFile(src + "/f.txt", "the source's own");
  test::WriteFile(src + "/x/f.txt", "would land on it");
  // The check counts both tiny files, which round to 0.00 (MB).
  Captured check = RunCli({"--lang", "en", "--check", "--modified-since", "2000-01-01", src.c_str(), dst.c_str()});
  EXPECT_EQ(check.status, kDone) << check.err;
  EXPECT_EQ(check.out, "Check completed\nfiles: 2 / 0.00 (MB)\n");
  Captured copy =
      RunCli({"--lang", "en", "--modified-since", "2000-01-01", "--problems", "-", src.c_str(), dst.c_str()});
  EXPECT_EQ(copy.status, kDoneWithProblems) << copy.err;
  // src/x/f.txt would go to dst/x/f.txt, which is src/f.txt itself. That file is the one refused
  // and named on the problem list sent to standard output.
  EXPECT_NE(copy.out.find(src + "/x/f.txt\r\n"), std::string::npos) << copy.out;
  // Neither file of the source changed, and only the first one reached the destination.
  EXPECT_EQ(ReadFile(src + "/f.txt"), "the source's own");
  EXPECT_EQ(ReadFile(src + "/x/f.txt"), "would land on it");
  EXPECT_EQ(ReadFile(dst + "/f.txt"), "the source's own");
}

// Ctrl-C in the real program: the walk stops after its current entry and the
// program ends with 130 and the aborted report.
TEST(CliRun, InterruptAborts) {
  // 3000 small files across 30 folders keep the walk busy long enough for the signal to reach it
  // mid-run. The real program is started here, not RunCli, because SIGINT must reach the program's
  // own handler.
  test::TempDir dir;
  for (int i = 0; i < 3000; ++i) test::WriteFile(dir / ("src/d" + std::to_string(i % 30) + "/f" + std::to_string(i)), "x");
  fs::create_directories(dir / "dst");
  const std::string out = dir / "out.txt";
  int status = 0;
  pid_t pid = ::fork();
  if (pid == 0) {
    // The redirection made before execl stays in force in the executed program, so its report
    // lands in out.
    std::freopen(out.c_str(), "w", stdout);
    ::execl(TAMBERLO_CLI, "tamberlo-cli", "--lang", "en", "--modified-since", "2000-01-01",
            (dir / "src").c_str(), (dir / "dst").c_str(), static_cast<char*>(nullptr));
    ::_exit(99);
  }
  // Wait until the walk has begun (the handler is in place by then).
  while (fs::is_empty(dir / "dst") && ::waitpid(pid, &status, WNOHANG) == 0) ::usleep(500);
  ::kill(pid, SIGINT);
  ::waitpid(pid, &status, 0);
  // The handler makes the program exit with a status; being killed by the signal would fail here.
  ASSERT_TRUE(WIFEXITED(status));
  // The run may finish before SIGINT arrives; that case is skipped rather than failed.
  if (WEXITSTATUS(status) == kDone) GTEST_SKIP() << "the run finished before the signal arrived";
  EXPECT_EQ(WEXITSTATUS(status), kAborted);
  // 21 is the length of "Copy process aborted ", with its trailing space.
  EXPECT_EQ(ReadFile(out).substr(0, 21), "Copy process aborted ");
}

// A usage error writes two lines to standard error, the message and the help hint, and nothing to
// standard output.
TEST(CliRun, UsageErrorIsOneLineAndVersion) {
  Captured bad = RunCli({"--frobnicate", "S", "D"});
  EXPECT_EQ(bad.status, kUsage);
  EXPECT_EQ(bad.err, "tamberlo-cli: unknown option '--frobnicate'\nTry 'tamberlo-cli --help'.\n");
  EXPECT_EQ(bad.out, "");
  Captured version = RunCli({"--lang", "en", "--version"});
  EXPECT_EQ(version.status, kDone);
  // The GNU form: name and version, copyright, licence (the LICENSE's).
  EXPECT_EQ(version.out, std::string("tamberlo-cli (Tamberlo) ") + kVersion +
                             "\nCopyright (c) 2026 The Tamberlo developers\n"
                             "License MIT: <https://opensource.org/license/mit>\n"
                             "This is free software: you are free to change and redistribute it.\n"
                             "There is NO WARRANTY, to the extent permitted by law.\n");
  EXPECT_NE(ReadFile(fs::path(TAMBERLO_SOURCE_DIR) / "LICENSE").find("Copyright (c) 2026 The Tamberlo developers"),
            std::string::npos);
  Captured help = RunCli({"--lang", "en", "--help"});
  // With --lang en the help is the English usage text, number 1.
  EXPECT_EQ(help.out, UsageText(1));
}

// "-" sends a list to standard output; the reports then go to standard
// error, so standard output holds the list alone. --list0 keeps a name with
// a line break whole.
TEST(CliRun, ListsOnStandardOutput) {
  // The list goes to standard output, so the check's report moves to standard error.
  test::TempDir dir;
  test::WriteFile(dir / "src/two\nlines.txt", "x");
  test::WriteFile(dir / "src/plain.txt", "yy");
  fs::create_directories(dir / "dst");
  const std::string src = dir / "src", dst = dir / "dst";
  // --list0 ends each name with NUL, which keeps the name holding a newline in one piece.
  Captured nul = RunCli({"--lang", "en", "--check", "--modified-since", "2000-01-01", "--list0", "-", src.c_str(),
                         dst.c_str()});
  EXPECT_EQ(nul.status, kDone);
  std::vector<std::string> names;
  // Splits on NUL. The names are sorted next because the walk gives them in the file system's
  // order.
  for (std::size_t at = 0, end; (end = nul.out.find('\0', at)) != std::string::npos; at = end + 1) {
    names.push_back(nul.out.substr(at, end - at));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{src + "/plain.txt", src + "/two\nlines.txt"}));
  // The last name is ended too, not just separated.
  EXPECT_EQ(nul.out.back(), '\0');
  EXPECT_NE(nul.err.find("Check completed\nfiles: 2 / 0.00 (MB)\n"), std::string::npos);

  ::symlink("nowhere", (dir / "src/dangling").c_str());
  Captured problems =
      RunCli({"--lang", "en", "--check", "--modified-since", "2000-01-01", "--problems", "-", src.c_str(), dst.c_str()});
  EXPECT_EQ(problems.status, kDoneWithProblems);
  // The count after " --- " is src.size() + 9, the length of the path: "/dangling" is 9
  // characters.
  EXPECT_EQ(problems.out, src + "/dangling --- " + std::to_string(src.size() + 9) + "\r\n");
  // Standard output holds only the list, so the summary, on standard error, says where the
  // problems went.
  EXPECT_NE(problems.err.find("1 problem, listed on standard output"), std::string::npos);
}

// Runs the program with standard output and error on a pseudo-terminal of
// 200 columns; returns what the terminal received.
std::string RunOnTerminal(const std::vector<std::string>& args, int& status) {
  // forkpty makes the pseudo-terminal the child's controlling terminal and its standard streams,
  // sized 200 by 40. The parent reads everything from the master side. The terminal's output
  // processing turns each "\n" into "\r\n", which is why the tests look for "\r\n" after list
  // lines.
  winsize size{};
  size.ws_col = 200;
  size.ws_row = 40;
  int terminal = -1;
  pid_t pid = ::forkpty(&terminal, nullptr, nullptr, &size);
  if (pid == 0) {
    // execv takes non-const strings; the arguments are only read.
    std::vector<char*> argv{const_cast<char*>("tamberlo-cli")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(TAMBERLO_CLI, argv.data());
    ::_exit(99);
  }
  std::string got;
  char buffer[4096];
  for (;;) {  // until EIO: the program has ended and closed the terminal
    ssize_t n = ::read(terminal, buffer, sizeof buffer);
    // A read cut short by a signal is retried instead of being taken for the end.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  ::waitpid(pid, &status, 0);
  ::close(terminal);
  return got;
}

// A crafted name (an OSC that retitles the terminal, a bell, a screen clear,
// a C1 control sequence introducer) acts on no terminal: the progress line,
// the lists and the messages written to one show it escaped; lists written
// to files keep its bytes exactly.
TEST(CliRun, CraftedNamesAreEscapedOnATerminalAndKeptInFiles) {
  test::TempDir dir;
  // The name carries an OSC title sequence ended by BEL, a clear-screen sequence and the two-byte
  // UTF-8 form of the C1 control U+009B.
  const std::string evil = "evil\x1b]0;pwned\x07\x1b[2J\xc2\x9b" "31m.txt";
  const std::string escaped = "evil\\x1B]0;pwned\\x07\\x1B[2J\\u009B31m.txt";
  test::WriteFile(dir / ("src/" + evil), "x");
  ::symlink("nowhere", (dir / ("src/" + evil + ".link")).c_str());  // an unreadable line naming it
  fs::create_directories(dir / "dst");
  const std::string src = dir / "src", dst = dir / "dst", list = dir / "list.txt";
  const std::string problems = dir / "p\x1b]0;title\x07.txt";
  // True when any raw sequence that a terminal would act on reached the screen.
  auto actsOnTheTerminal = [](const std::string& shown) {
    for (const char* sequence : {"\x07", "\x1b]", "\x1b[2J", "\xc2\x9b"}) {
      if (shown.find(sequence) != std::string::npos) return true;
    }
    return false;
  };
  // --check runs a capacity check; --mkdir with an existing destination runs a copy.
  for (const char* mode : {"--check", "--mkdir"}) {  // a capacity check, a copy
    int status = 0;
    std::string shown = RunOnTerminal({"--lang", "en", mode, "--progress", "--modified-since", "2000-01-01", "--list",
                                       "-", "--problems", "-", src, dst},
                                      status);
    // The dangling link, whose name embeds the crafted one, makes every run end with problems.
    EXPECT_EQ(WEXITSTATUS(status), kDoneWithProblems) << mode << shown;
    EXPECT_FALSE(actsOnTheTerminal(shown)) << mode << shown;
    EXPECT_NE(shown.find(src + "/" + escaped + "\r\n"), std::string::npos) << mode << shown;  // the list
    EXPECT_NE(shown.find(src + "/" + escaped + ".link --- "), std::string::npos) << mode << shown;  // the problems

    // The second run sends the lists to files. The problems file's own name holds an OSC sequence,
    // so the message naming it must be escaped as well.
    shown = RunOnTerminal({"--lang", "en", mode, "--modified-since", "2000-01-01", "--list", list, "--problems",
                           problems, src, dst},
                          status);
    EXPECT_FALSE(actsOnTheTerminal(shown)) << mode << shown;
    // On the terminal the file name appears with \x1B and \x07 spelled out.
    EXPECT_NE(shown.find("listed in " + dir.path() + "/p\\x1B]0;title\\x07.txt"), std::string::npos) << shown;
    // In the file the name keeps its exact bytes, with a plain "\n" ending.
    EXPECT_EQ(ReadFile(list), src + "/" + evil + "\n");
    EXPECT_NE(ReadFile(problems).find("evil\x1b]0;pwned\x07\x1b[2J"), std::string::npos);
  }

  int status = 0;
  // A crafted option is escaped in the usage error as well.
  std::string shown = RunOnTerminal({"--lang", "en", "--frob\x1b]0;x\x07", src, dst}, status);
  EXPECT_EQ(WEXITSTATUS(status), kUsage);
  EXPECT_NE(shown.find("unknown option '--frob\\x1B]0;x\\x07'"), std::string::npos) << shown;
}

// A list written into a folder others can write to never goes through a
// link planted there; /dev/stdout (a link by nature) still serves.
TEST(CliRun, ListFilesAreNeverWrittenThroughALink) {
  // Playing another user and planting links as them needs root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
  test::TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  test::WriteFile(dir / "src/a.txt", "a");
  fs::create_directories(dir / "dst");
  fs::create_directories(dir / "shared");
  ::chmod((dir / "shared").c_str(), 0777);
  const std::string victim = dir / "victim", src = dir / "src", dst = dir / "dst";
  const std::string list = dir / "shared/list.txt", problems = dir / "shared/problems.txt";
  test::WriteFile(victim, "keep");
  // The other user plants links to victim at both list paths before the runs.
  ASSERT_TRUE(test::AsAnotherUser([&] {
    (void)!::symlink(victim.c_str(), list.c_str());
    (void)!::symlink(victim.c_str(), problems.c_str());
  }));
  for (const char* option : {"--list", "--problems"}) {
    const std::string& path = std::string(option) == "--list" ? list : problems;
    Captured run = RunCli(
        {"--lang", "en", "--check", "--modified-since", "2000-01-01", option, path.c_str(), src.c_str(), dst.c_str()});
    // Both lists are opened before the walk, so a refused path is a usage error. The message
    // carries the text of ELOOP, the error the run reports for the link.
    EXPECT_EQ(run.status, kUsage) << option;
    EXPECT_EQ(run.err, "tamberlo-cli: cannot write " + path + ": " + std::strerror(ELOOP) + "\n") << option;
    // Nothing was written through the link.
    EXPECT_EQ(ReadFile(victim), "keep") << option;
  }
  int status = 0;
  // /dev/stdout is itself a link, and the list is still written through it to the terminal.
  const std::string shown = RunOnTerminal({"--lang", "en", "--check", "--modified-since", "2000-01-01", "--list",
                                           "/dev/stdout", src, dst},
                                          status);
  EXPECT_EQ(WEXITSTATUS(status), kDone);
  EXPECT_NE(shown.find(src + "/a.txt\r\n"), std::string::npos) << shown;
}

// Runs the command line in a child that an alarm ends after ten seconds:
// its exit status, or -1 when it did not end by itself (a wait for ever).
int StatusOfRunInChild(std::vector<const char*> args) {
  // RunCli runs in a forked child, so a run that waits for ever is cut off. SIGALRM's default
  // action ends the child after ten seconds, and a child ended by a signal reports -1.
  pid_t child = ::fork();
  if (child == 0) {
    ::alarm(10);
    ::_exit(RunCli(args).status);
  }
  int status = 0;
  // Any status other than a normal exit of this child is taken as "did not end by itself".
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// --list, --problems and --audit by the one rule of the files we write: in
// a sticky folder others may write, nothing of another user's is opened or
// followed; a device is written in place, a FIFO without a reader is an
// error and never a wait; a regular file is replaced whole (a hard-linked
// twin keeps its content).
TEST(CliRun, OutputFilesFollowTheOneRule) {
  // Making the character device and playing another user both need root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another user and make a device node";
  test::TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  test::WriteFile(dir / "src/a.txt", "a");
  fs::create_directories(dir / "dst");
  const std::string src = dir / "src", dst = dir / "dst", sticky = dir / "sticky", victim = dir / "victim";
  fs::create_directories(sticky);
  ::chmod(sticky.c_str(), 01777);
  test::WriteFile(victim, "keep");
  ::chmod(victim.c_str(), 0600);
  // As the other user: a link to victim, a FIFO and a regular file of their own, all in the sticky
  // folder.
  ASSERT_TRUE(test::AsAnotherUser([&] {
    (void)!::symlink(victim.c_str(), (sticky + "/link").c_str());
    (void)!::mkfifo((sticky + "/fifo").c_str(), 0666);
    const int fd = ::open((sticky + "/theirs").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    (void)!::write(fd, "theirs", 6);
    ::close(fd);
  }));
  const std::string null = dir / "null", fifo = dir / "fifo", linked = dir / "linked", twin = dir / "twin";
  // A character device to stand for /dev/null; it must be written in place and survive the run.
  ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);  // stands for /dev/null
  // A FIFO with no reader; opening it must fail and never block.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const char* option : {"--list", "--problems", "--audit"}) {
    // The lists are opened before the walk (a usage error when they cannot
    // be); the audit is written at the end (a problem).
    const bool atEnd = std::string(option) == "--audit";
    const int refused = atEnd ? kDoneWithProblems : kUsage;
    // linked and twin are reset to one inode holding "old" for each option.
    test::WriteFile(linked, "old");
    fs::remove(twin);
    fs::create_hard_link(linked, twin);
    const struct {
      std::string path;
      int status;
    } cases[] = {
        {sticky + "/link", refused}, {sticky + "/theirs", refused}, {sticky + "/fifo", refused},
        {null, kDone},               {fifo, refused},               {linked, kDone},
    };
    for (const auto& c : cases) {
      const int status = StatusOfRunInChild(
          {"--lang", "en", "--modified-since", "2000-01-01", option, c.path.c_str(), src.c_str(), dst.c_str()});
      EXPECT_EQ(status, c.status) << option << " " << c.path;
    }
    // The link's target and the other user's file kept their contents.
    EXPECT_EQ(ReadFile(victim), "keep") << option;
    EXPECT_EQ(ReadFile(sticky + "/theirs"), "theirs") << option;
    // twin still reads "old" while linked changed: the file was replaced by a new one under its
    // name, not rewritten in place.
    EXPECT_EQ(ReadFile(twin), "old") << option << ": the hard-linked twin changed";
    EXPECT_NE(ReadFile(linked), "old") << option;
    struct stat st{};
    EXPECT_TRUE(::lstat(null.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) << option << ": the device was replaced";
    EXPECT_TRUE(::lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << option;
    EXPECT_TRUE(::lstat((sticky + "/fifo").c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << option;
  }
}

// A run killed while it writes its lists leaves the files of the last run
// whole: the new lists take their names only when complete.
TEST(CliRun, AKilledRunLeavesTheOldListsWhole) {
  // 4000 files with long names make the lists large enough to catch partway through.
  test::TempDir dir;
  for (int i = 0; i < 4000; ++i) {
    test::WriteFile(dir / ("src/d" + std::to_string(i % 40) + "/a-file-with-a-name-of-some-length-" +
                           std::to_string(i) + ".txt"),
                    "x");
  }
  fs::create_directories(dir / "dst");
  const std::string list = dir / "list.txt", problems = dir / "problems.txt";
  // The contents of the last run, which must be left whole.
  test::WriteFile(list, "the last run's list\n");
  test::WriteFile(problems, "the last run's problems\r\n");
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(TAMBERLO_CLI, "tamberlo-cli", "--lang", "en", "--no-progress", "--modified-since", "2000-01-01",
            "--list", list.c_str(), "--problems", problems.c_str(), (dir / "src").c_str(), (dir / "dst").c_str(),
            static_cast<char*>(nullptr));
    ::_exit(99);
  }
  // Killed once the run has written some of its list (beside the name, or at it).
  auto written = [&] {
    // Something of the new list is written when the name shows new contents, or when a file
    // starting with "list.txt." holds bytes beside it.
    if (ReadFile(list) != "the last run's list\n") return true;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("list.txt.", 0) == 0 && fs::file_size(entry.path()) > 0) return true;
    }
    return false;
  };
  int status = 0;
  bool ended = false;
  // Polls every 200 µs. If the child ends first, that is noted instead of killing it.
  while (!written()) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    ::usleep(200);
  }
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  // A run that finished before any of its list showed up cannot test the kill.
  if (ended) GTEST_SKIP() << "the run ended before anything of its list was written";
  // SIGKILL ends the process without any cleanup, so whatever is left on disk is what the run
  // left.
  EXPECT_TRUE(WIFSIGNALED(status));
  // Both old files are unchanged even though the new list had begun.
  EXPECT_EQ(ReadFile(list), "the last run's list\n");
  EXPECT_EQ(ReadFile(problems), "the last run's problems\r\n");
}

// A folder whose name begins with '-' is given after "--"; without it, the
// usage error says so.
TEST(CliRun, FoldersBeginningWithADash) {
  test::TempDir dir;
  test::WriteFile(dir / "-src/a.txt", "a");
  fs::create_directories(dir / "-dst");
  // The working directory is process-wide. It is changed so "-src" and "-dst" name the folders
  // relatively, and it is set back right after the two runs.
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  // Without "--", "-src" is read as short options and fails at '-s'. The message tells the user to
  // put "--" first, ahead of the missing date condition.
  Captured taken = RunCli({"--lang", "en", "-src", "-dst"});
  Captured given = RunCli({"--lang", "en", "--modified-since", "2000-01-01", "--", "-src", "-dst"});
  fs::current_path(before);
  EXPECT_EQ(taken.status, kUsage);
  EXPECT_EQ(taken.err, "tamberlo-cli: unknown option '-s'; to name '-src', put -- before the folders (-- -src)\n"
                       "Try 'tamberlo-cli --help'.\n");
  EXPECT_EQ(given.status, kDone) << given.err;
  // After "--", the same names are copied.
  EXPECT_EQ(ReadFile(dir / "-dst/a.txt"), "a");
}

TEST(CliRun, MkdirCreatesTheDestination) {
  test::TempDir dir;
  test::WriteFile(dir / "src/a.txt", "a");
  const std::string src = dir / "src", deep = dir / "new/deeper/dst";
  // Without --mkdir a missing destination is a usage error, and nothing is created.
  Captured without = RunCli({"--lang", "en", "--modified-since", "2000-01-01", src.c_str(), deep.c_str()});
  EXPECT_EQ(without.status, kUsage);
  EXPECT_EQ(without.err, "tamberlo-cli: There is no destination folder: " + deep + "\n");
  EXPECT_FALSE(fs::exists(dir / "new"));

  Captured with = RunCli({"--lang", "en", "--mkdir", "--modified-since", "2000-01-01", src.c_str(), deep.c_str()});
  EXPECT_EQ(with.status, kDone);
  EXPECT_EQ(ReadFile(deep + "/a.txt"), "a");
  // A second run with --mkdir on an existing destination also succeeds.
  Captured again = RunCli({"--lang", "en", "--mkdir", "--modified-since", "2000-01-01", src.c_str(), deep.c_str()});
  EXPECT_EQ(again.status, kDone);

  // Refused by the folder checks: what --mkdir made is taken away again.
  const std::string inside = src + "/x/y";
  // --mkdir creates src/x/y, then the folder checks refuse it as inside the source. Both levels
  // made for it are removed again, so src/x is gone too.
  Captured refused =
      RunCli({"--lang", "en", "--mkdir", "--modified-since", "2000-01-01", src.c_str(), inside.c_str()});
  EXPECT_EQ(refused.status, kUsage);
  EXPECT_NE(refused.err.find("inside the source folder"), std::string::npos);
  EXPECT_FALSE(fs::exists(src + "/x"));

  test::WriteFile(dir / "file", "");
  // A path through a regular file cannot be created, and the error begins with "cannot create".
  const std::string blocked = dir / "file/dst";
  Captured cannot =
      RunCli({"--lang", "en", "--mkdir", "--modified-since", "2000-01-01", src.c_str(), blocked.c_str()});
  EXPECT_EQ(cannot.status, kUsage);
  EXPECT_EQ(cannot.err.rfind("tamberlo-cli: cannot create " + blocked + ": ", 0), 0u) << cannot.err;
}

// Standard error is no terminal here: no progress unless forced; forced, the
// counting walk draws first, and --no-count leaves it out. The summary
// closes every run.
TEST(CliRun, ProgressWhenForcedAndSummary) {
  // 3000 + 1000 = 4000 bytes, which is 3.9 KiB in the summary (4000 / 1024 ≈ 3.906).
  test::TempDir dir;
  test::WriteFile(dir / "src/a.bin", std::string(3000, 'a'));
  test::WriteFile(dir / "src/b.bin", std::string(1000, 'b'));
  fs::create_directories(dir / "dst");
  const std::string src = dir / "src", dst = dir / "dst";
  Captured quiet = RunCli({"--lang", "en", "--modified-since", "2000-01-01", src.c_str(), dst.c_str()});
  // Standard error is a captured file here, so with no option nothing is redrawn: no carriage
  // return at all.
  EXPECT_EQ(quiet.err.find('\r'), std::string::npos);
  EXPECT_EQ(quiet.err.rfind("copied 2 files, 3.9 KiB in ", 0), 0u) << quiet.err;
  EXPECT_NE(quiet.err.find("; no problems\n"), std::string::npos);

  Captured counted =
      RunCli({"--lang", "en", "--progress", "--modified-since", "2000-01-01", src.c_str(), dst.c_str()});
  // Forced progress first draws the counting walk from the start of the line.
  EXPECT_EQ(counted.err.rfind("\rcounting: ", 0), 0u) << counted.err;
  // The line is cleared with ESC [K before the summary is written.
  EXPECT_NE(counted.err.find("\r\033[Kcopied 2 files"), std::string::npos);
  Captured uncounted = RunCli(
      {"--lang", "en", "--progress", "--no-count", "--modified-since", "2000-01-01", src.c_str(), dst.c_str()});
  EXPECT_EQ(uncounted.err.find("counting"), std::string::npos);
  EXPECT_EQ(uncounted.err.find('%'), std::string::npos);  // no total, no share
  // The count of files done, which with several files in hand may still be
  // 0 at the first line, or 1 ("1 file").
  const std::size_t digits = uncounted.err.find_first_not_of("0123456789", 1);
  const bool one = digits == 2 && uncounted.err[1] == '1';
  // Checks that at least one digit is there, then compares 7 characters (" file  ") for one file
  // or 8 (" files  ") for any other count.
  EXPECT_TRUE(uncounted.err.rfind('\r', 0) == 0 && digits > 1 &&
              uncounted.err.compare(digits, one ? 7 : 8, one ? " file  " : " files  ") == 0)
      << uncounted.err;
}

// The exit status of each way a command ends, and what it says: no date
// condition, folder checks that name the folder, --fit that does not fit,
// --quiet with and without a problem.
TEST(CliRun, ExitStatusesAndWhatTheySay) {
  test::TempDir dir;
  test::WriteFile(dir / "src/a.txt", "a");
  test::WriteFile(dir / "src/sub/b.txt", "bb");
  test::WriteFile(dir / "file", "f");
  // small.txt is a second, empty file beside the sparse one, so the huge folder also holds two
  // files.
  test::WriteFile(dir / "huge/small.txt", "s");
  fs::create_directories(dir / "dst");
  fs::create_directories(dir / "dangling/sub");
  ::symlink("nowhere", (dir / "dangling/sub/gone").c_str());
  // 8 TiB on no disk: no destination holds it.
  ASSERT_EQ(::truncate((dir / "huge/small.txt").c_str(), 0), 0);
  {
    std::FILE* sparse = std::fopen((dir / "huge/sparse.bin").c_str(), "w");
    ASSERT_TRUE(sparse);
    std::fclose(sparse);
    // 8LL << 40 bytes is 8 TiB without disk blocks. Its MB column reads 8 × 2^40 / 2^20 =
    // 8388608.00.
    ASSERT_EQ(::truncate((dir / "huge/sparse.bin").c_str(), 8LL << 40), 0);
  }
  const std::string src = dir / "src", dst = dir / "dst", file = dir / "file", none = dir / "none";
  const std::string huge = dir / "huge", dangling = dir / "dangling", made = dir / "made", inside = src + "/sub";
  // The message for every run that has no date condition, even with other options given.
  const char* noDate = "tamberlo-cli: no date condition: nothing would be selected (give --modified-since, "
                       "--created-since, --access-since or --since-last-run)\nTry 'tamberlo-cli --help'.\n";
  const char* since = "--modified-since";
  const char* day = "2000-01-01";
  struct Case {
    std::vector<const char*> args;
    int status;
    // The source holds a.txt of 1 byte and sub/b.txt of 2, hence "3 B" and "2 / 0.00 (MB)".
    std::string out, err;  // "*": anything; a text ending in "*": begins with it
  } cases[] = {
      {{src.c_str(), dst.c_str()}, kUsage, "", noDate},
      {{"--any", "--check", "--skip-exe", src.c_str(), dst.c_str()}, kUsage, "", noDate},
      {{"--mkdir", src.c_str(), made.c_str()}, kUsage, "", noDate},
      {{since, day, none.c_str(), dst.c_str()}, kUsage, "", "tamberlo-cli: There is no source folder: " + none + "\n"},
      {{since, day, file.c_str(), dst.c_str()}, kUsage, "",
       "tamberlo-cli: There is no source folder: " + file + " is not a folder\n"},
      {{since, day, src.c_str(), file.c_str()}, kUsage, "",
       "tamberlo-cli: There is no destination folder: " + file + " is not a folder\n"},
      {{since, day, src.c_str(), ""}, kUsage, "", "tamberlo-cli: Please set the destination folder: ''\n"},
      {{since, day, "", dst.c_str()}, kUsage, "", "tamberlo-cli: Please set the transfer source folder: ''\n"},
      {{since, day, src.c_str(), inside.c_str()}, kUsage, "",
       "tamberlo-cli: The destination folder is inside the source folder: " + src +
           "/sub\nPlease choose a destination outside it\n"},
      {{"--histogram", "day", none.c_str()}, kUsage, "", "tamberlo-cli: There is no source folder: " + none + "\n"},
      {{"--histogram", "month", src.c_str()}, kDone, "*", ""},
      {{since, day, src.c_str(), dst.c_str()}, kDone, "Copy process completed\nfiles: 2 / 0.00 (MB)\n",
       "copied 2 files, 3 B in *"},
      {{"--fit", since, day, src.c_str(), dst.c_str()}, kDone, "Check completed\nfiles: 2 / 0.00 (MB)\nfree: *",
       "checked: 2 files, 3 B selected in *"},
      {{"--fit", since, day, huge.c_str(), dst.c_str()}, kDoneWithProblems,
       "Check completed\nfiles: 2 / 8388608.00 (MB)\nfree: *", "checked: 2 files, 8.0 TiB selected in *"},
      {{"--quiet", since, day, src.c_str(), dst.c_str()}, kDone, "", ""},
      {{"-q", "--check", since, day, src.c_str(), dst.c_str()}, kDone, "", ""},
      {{"--quiet", "--progress", "--fit", since, day, src.c_str(), dst.c_str()}, kDone, "", "*"},
      {{"--quiet", "--fit", since, day, huge.c_str(), dst.c_str()}, kDoneWithProblems,
       "Check completed\nfiles: 2 / 8388608.00 (MB)\nfree: *", "checked: 2 files, 8.0 TiB selected in *"},
      {{"-q", since, day, dangling.c_str(), dst.c_str()}, kDoneWithProblems,
       "Copy process completed\nFiles that could not be copied or\nThere is a list of long file names\n"
       "files: 0 / 0.00 (MB)\n",
       "copied 0 files, 0 B in *"},
      {{"--links", "never", since, day, src.c_str(), dst.c_str()}, kUsage, "",
       "tamberlo-cli: --links takes follow or skip, not 'never'\nTry 'tamberlo-cli --help'.\n"},
  };
  // "*" matches anything; a text ending in "*" must be a prefix of what was written; any other
  // text must match exactly.
  auto matches = [](const std::string& got, const std::string& want) {
    if (want == "*") return true;
    if (!want.empty() && want.back() == '*') return got.rfind(want.substr(0, want.size() - 1), 0) == 0;
    return got == want;
  };
  for (const auto& c : cases) {
    std::vector<const char*> args{"--lang", "en", "--no-progress"};
    // Every case gets --no-progress, except one starting "--quiet --progress": it is dropped there
    // so that its --progress is the only progress option.
    if (std::string(c.args[0]) == "--quiet" && c.args.size() > 1 && std::string(c.args[1]) == "--progress") {
      args.pop_back();  // --progress given with --quiet draws
    }
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string shown;
    // The case's own arguments, joined for the failure messages.
    for (const char* a : c.args) shown += std::string(a) + " ";
    const Captured run = RunCli(args);
    EXPECT_EQ(run.status, c.status) << shown << run.err;
    EXPECT_TRUE(matches(run.out, c.out)) << shown << "\n" << run.out;
    EXPECT_TRUE(matches(run.err, c.err)) << shown << "\n" << run.err;
  }
  // Nothing was made by the refused runs.
  EXPECT_FALSE(fs::exists(made));
}

// Runs the program with |args|; its standard output is a pipe whose reader
// reads |keep| bytes and then goes away. Returns the exit status (-signal
// when killed) and what standard error received.
int RunWithReaderThatLeaves(const std::vector<std::string>& args, std::size_t keep, std::string& err,
                            std::string& read) {
  // -1000 tells a failed pipe apart from any exit status or negated signal.
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1000;
  test::TempDir dir;
  const std::string errFile = dir / "err.txt";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    // Standard error goes to a file so its text can be read after the run.
    if (!std::freopen(errFile.c_str(), "w", stderr)) ::_exit(98);
    std::vector<char*> argv{const_cast<char*>("tamberlo-cli")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(TAMBERLO_CLI, argv.data());
    ::_exit(99);
  }
  ::close(pipeFds[1]);
  char buffer[4096];
  // Reads at most keep bytes. With keep 0 nothing is read and the pipe is closed at once, so the
  // first write to it fails.
  while (read.size() < keep) {
    const ssize_t n = ::read(pipeFds[0], buffer, std::min(sizeof buffer, keep - read.size()));
    if (n <= 0) break;
    read.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);  // the reader goes away, as head does
  int status = 0;
  ::waitpid(pid, &status, 0);
  err = ReadFile(errFile);
  // Negated signal number when killed, so it can never equal the expected 1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// A reader of a list (or of the reports) that goes away never stops the
// copy: the run says once that it could not write, finishes, and exits 1.
TEST(CliRun, AListReaderThatGoesAwayNeverStopsTheCopy) {
  test::TempDir dir;
  // Enough names to fill the pipe many times over.
  const std::string longName(120, 'n');
  // 2000 files of about 124-byte names in seven folders, and 1200 dangling links for the problem
  // list: enough output to fill a pipe many times over.
  for (int i = 0; i < 2000; ++i) test::WriteFile(dir / ("src/d" + std::to_string(i % 7) + "/" + longName + std::to_string(i)), "x");
  for (int i = 0; i < 1200; ++i) ::symlink("nowhere", (dir / ("src/d1/" + longName + "gone" + std::to_string(i))).c_str());
  const std::string src = dir / "src";
  const struct {
    std::vector<std::string> options;
    std::size_t keep;  // bytes the reader takes
    std::string said;  // the one line about it
  } cases[] = {
      {{"--list", "-"}, 300, "tamberlo-cli: cannot write standard output: Broken pipe\n"},
      {{"--list0", "-", "--jobs", "1"}, 1, "tamberlo-cli: cannot write standard output: Broken pipe\n"},
      {{"--problems", "-", "--check"}, 0, "tamberlo-cli: cannot write standard output: Broken pipe\n"},
      {{}, 0, "tamberlo-cli: cannot write standard output: Broken pipe\n"},  // the end report
      {{"--lang", "ja", "--list", "-"}, 10, "tamberlo-cli: 標準出力 に書き込めません: Broken pipe\n"},
  };
  for (const auto& c : cases) {
    // Each case gets its own destination, numbered by its place in the table.
    const std::string dst = dir / ("dst" + std::to_string(&c - cases));
    fs::create_directories(dst);
    std::vector<std::string> args{"--lang", "en", "--no-progress", "--modified-since", "2000-01-01"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(src);
    args.push_back(dst);
    std::string err, read;
    const int status = RunWithReaderThatLeaves(args, c.keep, err, read);
    const std::string what = c.options.empty() ? "report" : c.options[0] + " " + c.options.back();
    EXPECT_EQ(status, kDoneWithProblems) << what << "\n" << err;
    // Said once, then the run went on to its end and its summary.
    const std::size_t at = err.find(c.said);
    EXPECT_NE(at, std::string::npos) << what << "\n" << err;
    EXPECT_EQ(err.find(c.said, at + 1), std::string::npos) << what << "\n" << err;
    // Apart from the check, all 2000 files are copied even though the reader left early.
    if (std::find(c.options.begin(), c.options.end(), "--check") == c.options.end()) {
      std::size_t copied = 0;
      for (const auto& entry : fs::recursive_directory_iterator(dst)) copied += entry.is_regular_file();
      EXPECT_EQ(copied, 2000u) << what;
    }
  }
}

// A terminal that shows both the progress line and the list: each list
// line stands alone on the screen, with no fragment of the progress line.
TEST(CliRun, TheProgressLineIsClearedBeforeAListLineOnTheSameTerminal) {
  test::TempDir dir;
  for (int i = 0; i < 40; ++i) test::WriteFile(dir / ("src/f" + std::to_string(i) + ".txt"), "x");
  ::symlink("nowhere", (dir / "src/gone").c_str());
  fs::create_directories(dir / "dst");
  const std::string src = dir / "src", dst = dir / "dst";
  // A list during a copy, a list in a single-job check, and the problem list with --reasons, each
  // on the same terminal as the progress line.
  for (std::vector<std::string> options : {std::vector<std::string>{"--list", "-"},
                                           {"--list", "-", "--check", "--jobs", "1"},
                                           {"--problems", "-", "--reasons"}}) {
    std::vector<std::string> args{"--lang", "en", "--progress", "--modified-since", "2000-01-01"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(src);
    args.push_back(dst);
    int status = 0;
    const std::string shown = RunOnTerminal(args, status);
    // What the screen shows: "\r" goes back to the line's start, "ESC [K"
    // clears the rest, "\n" begins the next line.
    std::vector<std::string> screen(1);
    // Replays the bytes as a terminal would: ESC [K cuts the line at the cursor, "\r" moves to
    // column 0, "\n" starts a new line, and other bytes overwrite or extend at the cursor.
    std::size_t column = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (shown.compare(i, 3, "\033[K") == 0) {
        screen.back().resize(column);
        i += 2;
      } else if (shown[i] == '\r') {
        column = 0;
      } else if (shown[i] == '\n') {
        screen.emplace_back();
        column = 0;
      } else {
        if (column < screen.back().size()) screen.back()[column] = shown[i];
        else screen.back().push_back(shown[i]);
        ++column;
      }
    }
    int lines = 0;
    for (const std::string& line : screen) {
      // Only lines naming the source are judged; progress-only lines are skipped.
      if (line.find(src) == std::string::npos) continue;
      ++lines;
      // A list line must start with the source and end in ".txt". A problem line must start as the
      // message about "gone" or as its problem-list entry. A leftover piece of the progress line
      // in the same screen line fails either test.
      const bool whole = line.rfind(src + "/f", 0) == 0 ? line.find(".txt") == line.size() - 4
                                                         : line.rfind("tamberlo-cli: " + src + "/gone", 0) == 0 ||
                                                               line.rfind(src + "/gone --- ", 0) == 0;
      EXPECT_TRUE(whole) << options[0] << ": '" << line << "'";
    }
    // All 40 list lines must stand on their own lines; the problem list has at least one.
    EXPECT_GE(lines, options[0] == "--list" ? 40 : 1) << shown;
  }
}

// Links in the source: followed by default (a link to a file is copied as
// that file, a link to a folder walked as a folder, a dangling link named by
// its source path); --links skip leaves all three out. With one job and
// several, and in a capacity check (which reads ahead).
TEST(CliRun, LinksFollowedOrSkipped) {
  test::TempDir dir;
  test::WriteFile(dir / "outside/file.txt", "target");
  test::WriteFile(dir / "outside/folder/inner.txt", "inner");
  test::WriteFile(dir / "src/plain.txt", "plain");
  ASSERT_EQ(::symlink((dir / "outside/file.txt").c_str(), (dir / "src/file-link").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "outside/folder").c_str(), (dir / "src/folder-link").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (dir / "src/gone").c_str()), 0);
  const std::string src = dir / "src";
  // The expected problem line for the dangling link: its path, " --- ", and that path's length
  // (src.size() + 5, for "/gone").
  const std::string goneLine = src + "/gone --- " + std::to_string(src.size() + 5) + "\r\n";
  struct Case {
    std::vector<const char*> options;
    int status;
    std::vector<std::string> listed;  // by name, sorted
    std::string problems;
  } cases[] = {
      {{}, kDoneWithProblems, {"file-link", "folder-link/inner.txt", "plain.txt"}, goneLine},
      {{"--links", "follow", "--jobs", "4"}, kDoneWithProblems, {"file-link", "folder-link/inner.txt", "plain.txt"},
       goneLine},
      {{"--links", "skip"}, kDone, {"plain.txt"}, ""},
      {{"--links=skip", "--jobs", "4"}, kDone, {"plain.txt"}, ""},
      {{"--links", "skip", "--check", "--jobs", "4"}, kDone, {"plain.txt"}, ""},
      {{"--links", "follow", "--check", "--jobs", "4"}, kDoneWithProblems,
       {"file-link", "folder-link/inner.txt", "plain.txt"}, goneLine},
  };
  for (const auto& c : cases) {
    // Each case has its own destination, list and problems file, numbered by its place in the
    // table.
    const std::string dst = dir / ("dst" + std::to_string(&c - cases)), list = dst + ".list", problems = dst + ".p";
    fs::create_directories(dst);
    std::vector<const char*> args{"--lang", "en", "--modified-since", "2000-01-01", "--list", list.c_str(),
                                  "--problems", problems.c_str()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(src.c_str());
    args.push_back(dst.c_str());
    const Captured run = RunCli(args);
    const std::string what = c.options.empty() ? "default" : std::string(c.options[0]) + " " + c.options[1];
    EXPECT_EQ(run.status, c.status) << what << run.err;
    std::vector<std::string> listed;
    const std::string text = ReadFile(list);
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      // Strips src and the slash, keeping the name under the source.
      listed.push_back(text.substr(at + src.size() + 1, end - at - src.size() - 1));
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, c.listed) << what;
    EXPECT_EQ(ReadFile(problems), c.problems) << what;
    // A check writes no copies, so only the listing and problems are compared for it.
    const bool check = std::find_if(c.options.begin(), c.options.end(), [](const char* o) {
                         return std::string(o) == "--check";
                       }) != c.options.end();
    if (check) continue;
    // Following is inferred from the expected listing: more than one name means links were
    // followed.
    const bool follow = c.listed.size() > 1;
    EXPECT_EQ(fs::exists(dst + "/file-link"), follow) << what;
    if (follow) {
      EXPECT_EQ(ReadFile(dst + "/file-link"), "target") << what;
      EXPECT_EQ(ReadFile(dst + "/folder-link/inner.txt"), "inner") << what;
    }
    EXPECT_EQ(fs::exists(dst + "/folder-link"), follow) << what;
    // symlink_status also rules out a copied link: nothing at all named "gone" is in the
    // destination.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dst + "/gone"))) << what;
  }
}

// The command line's own texts in both languages: the help (which fits 80
// columns and calls the long-name list the problem list), a usage error and
// its hint, a folder check, the version, the summary ("1 file"), and the
// language a Japanese locale gives without --lang.
TEST(CliRun, TextsInBothLanguages) {
  test::TempDir dir;
  test::WriteFile(dir / "src/a.txt", "a");
  fs::create_directories(dir / "dst");
  const std::string src = dir / "src", dst = dir / "dst", none = dir / "none", file = src + "/a.txt";
  for (int lang : {0, 1}) {
    const std::string help = std::string(UsageText(lang));
    for (std::size_t at = 0, end; (end = help.find('\n', at)) != std::string::npos; at = end + 1) {
      // Each help line, measured in terminal columns so wide characters count as two, stays under
      // 80.
      EXPECT_LT(DisplayWidth(help.substr(at, end - at)), 80) << lang << ": " << help.substr(at, end - at);
    }
    for (const char* option : {"--links", "--quiet", "--problems", "--access-since", "--audit"}) {
      EXPECT_NE(help.find(option), std::string::npos) << lang << option;
    }
  }
  // The English help no longer says "long-name" and names the problem list instead.
  EXPECT_EQ(UsageText(1).find("long-name"), std::string::npos);
  EXPECT_NE(UsageText(1).find("--problems FILE        write the problem list"), std::string::npos);
  EXPECT_NE(UsageText(0).find("--problems FILE        問題のリストを書く"), std::string::npos);
  EXPECT_EQ(UsageText(0).rfind("使用法: tamberlo-cli [OPTION]... SOURCE DESTINATION\n", 0), 0u);

  struct Case {
    std::vector<const char*> args;
    std::string japanese, english;  // standard error
  } cases[] = {
      {{"--frobnicate", src.c_str(), dst.c_str()},
       "tamberlo-cli: '--frobnicate' は不明なオプションです\n詳しくは 'tamberlo-cli --help' を実行してください。\n",
       "tamberlo-cli: unknown option '--frobnicate'\nTry 'tamberlo-cli --help'.\n"},
      {{"--jobs", "0", src.c_str(), dst.c_str()},
       "tamberlo-cli: --jobs には 1 から 256 までの数を指定します ('0' ではなく)\n"
       "詳しくは 'tamberlo-cli --help' を実行してください。\n",
       "tamberlo-cli: --jobs takes a number from 1 to 256, not '0'\nTry 'tamberlo-cli --help'.\n"},
      {{src.c_str(), dst.c_str()},
       "tamberlo-cli: 日付条件がないので何も選択されません: --modified-since、--created-since、--access-since か "
       "--since-last-run を指定してください\n詳しくは 'tamberlo-cli --help' を実行してください。\n",
       "tamberlo-cli: no date condition: nothing would be selected (give --modified-since, --created-since, "
       "--access-since or --since-last-run)\nTry 'tamberlo-cli --help'.\n"},
      {{"--modified-since", "2000-01-01", none.c_str(), dst.c_str()},
       "tamberlo-cli: 転送元フォルダーがありません: " + none + "\n",
       "tamberlo-cli: There is no source folder: " + none + "\n"},
      {{"--modified-since", "2000-01-01", src.c_str(), file.c_str()},
       "tamberlo-cli: 転送先フォルダーがありません: " + file + " はフォルダーではありません\n",
       "tamberlo-cli: There is no destination folder: " + file + " is not a folder\n"},
  };
  for (const auto& c : cases) {
    for (const char* lang : {"ja", "en"}) {
      std::vector<const char*> args = c.args;
      // The language is taken from the arguments even when it comes after the argument that fails.
      args.push_back("--lang");  // after the error: the language is still its
      args.push_back(lang);
      const Captured run = RunCli(args);
      EXPECT_EQ(run.status, kUsage);
      EXPECT_EQ(run.err, std::string(lang) == "ja" ? c.japanese : c.english);
    }
  }
  const Captured ja = RunCli({"--lang", "ja", "--no-progress", "--modified-since", "2000-01-01", src.c_str(),
                              dst.c_str()});
  // The report on standard output keeps its "files:" line in both languages; only the summary is
  // translated.
  EXPECT_EQ(ja.out, "コピー処理が完了しました\nfiles: 1 / 0.00 (MB)\n");
  EXPECT_EQ(ja.err.rfind("コピー: 1 ファイル、1 B、", 0), 0u) << ja.err;
  EXPECT_NE(ja.err.find("。問題なし\n"), std::string::npos) << ja.err;
  const Captured en = RunCli({"--lang", "en", "--no-progress", "--modified-since", "2000-01-01", src.c_str(),
                              dst.c_str()});
  EXPECT_EQ(en.err.rfind("copied 1 file, 1 B in ", 0), 0u) << en.err;
  const Captured version = RunCli({"--lang", "ja", "-V"});
  EXPECT_NE(version.out.find("\nライセンス MIT: <https://opensource.org/license/mit>\n"), std::string::npos);

  // A Japanese locale without --lang: the program as started.
  test::TempDir out;
  const std::string helpFile = out / "help.txt";
  int status = 0;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("LC_ALL", "ja_JP.UTF-8", 1);
    if (!std::freopen(helpFile.c_str(), "w", stdout)) ::_exit(98);
    ::execl(TAMBERLO_CLI, "tamberlo-cli", "--help", static_cast<char*>(nullptr));
    ::_exit(99);
  }
  ::waitpid(pid, &status, 0);
  // Compares the child's help, written to a file, with the Japanese usage text.
  EXPECT_EQ(ReadFile(helpFile), UsageText(0));
}

// Digit groups of three, bytes in units of 1024 with one decimal from 1024 up, and clock times
// rounded to whole seconds (59.6 s gives 1:00, 3723 s gives 1:02:03). FitPath keeps the end of the
// path behind an ellipsis and shows control characters as '?'.
TEST(CliProgress, Figures) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {GroupedNumber(0), "0"},
      {GroupedNumber(999), "999"},
      {GroupedNumber(1000), "1,000"},
      {GroupedNumber(12345678), "12,345,678"},
      {HumanBytes(0), "0 B"},
      {HumanBytes(1023), "1023 B"},
      {HumanBytes(1536), "1.5 KiB"},
      {HumanBytes(1024.0 * 1024 * 1024 * 3), "3.0 GiB"},
      {ClockDuration(0), "0:00"},
      {ClockDuration(59.6), "1:00"},
      {ClockDuration(754), "12:34"},
      {ClockDuration(3723), "1:02:03"},
      {FitPath("/a/b.txt", 20), "/a/b.txt"},
      {FitPath("/folder/name.txt", 10), "\u2026/name.txt"},
      {FitPath("/folder/name.txt", 9), "\u2026name.txt"},
      // Wide characters take two columns: 7 columns hold "…" (1), "真" (2), ".jpg" (4).
      {FitPath("/資料/写真.jpg", 7), "\u2026真.jpg"},
      {FitPath("/two\nlines\t.txt", 40), "/two?lines?.txt"},
      {FitPath("/c1\xc2\x9b" "31m\x7f.txt", 40), "/c1?31m?.txt"},  // C1 and DEL too
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  // Two wide characters take 2 + 2 columns, the letter 1, and the combining accent 0: 5.
  EXPECT_EQ(DisplayWidth("写真a\u0301"), 5);
}

TEST(CliProgress, Lines) {
  ProgressState counting;
  counting.files = 1234;
  counting.bytes = 1536;
  counting.current = "/src/a.txt";
  ProgressState run;
  run.haveTotal = true;
  run.files = 1234;
  run.totalFiles = 2900;
  run.bytes = 10 << 20;
  run.totalBytes = 40 << 20;
  run.fraction = 0.42;
  run.bytesPerSecond = 2 << 20;
  run.secondsLeft = 75;
  run.current = "/source/folder/写真.jpg";
  // open, check, one and oneOfOne are copies of run taken before the cases, each changing only
  // what its line shows.
  ProgressState open = run;
  open.haveTotal = false;
  open.fraction = -1;
  open.secondsLeft = -1;
  ProgressState check = open;
  check.check = true;
  check.bytesPerSecond = 0;
  check.counting = false;
  ProgressState one = open;
  one.files = 1;
  ProgressState oneOfOne = run;
  oneOfOne.files = oneOfOne.totalFiles = 1;
  oneOfOne.totalBytes = oneOfOne.bytes;
  oneOfOne.fraction = 1;
  oneOfOne.secondsLeft = 0;
  ProgressState countingOne = counting;
  countingOne.counting = true;
  countingOne.files = 1;
  ProgressState japanese = run;
  japanese.langNum = 0;
  // figures is all ASCII, so its size in bytes is also its width in columns.
  const std::string figures = " 42%  1,234/2,900 files  10.0 MiB/40.0 MiB  2.0 MiB/s  1:15 left";
  struct Case {
    const ProgressState& state;
    int columns;
    std::string want;
  } cases[] = {
      {(counting.counting = true, counting), 80, "counting: 1,234 files, 1.5 KiB  /src/a.txt"},
      {run, 100, figures + "  /source/folder/写真.jpg"},
      {run, static_cast<int>(figures.size()) + 15, figures + "  \u2026er/写真.jpg"},
      {run, static_cast<int>(figures.size()) + 10, figures},  // no room for a useful name
      {run, 20, figures.substr(0, 19)},
      {open, 80, "1,234 files  10.0 MiB  2.0 MiB/s  /source/folder/写真.jpg"},
      {check, 80, "1,234 files  10.0 MiB selected  /source/folder/写真.jpg"},
      {one, 80, "1 file  10.0 MiB  2.0 MiB/s  /source/folder/写真.jpg"},
      {oneOfOne, 100, "100%  1/1 file  10.0 MiB/10.0 MiB  2.0 MiB/s  0:00 left  /source/folder/写真.jpg"},
      {countingOne, 80, "counting: 1 file, 1.5 KiB  /src/a.txt"},
      {japanese, 100, " 42%  1,234/2,900 ファイル  10.0 MiB/40.0 MiB  2.0 MiB/s  残り 1:15  /source/folder/写真.jpg"},
      {japanese, 30, " 42%  1,234/2,900 ファイル  1"},
  };
  for (const auto& c : cases) {
    std::string line = FormatProgress(c.state, c.columns);
    EXPECT_EQ(line, c.want) << c.columns;
    // Every line stays narrower than the given columns.
    EXPECT_LT(DisplayWidth(line), c.columns);
  }
}

// Going by the cases, the fields run: check, stopped, files, bytes, problems, seconds, and the
// problems file. Then, when given: whether to report files already there and how many, the
// language number (0 Japanese), and last whether the selection does not fit. A rate shows only
// when seconds are above zero: 3 MiB in 2.0 s gives 1.5 MiB/s, and 0.0 s gives no rate.
TEST(CliProgress, Summary) {
  struct Case {
    SummaryFacts facts;
    const char* want;
  } cases[] = {
      {{false, false, 1234, 3 << 20, 0, 2.0, ""}, "copied 1,234 files, 3.0 MiB in 2.0 s (1.5 MiB/s); no problems"},
      {{false, false, 1, 10, 1, 0.0, ""}, "copied 1 file, 10 B in 0.0 s; 1 problem (save them with --problems FILE)"},
      {{false, true, 5, 10, 2, 1.0, "p.txt"}, "stopped after copying 5 files, 10 B in 1.0 s (10 B/s); 2 problems, listed in p.txt"},
      {{true, false, 5, 2048, 3, 0.5, "-"}, "checked: 5 files, 2.0 KiB selected in 0.5 s; 3 problems, listed on standard output"},
      {{true, true, 5, 2048, 0, 0.5, ""}, "check stopped after 5 files, 2.0 KiB selected in 0.5 s; no problems"},
      {{false, false, 0, 0, 0, 0.5, "", true, 20000}, "copied 0 files, 0 B in 0.5 s (0 B/s); 20,000 already there; no problems"},
      {{false, false, 2, 20, 1, 1.0, "-", true, 0},
       "copied 2 files, 20 B in 1.0 s (20 B/s); 0 already there; 1 problem, listed on standard output"},
      {{true, false, 1, 10, 0, 0.5, ""}, "checked: 1 file, 10 B selected in 0.5 s; no problems"},
      // Japanese.
      {{false, false, 1, 10, 1, 0.0, "", false, 0, 0},
       "コピー: 1 ファイル、10 B、0.0 秒。問題 1 件 (--problems FILE で保存できます)"},
      {{false, true, 1234, 3 << 20, 2, 2.0, "p.txt", true, 5, 0},
       "中断 (コピー済み): 1,234 ファイル、3.0 MiB、2.0 秒 (1.5 MiB/s)。コピー先に同じファイル 5。問題 2 件、p.txt に出力"},
      {{true, false, 5, 2048, 3, 0.5, "-", false, 0, 0},
       "チェック: 5 ファイル、2.0 KiB を選択、0.5 秒。問題 3 件、標準出力に出力"},
      {{true, true, 5, 2048, 0, 0.5, "", false, 0, 0}, "チェック中断: 5 ファイル、2.0 KiB を選択、0.5 秒。問題なし"},
      {{true, false, 2, 20, 0, 0.5, "", false, 0, 1, true}, "checked: 2 files, 20 B selected in 0.5 s; does not fit; no problems"},
      {{true, false, 2, 20, 0, 0.5, "", false, 0, 0, true}, "チェック: 2 ファイル、20 B を選択、0.5 秒。転送先に収まりません。問題なし"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSummary(c.facts), c.want);
}

// The meter on a clock of its own: at most one line per 100 ms, bytes
// advanced inside a file by chunks, a time left from the recent rate.
TEST(CliProgress, MeterRedrawsAndEstimates) {
  // The meter gets its clock in milliseconds and a width of 200 columns from the two callbacks, so
  // redraws follow now alone.
  std::uint64_t now = 0;
  std::FILE* out = std::tmpfile();
  ProgressMeter meter(out, [&] { return now; }, [] { return 200; });
  meter.Counted("/s/a", 20u << 20);
  meter.Counted("/s/b", 20u << 20);
  // The first Tick draws; at 50 ms the next Tick does not, inside the 100 ms gap.
  meter.Tick();  // the first call draws
  EXPECT_EQ(meter.Draws(), 1u);
  now = 50;
  meter.Tick();
  EXPECT_EQ(meter.Draws(), 1u);
  // The counted totals, 2 files and 40 MiB, become the run's totals.
  meter.Start(false, true);
  EXPECT_EQ(meter.State().totalFiles, 2u);
  EXPECT_EQ(meter.State().totalBytes, 40u << 20);
  meter.FileStarted("/s/a", 20u << 20);
  // One chunk advances the bytes by 8 MiB.
  meter.ChunkDone();
  EXPECT_EQ(meter.State().bytes, 8u << 20);
  EXPECT_EQ(meter.Draws(), 1u);  // 50 ms after the last line
  for (int i = 0; i < 5; ++i) meter.ChunkDone();
  // Five more chunks would reach 48 MiB but stop at the 20 MiB of the current file.
  EXPECT_EQ(meter.State().bytes, 20u << 20);  // never past the file's size
  now = 150;
  meter.Tick();
  // 150 ms after the first line, a new one is drawn.
  EXPECT_EQ(meter.Draws(), 2u);
  // Half the work in 2 s: about 2 s left.
  now = 2050;
  meter.FileStarted("/s/b", 20u << 20);
  // At 2050 ms, 20 of 40 MiB are done, a fraction of 0.5. At the same rate the remaining 20 MiB
  // take about 2 s.
  meter.Tick();
  EXPECT_EQ(meter.Draws(), 3u);
  EXPECT_NEAR(meter.State().fraction, 0.5, 0.01);
  EXPECT_NEAR(meter.State().secondsLeft, 2.0, 0.1);
  meter.Finish();
  std::rewind(out);
  std::string text(4096, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), out));
  std::fclose(out);
  // The first line drawn shows the count of both files and the last one counted, and clears the
  // rest of the line.
  EXPECT_EQ(text.rfind("\rcounting: 2 files, 40.0 MiB  /s/b\033[K", 0), 0u);
  EXPECT_NE(text.find("\r 50%  2/2 files  20.0 MiB/40.0 MiB  "), std::string::npos) << text;
  // Finish leaves the line cleared, returning the cursor to its start.
  EXPECT_EQ(text.substr(text.size() - 4), "\r\033[K");
}

}  // namespace
}  // namespace tamberlo::cli
