// The audit of a selection: one CSV row per file judged, with its times,
// the conditions they met, selected or left out and why, and what became of
// its copy.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/audit.h"
#include "cli_capture.h"
#include "engine/walker.h"
#include "platform/codepage.h"
#include "platform/terminal.h"
#include "test_util.h"

namespace tamberlo {
namespace {

namespace fs = std::filesystem;

// Reads RFC 4180 CSV: quoted fields may hold commas, doubled quotes and
// line breaks; records end with CR LF.
std::vector<std::vector<std::string>> ParseCsv(std::string_view text) {
  std::vector<std::vector<std::string>> records(1);
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field.push_back('"');
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field.push_back(c);
      }
    } else if (c == '"' && field.empty()) {
      quoted = true;
    } else if (c == ',') {
      records.back().push_back(std::move(field));
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      records.back().push_back(std::move(field));
      field.clear();
      records.emplace_back();
      ++i;
    } else {
      field.push_back(c);
    }
  }
  records.pop_back();  // after the last CR LF
  return records;
}

TEST(AuditTest, FieldsQuotedOnlyWhereTheyMustBe) {
  const struct {
    std::string text, field;
  } cases[] = {
      {"plain name.txt", "plain name.txt"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {"資料,2024.txt", "\"資料,2024.txt\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::CsvField(c.text), c.field) << c.text;
    EXPECT_EQ(ParseCsv(app::CsvField(c.text) + "\r\n"), (std::vector<std::vector<std::string>>{{c.text}}));
  }
}

TEST(AuditTest, LocalTimesWithTheOffsetInForce) {
  const struct {
    const char* zone;
    std::int64_t seconds;
    std::string text;
  } cases[] = {
      {"Asia/Tokyo", 1706778000, "2024-02-01T18:00:00+09:00"},
      {"America/New_York", 1706778000, "2024-02-01T04:00:00-05:00"},
      {"Asia/Kolkata", 1706778000, "2024-02-01T14:30:00+05:30"},
      {"Europe/Berlin", 1719835200, "2024-07-01T14:00:00+02:00"},  // summer time
      {"Europe/Berlin", 1706778000, "2024-02-01T10:00:00+01:00"},
      {"UTC", 0, "1970-01-01T00:00:00+00:00"},
  };
  for (const auto& c : cases) {
    test::ScopedTimeZone zone(c.zone);
    EXPECT_EQ(app::IsoLocalTime({c.seconds, 500000000}), c.text) << c.zone;
  }
}

// A small tree with a file for each row kind, copied (one file at a time,
// and by workers) or checked, then copied again leaving what is there.
class AuditRunTest : public ::testing::Test {
 protected:
  static constexpr std::int64_t kNew = 1706778000;  // 2024-02-01, selected
  static constexpr std::int64_t kOld = 1685577600;  // 2023-06-01, left out

  void SetUp() override {
    platform::SetLegacyCodePage(932);
    for (auto [name, time] : {std::pair{"new.txt", kNew}, std::pair{"old.txt", kOld}, std::pair{"tool.exe", kNew},
                              std::pair{"a,b \"q\"\nline.txt", kNew}, std::pair{"taken", kNew}}) {
      test::WriteFile(src + "/" + name, name);
      test::SetTimes(src + "/" + name, time, time);
    }
    ::symlink("nowhere", (src + "/dangling").c_str());
    fs::create_directories(dst + "/taken");  // a folder where the copy goes
  }

  // The rows by path (the folder's order is the file system's), header first.
  std::map<std::string, std::vector<std::string>> Audit(std::vector<const char*> extra, int status) {
    return Audit(extra, status, nullptr);
  }
  std::map<std::string, std::vector<std::string>> Audit(std::vector<const char*> extra, int status,
                                                        std::string* err) {
    std::vector<const char*> args{"--modified-since", "2024-01-01", "--skip-exe", "--no-progress",
                                  "--audit",          csv.c_str(),  src.c_str(),  dst.c_str()};
    args.insert(args.begin(), extra.begin(), extra.end());
    const test::Captured run = test::RunCli(args);
    EXPECT_EQ(run.status, status) << run.err;
    if (err) *err = run.err;
    const std::string text = test::ReadFile(csv);
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u);
    std::map<std::string, std::vector<std::string>> rows;
    for (auto& record : ParseCsv(text.substr(3))) {
      EXPECT_EQ(record.size(), 10u);
      if (!record.empty()) rows[record[0]] = record;
    }
    return rows;
  }
  // selection, why left out, outcome, reason of each row by its name.
  using Expected = std::map<std::string, std::vector<std::string>>;
  void Expect(const std::map<std::string, std::vector<std::string>>& rows, const Expected& expected) {
    ASSERT_EQ(rows.size(), expected.size() + 1);
    EXPECT_EQ(rows.at("path"),
              (std::vector<std::string>{"path", "size", "accessed", "modified", "created", "conditions met",
                                        "selection", "why left out", "outcome", "reason"}));
    for (const auto& [name, want] : expected) {
      const auto row = rows.find(src + "/" + name);
      ASSERT_NE(row, rows.end()) << name;
      EXPECT_EQ(std::vector<std::string>(row->second.begin() + 6, row->second.end()), want) << name;
    }
  }

  // |selected| and the files the tree's dates, names and a dangling link
  // leave out.
  static Expected WithLeftOut(Expected selected) {
    selected["old.txt"] = {"left out", "date", "", ""};
    selected["tool.exe"] = {"left out", "excluded name", "", ""};
    selected["dangling"] = {"left out", "unreadable time", "", "No such file or directory"};
    return selected;
  }

  test::ScopedTimeZone zone{"Asia/Tokyo"};
  test::TempDir dir;
  const std::string src = dir / "src", dst = dir / "dst", csv = dir / "audit.csv";
};

TEST_F(AuditRunTest, EachFileJudgedWithWhyAndWhatBecameOfIt) {
  for (const char* jobs : {"1", "2"}) {
    std::string err;
    const auto rows = Audit({"--jobs", jobs}, 1, &err);
    // The summary counts the two files written; the one that failed is a problem.
    EXPECT_EQ(err.rfind("copied 2 files, ", 0), 0u) << err;
    EXPECT_NE(err.find("; 2 problems"), std::string::npos) << err;
    Expect(rows, WithLeftOut({
                     {"new.txt", {"selected", "", "copied", ""}},
                     {"a,b \"q\"\nline.txt", {"selected", "", "copied", ""}},
                     {"taken", {"selected", "", "failed", "Is a directory"}},
                 }));
    // Size, times and the conditions met of one row.
    const auto& row = rows.at(src + "/new.txt");
    EXPECT_EQ(row[1], "7");
    EXPECT_EQ(row[3], "2024-02-01T18:00:00+09:00");
    EXPECT_EQ(row[5], "modified");
    EXPECT_EQ(rows.at(src + "/old.txt")[5], "");
    EXPECT_EQ(rows.at(src + "/dangling")[1], "");  // nothing read
    EXPECT_EQ(test::ReadFile(dst + "/a,b \"q\"\nline.txt"), "a,b \"q\"\nline.txt");
  }
}

TEST_F(AuditRunTest, CapacityCheckSelectsAndCopiesNothing) {
  Expect(Audit({"--check"}, 1), WithLeftOut({
                                    {"new.txt", {"selected", "", "", ""}},
                                    {"a,b \"q\"\nline.txt", {"selected", "", "", ""}},
                                    {"taken", {"selected", "", "", ""}},
                                }));
  EXPECT_FALSE(fs::exists(dst + "/new.txt"));
}

TEST_F(AuditRunTest, FilesLeftBecauseAlreadyThere) {
  fs::remove(src + "/dangling");
  fs::remove(dst + "/taken");
  Audit({}, 0);
  test::WriteFile(src + "/new.txt", "changed!");  // same time, another size: copied again
  test::SetTimes(src + "/new.txt", kNew, kNew);
  Expect(Audit({"--skip-same"}, 0), {
                                        {"new.txt", {"selected", "", "copied", ""}},
                                        {"a,b \"q\"\nline.txt", {"selected", "", "already there", ""}},
                                        {"old.txt", {"left out", "date", "", ""}},
                                        {"tool.exe", {"left out", "excluded name", "", ""}},
                                        {"taken", {"selected", "", "already there", ""}},
                                    });
}

// The exclusion box of executables as a user who ticks and unticks it while
// the walk runs: each read of it gives the other answer, "unticked" first.
struct TogglingExclusions : engine::FixedConditions {
  mutable bool skip = true;
  bool SkipExecutables() const override { return skip = !skip; }
};

TEST_F(AuditRunTest, EachRowHasTheVerdictTheWalkActedOn) {
  for (int i = 0; i < 6; ++i) {
    const std::string name = src + "/tool" + std::to_string(i) + ".exe";
    test::WriteFile(name, "x");
    test::SetTimes(name, kNew, kNew);
  }
  for (bool check : {true, false}) {
    SCOPED_TRACE(check ? "capacity check" : "copy");
    TogglingExclusions conditions;
    conditions.capacityCheck = check;
    conditions.dates.modified = {true, platform::LocalDay(2024, 1, 1)};
    test::RecordingSink listed;
    int error = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(platform::OpenScratchFile(error), std::fclose);
    ASSERT_TRUE(out) << std::strerror(error);
    app::SelectionAudit audit(out.get());
    app::AuditSink sink(listed, conditions, audit);
    fs::create_directories(dst + "-copy");
    engine::CopySubTree(src, dst + (check ? "" : "-copy"), conditions, sink, listed.stop);
    ASSERT_EQ(audit.Finish(), 0);
    std::string csv(static_cast<std::size_t>(std::ftell(out.get())), '\0');
    std::rewind(out.get());
    ASSERT_EQ(std::fread(csv.data(), 1, csv.size(), out.get()), csv.size());
    auto records = ParseCsv(csv.substr(3));
    ASSERT_FALSE(records.empty());
    records.erase(records.begin());  // the header
    // Every row of a walk that ran to its end is selected or left out by
    // what the walk saw: selected exactly where the file was listed.
    std::size_t selected = 0, excluded = 0;
    for (const auto& row : records) {
      ASSERT_EQ(row.size(), 10u);
      const std::string path = test::Slashed(row[0]);
      EXPECT_NE(row[6], "stopped") << path;
      const bool wasListed =
          std::find(listed.processed.begin(), listed.processed.end(), path) != listed.processed.end();
      EXPECT_EQ(row[6] == "selected", wasListed) << path;
      selected += row[6] == "selected";
      excluded += row[7] == "excluded name";
    }
    // Ten files pass the dates; the box reads ticked for five of them, and
    // seven are executables: at least two are left out by name.
    EXPECT_EQ(selected + excluded, 10u);
    EXPECT_GE(excluded, 2u);
  }
}

TEST_F(AuditRunTest, AnAuditThatCannotBeWrittenIsAProblem) {
  const std::string missing = dir / "no-such-folder/audit.csv";
  const test::Captured run = test::RunCli(
      {"--modified-since", "2024-01-01", "--no-progress", "--audit", missing.c_str(), src.c_str(), dst.c_str()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot write " + missing + ": No such file or directory"), std::string::npos) << run.err;
  // --audit goes with a run, not with the histogram's table.
  EXPECT_EQ(test::RunCli({"--histogram", "day", "--audit", csv.c_str(), src.c_str()}).status, 2);
}

// The audit is written as the walk goes and forgets each row once it is
// written: what it holds is the rows whose copies are still under way, not
// the tree. A real walk, one file at a time and by workers, copied and
// checked, over a tree where left-out files come between the selected ones.
TEST(AuditStream, HoldsOnlyTheRowsStillUnderWay) {
  test::TempDir dir;
  const std::string src = dir / "src", dst = dir / "dst";
  constexpr int kFiles = 800;
  for (int i = 0; i < kFiles; ++i) {
    const std::string path = src + "/d" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".txt";
    test::WriteFile(path, "x");
    const std::int64_t time = i % 2 ? 1685577600 : 1706778000;  // every other one left out by its date
    test::SetTimes(path, time, time);
  }
  // A sink under the audit's that looks at how many rows it holds each time the walk reports.
  struct Watch : test::RecordingSink {
    const app::SelectionAudit* audit = nullptr;
    std::size_t most = 0;
    void Look() { most = std::max(most, audit->Held()); }
    void AddProcessed(std::string_view path, std::uint64_t size) override {
      Look();
      RecordingSink::AddProcessed(path, size);
    }
    void FileCopied(std::string_view, int) override { Look(); }
    void ProcessMessages() override { Look(); }
  };
  const struct {
    unsigned jobs;
    bool check;
    std::size_t most;  // rows held at most
  } cases[] = {
      {1, false, 2},   // the file being copied and the one judged last
      {1, true, 2},
      {4, false, kFiles / 2},  // the walk's copies in flight and the files judged among them, never all
      {4, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("jobs " + std::to_string(c.jobs) + (c.check ? ", check" : ", copy"));
    fs::remove_all(dst);
    fs::create_directories(dst);
    engine::FixedConditions conditions;
    conditions.dates.modified = {true, platform::LocalDay(2024, 1, 1)};
    conditions.jobs = c.jobs;
    conditions.capacityCheck = c.check;
    int error = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(platform::OpenScratchFile(error), std::fclose);
    ASSERT_TRUE(out) << std::strerror(error);
    app::SelectionAudit audit(out.get());
    Watch watch;
    watch.audit = &audit;
    app::AuditSink sink(watch, conditions, audit);
    engine::CopySubTree(src, dst, conditions, sink, watch.stop);
    EXPECT_EQ(watch.processed.size(), kFiles / 2u);
    EXPECT_LE(watch.most, c.most);
    EXPECT_EQ(audit.Finish(), 0);
    EXPECT_EQ(audit.Held(), 0u);
    EXPECT_EQ(audit.Added(), std::size_t{kFiles});
    // Every row written, whole, in the order the files were judged.
    std::string csv(static_cast<std::size_t>(std::ftell(out.get())), '\0');
    std::rewind(out.get());
    ASSERT_EQ(std::fread(csv.data(), 1, csv.size(), out.get()), csv.size());
    const auto records = ParseCsv(csv.substr(3));
    ASSERT_EQ(records.size(), kFiles + 1u);
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [&](const auto& r) { return r[6] == "selected" && r[8] == (c.check ? "" : "copied"); }),
              kFiles / 2);
  }
}

// A tree of |count| files with long names, and a FIFO of |fifo|'s name
// that the test holds open for reading (the command line's open does not
// fail), read by nobody until the test does: a run writing to it stops
// when the pipe is full.
class AuditFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3000; ++i) {
      test::WriteFile(src + "/d" + std::to_string(i % 30) + "/a-file-with-a-name-of-some-length-" +
                          std::to_string(i) + ".txt",
                      "x");
    }
    fs::create_directories(dst);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
  }
  void TearDown() override { ::close(reader); }

  // Starts the command line with |args| and the folders; |limit|: the
  // largest file it may write (RLIMIT_FSIZE), 0 for none.
  pid_t Start(std::vector<const char*> args, rlim_t limit = 0) {
    args.insert(args.begin(), {"tamberlo-cli", "--lang", "en", "--no-progress", "--jobs", "1",
                               "--modified-since", "2000-01-01"});
    args.push_back(src.c_str());
    args.push_back(dst.c_str());
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (limit) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &r);
      }
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execv(TAMBERLO_CLI, const_cast<char* const*>(args.data()));
      ::_exit(99);
    }
    return pid;
  }
  // Waits until |ready| or the process |pid| has ended (false then).
  static bool WaitUntil(pid_t pid, const std::function<bool()>& ready) {
    int status = 0;
    while (!ready()) {
      if (::waitpid(pid, &status, WNOHANG) == pid) return false;
      ::usleep(1000);
    }
    return true;
  }
  // Bytes waiting in the pipe.
  int Waiting() const {
    int n = 0;
    ::ioctl(reader, FIONREAD, &n);
    return n;
  }
  // Reads the pipe until its writer ends.
  std::string Drain() {
    ::fcntl(reader, F_SETFL, 0);
    std::string text;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(reader, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }
  static int Status(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // The temporary files the writer left beside the audit (a run killed leaves its own).
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("audit.csv.", 0) == 0) names.push_back(name);
    }
    return names;
  }
  std::uint64_t TempBytes() const {
    std::uint64_t bytes = 0;
    for (const std::string& name : TempFiles()) bytes += fs::file_size(dir / name);
    return bytes;
  }
  std::size_t Copied() const {
    std::size_t n = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dst)) n += entry.is_regular_file();
    return n;
  }

  test::TempDir dir;
  const std::string src = dir / "src", dst = dir / "dst", csv = dir / "audit.csv", fifo = dir / "fifo";
  int reader = -1;
};

// The audit file takes its name only when it is complete: a run killed
// while its rows are being written (they are, into the temporary file
// beside it) or one whose writes fail leaves the old file; a run stopped by
// the user ends its record and writes it whole.
TEST_F(AuditFileTest, TakesItsNameOnlyWhenComplete) {
  const std::string old = "the last run's audit\r\n";
  enum class End { kKilled, kWriteFails, kStopped };
  const struct {
    const char* name;
    End end;
    int status;
  } cases[] = {
      {"killed", End::kKilled, 128 + SIGKILL},
      {"a write fails", End::kWriteFails, 1},
      {"stopped", End::kStopped, 130},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFile(csv, old);
    for (const std::string& name : TempFiles()) fs::remove(dir / name);
    fs::remove_all(dst);
    fs::create_directories(dst);
    if (c.end == End::kWriteFails) {
      // No file of more than 64 KiB: the copies are written, the audit is not.
      const pid_t pid = Start({"--audit", csv.c_str()}, 65536);
      EXPECT_EQ(Status(pid), c.status);
      EXPECT_EQ(Copied(), 3000u);
      EXPECT_EQ(test::ReadFile(csv), old);
      EXPECT_TRUE(TempFiles().empty());
      continue;
    }
    // The list goes into the pipe nobody reads: the walk waits in the
    // middle of the tree, with rows of the audit written meanwhile.
    const pid_t pid = Start({"--list", fifo.c_str(), "--audit", csv.c_str()});
    ASSERT_TRUE(WaitUntil(pid, [&] { return Waiting() >= 65536; })) << "the run ended with its list unread";
    EXPECT_GT(TempBytes(), 0u) << "no row of the audit written while the walk waits";
    EXPECT_LT(Copied(), 3000u);
    EXPECT_EQ(test::ReadFile(csv), old);
    ::kill(pid, c.end == End::kKilled ? SIGKILL : SIGINT);
    if (c.end == End::kStopped) Drain();
    EXPECT_EQ(Status(pid), c.status);
    Drain();  // what the run's list left in the pipe
    if (c.end == End::kKilled) {
      EXPECT_EQ(test::ReadFile(csv), old);
    } else {
      // Whole: every row judged, each of ten fields and ended.
      const std::string text = test::ReadFile(csv);
      ASSERT_EQ(text.rfind("\xEF\xBB\xBFpath,size,", 0), 0u);
      ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
      const auto records = ParseCsv(text.substr(3));
      EXPECT_GT(records.size(), 100u);
      for (const auto& record : records) EXPECT_EQ(record.size(), 10u);
      EXPECT_TRUE(TempFiles().empty());
    }
  }
}

// A pipe named as the audit is written in place as the walk goes (the run
// waits for its reader in the middle of the tree), and it gets the bytes a
// file would; so does standard output, also where a list goes there first.
TEST_F(AuditFileTest, APipeIsWrittenInPlaceAsTheWalkGoes) {
  const pid_t pid = Start({"--audit", fifo.c_str()});
  ASSERT_TRUE(WaitUntil(pid, [&] { return Waiting() >= 65536; })) << "the run ended with its audit unread";
  EXPECT_LT(Copied(), 3000u);
  const std::string piped = Drain();
  EXPECT_EQ(Status(pid), 0);
  struct stat st{};
  EXPECT_TRUE(::lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));

  fs::remove_all(dst);
  fs::create_directories(dst);
  const test::Captured file = test::RunCli({"--lang", "en", "--no-progress", "--jobs", "1", "--modified-since",
                                           "2000-01-01", "--audit", csv.c_str(), src.c_str(), dst.c_str()});
  EXPECT_EQ(file.status, 0) << file.err;
  EXPECT_EQ(piped, test::ReadFile(csv));
  EXPECT_EQ(std::count(piped.begin(), piped.end(), '\n'), 3001);

  for (const bool withList : {false, true}) {
    fs::remove_all(dst);
    fs::create_directories(dst);
    std::vector<const char*> args{"--lang", "en", "--no-progress", "--jobs", "1", "--modified-since", "2000-01-01",
                                  "--audit", "-"};
    if (withList) args.insert(args.end(), {"--list", "-"});
    args.insert(args.end(), {src.c_str(), dst.c_str()});
    const test::Captured out = test::RunCli(args);
    EXPECT_EQ(out.status, 0) << out.err;
    // The list first, whole, then the audit.
    const std::size_t at = out.out.find("\xEF\xBB\xBF");
    EXPECT_EQ(at, withList ? out.out.size() - piped.size() : 0u);
    EXPECT_EQ(out.out.substr(at), piped);
    if (withList) {
      EXPECT_EQ(std::count(out.out.begin(), out.out.begin() + static_cast<std::ptrdiff_t>(at), '\n'), 3000);
    }
  }
}

}  // namespace
}  // namespace tamberlo
