#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "engine/copy_workers.h"
#include "engine/walker.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "test_util.h"
#include "tree_fixture.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tamberlo::engine {
namespace {

using test::LocalSeconds;
using test::ReadFile;
using test::WriteFile;
namespace fs = std::filesystem;

class WalkerTest : public test::TreeFixture {
 protected:
  WalkerTest() : TreeFixture(platform::LocalDay(2024, 1, 1)) {}

  // A file modified on a day that the default condition selects, or not.
  void NewFile(const std::string& rel, const std::string& content = "new") {
    WriteFile(src + "/" + rel, content);
    test::SetTimes(src + "/" + rel, LocalSeconds(2024, 3, 1, 10), LocalSeconds(2024, 2, 1, 9), 123456789);
  }
  void OldFile(const std::string& rel, const std::string& content = "old") {
    WriteFile(src + "/" + rel, content);
    test::SetTimes(src + "/" + rel, LocalSeconds(2023, 3, 1), LocalSeconds(2023, 2, 1));
  }
  std::vector<std::string> SortedProcessed() const {
    auto v = sink.processed;
    std::sort(v.begin(), v.end());
    return v;
  }
};

TEST_F(WalkerTest, CopiesSelectedFilesAndMirrorsEveryFolder) {
  NewFile("a.txt", "alpha");
  OldFile("b.txt");
  NewFile("sub/c.txt", "charlie!");
  OldFile("sub/deep/d.txt");
  fs::create_directories(src + "/empty");
  test::SetMode(src + "/a.txt", 0640);
  Walk();

  EXPECT_EQ(SortedProcessed(), (std::vector<std::string>{src + "/a.txt", src + "/sub/c.txt"}));
  EXPECT_EQ(sink.total, 5u + 8u);
  EXPECT_TRUE(sink.longNames.empty());
  EXPECT_EQ(test::ListTree(dst),
            (std::vector<std::string>{"a.txt", "empty/", "sub/", "sub/c.txt", "sub/deep/"}));
  EXPECT_EQ(ReadFile(dst + "/sub/c.txt"), "charlie!");
  const platform::FileAttributes s = test::Attributes(src + "/a.txt"), d = test::Attributes(dst + "/a.txt");
  EXPECT_EQ(d.mode, s.mode);
  EXPECT_EQ(d.lastWrite.sec, s.lastWrite.sec);
  EXPECT_EQ(d.lastWrite.nsec, s.lastWrite.nsec);  // file times to the nanosecond (100 ns on Windows)
#ifdef _WIN32
  // Reading the source for the copy moves its access time where the system
  // keeps them: the copy has the one it had before (100 ns steps).
  EXPECT_EQ(d.lastAccess.nsec, 123456700u);
#else
  EXPECT_EQ(d.lastAccess.nsec, s.lastAccess.nsec);
#endif
}

TEST_F(WalkerTest, ProcessedListFollowsWalkOrderDepthFirst) {
  for (int i = 0; i < 5; ++i) NewFile("f" + std::to_string(i));
  NewFile("sub/x");
  NewFile("sub/y");
  Walk();
  // Entries of "sub" come together, between the files of its parent that the
  // enumeration returned before and after it.
  auto& p = sink.processed;
  auto x = std::find(p.begin(), p.end(), src + "/sub/x") - p.begin();
  auto y = std::find(p.begin(), p.end(), src + "/sub/y") - p.begin();
  ASSERT_LT(x, static_cast<long>(p.size()));
  EXPECT_EQ(std::abs(x - y), 1);
  EXPECT_EQ(p.size(), 7u);
}

TEST_F(WalkerTest, FolderTimesEqualTheSourceAfterTheCopy) {
  NewFile("one/two/f.txt");
  NewFile("one/g.txt");
  const std::int64_t t2 = LocalSeconds(2019, 7, 1, 8, 30), t1 = LocalSeconds(2018, 12, 24, 18);
  test::SetTimes(src + "/one/two", t2 + 100, t2, 456789012);
  test::SetTimes(src + "/one", t1 + 100, t1, 5000000);
  Walk();
  for (const char* rel : {"/one", "/one/two"}) {
    const platform::FileAttributes s = test::Attributes(src + rel), d = test::Attributes(dst + rel);
    EXPECT_EQ(d.lastWrite.sec, s.lastWrite.sec) << rel;
    EXPECT_EQ(d.lastWrite.nsec, s.lastWrite.nsec / 1000000 * 1000000) << rel;
    EXPECT_EQ(d.lastAccess.sec, s.lastAccess.sec) << rel;
  }
}

TEST_F(WalkerTest, NothingSelectedStillMirrorsFoldersWithTheirTimes) {
  OldFile("a/x");
  OldFile("a/b/y");
  test::SetTimes(src + "/a/b", LocalSeconds(2020, 1, 2), LocalSeconds(2020, 1, 1));
  conditions.dates = {};  // no box ticked: nothing is selected
  Walk();
  EXPECT_TRUE(sink.processed.empty());
  EXPECT_EQ(sink.total, 0u);
  EXPECT_EQ(test::ListTree(dst), (std::vector<std::string>{"a/", "a/b/"}));
  EXPECT_EQ(test::Attributes(dst + "/a/b").lastWrite.sec, LocalSeconds(2020, 1, 1));
}

TEST_F(WalkerTest, CapacityCheckSelectsTheSameAndWritesNothing) {
  NewFile("a.txt", "12345");
  NewFile("sub/b.txt", "123");
  OldFile("sub/c.txt");
  if (!test::MakeLink("nowhere", src + "/dangling")) GTEST_SKIP() << test::kNoLinks;
  conditions.capacityCheck = true;
  Walk();
  EXPECT_EQ(SortedProcessed(), (std::vector<std::string>{src + "/a.txt", src + "/sub/b.txt"}));
  EXPECT_EQ(sink.total, 8u);
  EXPECT_TRUE(test::ListTree(dst).empty());
  // The unreadable line is still made; failure lines are not.
  ASSERT_EQ(sink.longNames.size(), 1u);
  EXPECT_NE(sink.longNames[0].find(" --- "), std::string::npos);
}

TEST_F(WalkerTest, LongNameLineForms) {
  if (!test::MakeLink("nowhere", src + "/dangling")) GTEST_SKIP() << test::kNoLinks;
  NewFile("blocked.txt");
  fs::create_directories(dst + "/blocked.txt");  // a folder where the copy must go
  Walk();
  std::vector<std::string> lines = sink.longNames;
  std::sort(lines.begin(), lines.end());
  const std::string unreadable = dst + "/dangling --- " + std::to_string(dst.size() + 9);
  EXPECT_EQ(lines, (std::vector<std::string>{unreadable, "【S】" + src + "/blocked.txt"}));
}

// The long-path line depends on the destination path's length in the
// legacy code page: 253 bytes pass, 254 do not; a Japanese character counts
// two bytes in 932 and one ("?") in 1252.
TEST_F(WalkerTest, LongPathLineAt254LegacyBytes) {
  const std::size_t base = dst.size() + 1;  // "dst/"
  ASSERT_LT(base + 8, 240u);
  std::string fits(253 - base - 4, 'f');        // plus "資料" (4 bytes in 932)
  std::string tooLong(254 - base - 4, 'g');
  NewFile("資料" + fits);
  NewFile("資料" + tooLong);
  Walk();
  ASSERT_EQ(sink.longNames.size(), 1u) << (sink.longNames.empty() ? "" : sink.longNames[0]);
  EXPECT_EQ(sink.longNames[0], "【C】" + dst + "/資料" + tooLong);

  sink = {};
  platform::SetLegacyCodePage(1252);  // now both are two bytes shorter
  fs::remove_all(dst);
  fs::create_directories(dst);
  Walk();
  EXPECT_TRUE(sink.longNames.empty());
}

TEST_F(WalkerTest, RecycleBinIsPassedOverOnlyInItsExactCase) {
  if (test::NamesIgnoreCase(src)) {
    // The two spellings are one folder here: walked one after the other.
    NewFile("$Recycle.Bin/y");
    Walk();
    EXPECT_EQ(sink.processed, (std::vector<std::string>{src + "/$Recycle.Bin/y"}));
    EXPECT_EQ(test::ListTree(dst), (std::vector<std::string>{"$Recycle.Bin/", "$Recycle.Bin/y"}));
    fs::remove_all(test::Slashed(src + "/$Recycle.Bin"));
    fs::remove_all(dst);
    fs::create_directories(dst);
    sink = test::RecordingSink{};
    NewFile("$RECYCLE.BIN/x");
    Walk();
    EXPECT_TRUE(sink.processed.empty());
    EXPECT_TRUE(test::ListTree(dst).empty());
    return;
  }
  NewFile("$RECYCLE.BIN/x");
  NewFile("$Recycle.Bin/y");
  Walk();
  EXPECT_EQ(sink.processed, (std::vector<std::string>{src + "/$Recycle.Bin/y"}));
  EXPECT_EQ(test::ListTree(dst), (std::vector<std::string>{"$Recycle.Bin/", "$Recycle.Bin/y"}));
}

TEST_F(WalkerTest, ExclusionsDropFilesButNotTheirFolders) {
  NewFile("t/Thumbs.db");
  NewFile("t/setup.exe");
  NewFile("t/a.exe.bak");
  NewFile("t/draft.~tmp");
  conditions.skipExecutables = true;
  conditions.skipTemporaryNames = true;
  conditions.skipThumbnailCaches = true;
  Walk();
  EXPECT_EQ(sink.processed, (std::vector<std::string>{src + "/t/a.exe.bak"}));
  EXPECT_EQ(test::ListTree(dst), (std::vector<std::string>{"t/", "t/a.exe.bak"}));
}

// Records each file's verdict, by name.
struct VerdictSink : engine::RelaySink {
  using RelaySink::RelaySink;
  void FileJudged(std::string_view folder, std::string_view name, const platform::FileAttributes& attributes,
                  const engine::JudgeResult& judged, engine::Verdict verdict) override {
    verdicts.emplace_back(std::string(name), verdict);
    RelaySink::FileJudged(folder, name, attributes, judged, verdict);
  }
  std::vector<std::pair<std::string, engine::Verdict>> verdicts;
};

TEST_F(WalkerTest, EachFileJudgedOnceWithWhatDecidedIt) {
  using engine::Verdict;
  NewFile("new.txt");
  OldFile("old.txt");
  NewFile("setup.exe");
  OldFile("old.exe");  // the dates decide first
  const bool links = test::MakeLink("nowhere", src + "/dangling");
  conditions.skipExecutables = true;
  const struct {
    engine::Combine combine;
    bool capacityCheck;
    std::map<std::string, Verdict> verdicts;
  } cases[] = {
      {engine::Combine::kAnd, false,
       {{"new.txt", Verdict::kSelected}, {"old.txt", Verdict::kDate}, {"setup.exe", Verdict::kExcludedName},
        {"old.exe", Verdict::kDate}}},
      {engine::Combine::kNone, true,
       {{"new.txt", Verdict::kDate}, {"old.txt", Verdict::kDate}, {"setup.exe", Verdict::kDate},
        {"old.exe", Verdict::kDate}}},
      // (the histogram's walk: every file whose times can be read passes the dates)
      {engine::Combine::kEveryFile, true,
       {{"new.txt", Verdict::kSelected}, {"old.txt", Verdict::kSelected}, {"setup.exe", Verdict::kExcludedName},
        {"old.exe", Verdict::kExcludedName}}},
  };
  for (const auto& c : cases) {
    conditions.dates.combine = c.combine;
    conditions.capacityCheck = c.capacityCheck;
    VerdictSink verdicts(sink);
    engine::CopySubTree(src, dst, conditions, verdicts, sink.stop);
    std::map<std::string, Verdict> expected = c.verdicts;
    if (links) expected["dangling"] = Verdict::kUnreadable;
    std::map<std::string, Verdict> seen;
    for (const auto& [name, verdict] : verdicts.verdicts) {
      EXPECT_TRUE(seen.emplace(name, verdict).second) << name << " judged twice";
    }
    EXPECT_EQ(seen, expected) << static_cast<int>(c.combine);
  }
}

TEST_F(WalkerTest, JapaneseNamesAreConvertedOnlyOnTheDestination) {
  NewFile("資料Report.TXT");
  NewFile("Plain.TXT");
  Walk();
  EXPECT_EQ(SortedProcessed(), (std::vector<std::string>{src + "/Plain.TXT", src + "/資料Report.TXT"}));
  EXPECT_EQ(test::ListTree(dst), (std::vector<std::string>{"Plain.TXT", "資料report.txt"}));

  // With a Western legacy code page the name is not taken for Shift-JIS.
  platform::SetLegacyCodePage(1252);
  fs::remove_all(dst);
  fs::create_directories(dst);
  Walk();
  EXPECT_EQ(test::ListTree(dst), (std::vector<std::string>{"Plain.TXT", "資料Report.TXT"}));
}

TEST_F(WalkerTest, TwoNamesMeetingAfterConversionDoNotReplaceEachOther) {
  if (test::NamesIgnoreCase(src)) GTEST_SKIP() << "names differing only in case are one name here";
  NewFile("報告A.txt", "upper");
  NewFile("報告a.txt", "lower");
  Walk();
  ASSERT_EQ(sink.longNames.size(), 1u);
  const std::string loser = sink.processed[1];
  EXPECT_EQ(sink.longNames[0], "【S】" + loser);
  const std::string winner = sink.processed[0];
  EXPECT_EQ(ReadFile(dst + "/報告a.txt"), ReadFile(winner));
}

TEST_F(WalkerTest, ReplacesAnExistingFileCompletely) {
  NewFile("a.txt", "fresh content");
  WriteFile(dst + "/a.txt", "stale content that is longer");
  Walk();
  EXPECT_EQ(ReadFile(dst + "/a.txt"), "fresh content");
  EXPECT_EQ(test::ListTree(dst), (std::vector<std::string>{"a.txt"}));  // no temporary file left
}

TEST_F(WalkerTest, CaptionAtEveryTwelfthEntryOfAFolder) {
  for (int i = 0; i < 25; ++i) OldFile("big/f" + std::to_string(i));
  for (int i = 0; i < 11; ++i) OldFile("small/f" + std::to_string(i));
  conditions.langNum = 1;
  Walk();
  // 25 entries in "big" give two captions, 11 in "small" none, and the two
  // folders are the top folder's only entries.
  ASSERT_EQ(sink.captions.size(), 2u);
  for (const auto& c : sink.captions) {
    EXPECT_EQ(c.rfind("Tamberlo / Please Wait (Tracing:" + src + "/big/f", 0), 0u) << c;
    EXPECT_EQ(c.back(), ')');
  }
  EXPECT_EQ(sink.messagePasses, 25 + 11 + 2);
}

TEST_F(WalkerTest, AbortStopsAfterTheCurrentEntry) {
  for (int i = 0; i < 10; ++i) NewFile("f" + std::to_string(i));
  sink.abortAfterPasses = 4;
  Walk();
  EXPECT_EQ(sink.processed.size(), 4u);
  EXPECT_EQ(sink.messagePasses, 4);
  EXPECT_EQ(test::ListTree(dst).size(), 4u);
}

TEST_F(WalkerTest, AbortInsideASubfolderStillStampsIt) {
  for (int i = 0; i < 5; ++i) NewFile("sub/f" + std::to_string(i));
  test::SetTimes(src + "/sub", LocalSeconds(2020, 5, 5), LocalSeconds(2020, 5, 4));
  sink.abortAfterPasses = 2;
  Walk();
  EXPECT_EQ(sink.processed.size(), 2u);
  EXPECT_EQ(test::Attributes(dst + "/sub").lastWrite.sec, LocalSeconds(2020, 5, 4));
  EXPECT_EQ(test::ListTree(dst).size(), 3u);  // the folder and its two files
}

// The pool the walk hands copies to: a lone copy starts at once on a
// sleeping worker, with nobody waiting for it (a Stop that comes meanwhile
// lets it finish); a caller that takes queued work gets the oldest first;
// work never started is dropped, never run.
TEST(CopyWorkersTest, QueuedWorkIsRunOnceByAWorkerOrTheCallerOrDropped) {
  {
    CopyWorkers pool(1);
    CopyWorkers::Task lone;
    std::thread::id ranOn;
    std::atomic<bool> started{false}, release{false};
    lone.run = [&] {
      ranOn = std::this_thread::get_id();
      started = true;
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the worker is asleep by now
    pool.Submit(lone);
    for (int i = 0; i < 10000 && !started; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(started);
    release = true;
    EXPECT_TRUE(pool.WaitFor(lone, 10000));
    EXPECT_NE(ranOn, std::this_thread::get_id());
  }
  CopyWorkers callerOnly(0);
  std::vector<int> ran;
  CopyWorkers::Task tasks[3];
  for (int i = 0; i < 3; ++i) {
    tasks[i].run = [&ran, i] { ran.push_back(i); };
    callerOnly.Submit(tasks[i]);
  }
  CopyWorkers::Task* first = callerOnly.TakeQueued();
  ASSERT_EQ(first, &tasks[0]);
  EXPECT_FALSE(callerOnly.Finished(*first));
  first->run();
  callerOnly.Done(*first);
  EXPECT_TRUE(callerOnly.Finished(tasks[0]));
  EXPECT_EQ(callerOnly.TakeQueued(), &tasks[1]);
  callerOnly.DropQueued();
  EXPECT_TRUE(tasks[2].Dropped());
  EXPECT_FALSE(tasks[1].Dropped());  // taken: its taker finishes it
  EXPECT_EQ(callerOnly.TakeQueued(), nullptr);
  EXPECT_EQ(ran, std::vector<int>{0});
}

// Once the stop is raised, no queued task starts, on a worker or with the
// caller; the task in hand finishes.
TEST(CopyWorkersTest, StopStartsNothingQueued) {
  std::atomic<bool> stop{false}, inHand{false}, release{false};
  std::atomic<int> runs{0};
  {
    CopyWorkers pool(1, &stop);
    CopyWorkers::Task tasks[4];
    tasks[0].run = [&] {
      inHand = true;
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++runs;
    };
    for (int i = 1; i < 4; ++i) tasks[i].run = [&runs] { ++runs; };
    for (auto& task : tasks) pool.Submit(task);
    while (!inHand) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    release = true;
    EXPECT_TRUE(pool.WaitFor(tasks[0], 10000));
    EXPECT_EQ(pool.TakeQueued(), nullptr);
    for (auto& task : tasks) EXPECT_TRUE(pool.WaitFor(task, 10000));
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(tasks[i].Dropped()) << i;
  }
  EXPECT_EQ(runs.load(), 1);
}

// Several files copied at once: the lists, the lines and the tree come out
// as in a walk of one file at a time, whatever order the copies finish in
// (the larger files early in each folder finish last).
TEST_F(WalkerTest, SeveralJobsReportAndWriteAsOneFileAtATime) {
  for (int f = 0; f < 4; ++f) {
    const std::string folder = "d" + std::to_string(f) + "/";
    for (int i = 0; i < 30; ++i) {
      NewFile(folder + "f" + std::to_string(i), std::string(i < 3 ? (1 << 20) * (3 - i) : i, 'a' + f));
    }
    NewFile(folder + "sub/g", "deep");
    test::SetTimes(src + "/" + folder + "sub", LocalSeconds(2020, 1, 2), LocalSeconds(2020, 1, 1));
    test::SetTimes(src + "/" + folder, LocalSeconds(2021, 1, 2), LocalSeconds(2021, 1, 1));
  }
  // The lines this system can be given: links, FIFOs and names differing
  // only in case are not on every system.
  std::size_t lines = 0;
  lines += test::MakeLink("nowhere", src + "/d1/dangling");  // unreadable line
  lines += test::MakeFifo(src + "/d2/pipe");                 // failure line
  NewFile("d3/報告A.txt", "upper");                           // two names meeting after the conversion
  NewFile("d3/報告a.txt", "lower");
  lines += !test::NamesIgnoreCase(src);
  NewFile("d0/" + std::string(240, 'L'), "long");  // long-path line
  ++lines;

  struct Outcome {
    std::vector<std::string> processed, longNames, tree;
    std::vector<std::string> contents;
    std::vector<long> folderTimes;
  };
  auto run = [&](unsigned jobs) {
    conditions.jobs = jobs;
    sink = test::RecordingSink{};
    fs::remove_all(dst);
    fs::create_directories(dst);
    Walk();
    Outcome o{sink.processed, sink.longNames, test::ListTree(dst), {}, {}};
    for (const auto& rel : o.tree) {
      const std::string path = dst + "/" + rel;
      if (rel.back() == '/') o.folderTimes.push_back(test::Attributes(path).lastWrite.sec);
      else o.contents.push_back(ReadFile(path));
    }
    return o;
  };
  const Outcome one = run(1);
  ASSERT_EQ(one.longNames.size(), lines);
  if (!test::NamesIgnoreCase(src)) {
    ASSERT_EQ(lines, 4u);  // Linux: every kind
  }
  for (unsigned jobs : {2u, 4u}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    const Outcome many = run(jobs);
    EXPECT_EQ(many.processed, one.processed);
    EXPECT_EQ(many.longNames, one.longNames);
    EXPECT_EQ(many.tree, one.tree);
    EXPECT_EQ(many.contents, one.contents);
    EXPECT_EQ(many.folderTimes, one.folderTimes);
    EXPECT_TRUE(test::NoTemporaryFiles(dst));
  }
}

// A capacity check with several jobs reads attributes ahead on a second
// thread: what it reports, in which order, and where a Stop ends it, are
// those of one reader. The folders have more entries than the read-ahead
// takes at once, subfolders between them (entered while their parent's
// entries are being read), files of distinct sizes selected or not, and the
// entries whose attributes are read for what they are (links).
TEST_F(WalkerTest, CapacityCheckWithSeveralJobsReportsAsOneReader) {
  for (int f = 0; f < 2; ++f) {
    const std::string folder = "d" + std::to_string(f) + "/";
    for (int i = 0; i < 700; ++i) {
      const std::string name = folder + "file-with-a-longer-name-" + std::to_string(i);
      const std::string content(static_cast<std::size_t>(i + f), 'x');
      if (i % 3 == 0) OldFile(name, content);
      else NewFile(name, content);
      if (i % 150 == 0) NewFile(folder + "s" + std::to_string(i) + "/g", std::string(i + 1000, 'y'));
    }
  }
  std::size_t links = 0;
  links += test::MakeLink("nowhere", src + "/d0/dangling");
  links += test::MakeLink(src + "/d1/s150", src + "/d0/linked");
  conditions.capacityCheck = true;

  struct Outcome {
    std::vector<std::string> processed, longNames, captions;
    std::uint64_t total;
    int passes;
  };
  auto run = [&](unsigned jobs, int abortAfter) {
    conditions.jobs = jobs;
    sink = test::RecordingSink{};
    sink.abortAfterPasses = abortAfter;
    Walk();
    return Outcome{sink.processed, sink.longNames, sink.captions, sink.total, sink.messagePasses};
  };
  for (int abortAfter : {0, 333, 1000}) {
    const Outcome one = run(1, abortAfter);
    if (abortAfter == 0) {
      ASSERT_EQ(one.processed.size(), 2u * (466 + 5) + (links == 2 ? 1u : 0u));
      ASSERT_EQ(one.longNames.size(), links ? 1u : 0u);  // the dangling link's unreadable line
    }
    for (unsigned jobs : {2u, 4u}) {
      SCOPED_TRACE("jobs " + std::to_string(jobs) + ", stopped after " + std::to_string(abortAfter));
      const Outcome many = run(jobs, abortAfter);
      EXPECT_EQ(many.processed, one.processed);
      EXPECT_EQ(many.total, one.total);
      EXPECT_EQ(many.longNames, one.longNames);
      EXPECT_EQ(many.captions, one.captions);
      EXPECT_EQ(many.passes, one.passes);
    }
  }
  EXPECT_TRUE(test::ListTree(dst).empty());
}

// A process that may start no more threads (it has reached its limit of
// processes) still checks and copies with several jobs: the walk reads and
// copies everything itself, and flushes the destination itself. Run in a
// child process held to that limit (as nobody where the tests run as root,
// whom no limit holds).
TEST_F(WalkerTest, RunsWhereNoThreadCanBeStarted) {
#ifdef _WIN32
  GTEST_SKIP() << "no process limits to reach here";
#else
  std::uint64_t total = 0;
  for (int i = 0; i < 40; ++i) {
    NewFile("d/f" + std::to_string(i), std::string(static_cast<std::size_t>(i), 'x'));
    total += static_cast<std::uint64_t>(i);
  }
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
  }
  fs::permissions(dir.path(), fs::perms::all, fs::perm_options::add);
  for (bool check : {true, false}) {
    SCOPED_TRACE(check ? "capacity check" : "copy");
    conditions.capacityCheck = check;
    conditions.jobs = 4;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
      const rlimit one{1, 1};
      if (::setrlimit(RLIMIT_NPROC, &one) != 0) ::_exit(11);
      try {
        std::thread([] {}).join();
        ::_exit(12);  // threads can still be started: nothing to show
      } catch (const std::system_error&) {
      }
      try {  // (the child never goes back to the test runner)
        Walk();
      } catch (...) {
        ::_exit(15);  // a thread that could not start ended the run
      }
      if (sink.processed.size() != 40 || sink.total != total || !sink.longNames.empty()) ::_exit(13);
      if (!check && ReadFile(dst + "/d/f39") != std::string(39, 'x')) ::_exit(14);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 12) GTEST_SKIP() << "a process limit does not hold here";
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  EXPECT_EQ(test::ListTree(dst).size(), 41u);  // d/ and its 40 files
#endif
}

// As root, every copy ends with its source's owner, group and mode, the
// set-user-ID and set-group-ID bits included, also in a folder the run made
// below a set-group-ID folder (whose new files take the folder's group).
TEST_F(WalkerTest, OwnersAndModesAsRoot) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no POSIX owners and mode bits";
#else
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  struct Case {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
  } cases[] = {
      {"plain", 0, 0, 0644},         {"other", 65534, 65534, 0640}, {"group", 0, 65534, 0660},
      {"private", 0, 0, 0600},       {"readonly", 0, 0, 0444},      {"setuid", 65534, 0, 04755},
      {"setgid", 0, 65534, 02750},   {"odd", 65534, 65534, 0604},
      // The owner and group a new file gets here (made with its bits at
      // once; the umask may take some away)
      {"usual", 0, 65534, 0644},     {"shared", 0, 65534, 0666},    {"open", 0, 65534, 0777},
      {"sticky", 0, 65534, 01755},   {"closed", 0, 65534, 0},
  };
  for (const char* folder : {"", "sub/"}) {
    for (const Case& c : cases) {
      const std::string path = src + "/" + folder + c.name;
      NewFile(std::string(folder) + c.name, c.name);
      ASSERT_EQ(::chown(path.c_str(), c.owner, c.group), 0);
      ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    }
  }
  ASSERT_EQ(::chown(dst.c_str(), 0, 65534), 0);
  ASSERT_EQ(::chmod(dst.c_str(), 02775), 0);
  for (unsigned jobs : {1u, 3u}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    conditions.jobs = jobs;
    fs::remove_all(dst + "/sub");
    for (const Case& c : cases) fs::remove(dst + "/" + c.name);
    Walk();
    EXPECT_TRUE(sink.longNames.empty());
    for (const char* folder : {"", "sub/"}) {
      for (const Case& c : cases) {
        const struct stat d = test::Stat(dst + "/" + folder + c.name);
        EXPECT_EQ(d.st_uid, c.owner) << folder << c.name;
        EXPECT_EQ(d.st_gid, c.group) << folder << c.name;
        EXPECT_EQ(d.st_mode & 07777, c.mode) << folder << c.name;
      }
    }
  }
#endif
}

// Stop with several files in hand: no more files are started, those in hand
// finish, and every file in the processed list is in the destination.
TEST_F(WalkerTest, AbortWithSeveralJobsFinishesTheFilesInHand) {
  for (int i = 0; i < 40; ++i) NewFile("sub/f" + std::to_string(i), std::string(1 << 20, static_cast<char>('a' + i % 26)));
  test::SetTimes(src + "/sub", LocalSeconds(2020, 5, 5), LocalSeconds(2020, 5, 4));
  conditions.jobs = 3;
  sink.abortAfterPasses = 30;
  Walk();
  EXPECT_LT(sink.processed.size(), 40u);
  EXPECT_TRUE(sink.longNames.empty());
  for (const auto& path : sink.processed) {
    EXPECT_EQ(ReadFile(dst + "/sub/" + fs::path(path).filename().string()), ReadFile(path));
  }
  EXPECT_EQ(test::ListTree(dst).size(), sink.processed.size() + 1);  // nothing else, no temporary file
  EXPECT_EQ(test::Attributes(dst + "/sub").lastWrite.sec, LocalSeconds(2020, 5, 4));
}

TEST_F(WalkerTest, ConditionsChangedDuringARunApplyFromTheNextEntry) {
  for (int i = 0; i < 6; ++i) NewFile("f" + std::to_string(i));
  sink.onMessages = [&] {
    if (sink.messagePasses == 3) conditions.capacityCheck = true;
  };
  Walk();
  EXPECT_EQ(sink.processed.size(), 6u);
  EXPECT_EQ(test::ListTree(dst).size(), 3u);
}

TEST_F(WalkerTest, LinkLoopEndsWithAFailureLine) {
  NewFile("a/f");
  if (!test::MakeLink("..", src + "/a/up")) GTEST_SKIP() << test::kNoLinks;
  fs::create_directories(dir / "elsewhere");
  NewFile("../elsewhere/g");
  if (!test::MakeLink(dir / "elsewhere", src + "/linked")) GTEST_SKIP() << test::kNoLinks;
  Walk();
  EXPECT_EQ(sink.longNames, (std::vector<std::string>{"【S】" + src + "/a/up"}));
  EXPECT_EQ(SortedProcessed(), (std::vector<std::string>{src + "/a/f", src + "/linked/g"}));
}

TEST_F(WalkerTest, PathsLongerThanPathMax) {
#ifdef _WIN32
  GTEST_SKIP() << "written through POSIX descriptors; on Windows WindowsTree.APathOfTwoThousandCharactersIsCopied";
#else
  // 20 levels of 250-byte names: over 5,000 bytes, beyond what path calls take.
  platform::DirHandle at;
  test::MakeDeepFolders(src, 20, std::string(250, 'n'), at);
  ASSERT_TRUE(at.Valid());
  int fd = ::openat(at.Native(), "deep.txt", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "deep", 4), 4);
  struct timespec t[2] = {{LocalSeconds(2024, 3, 1), 0}, {LocalSeconds(2024, 3, 1), 0}};
  ::futimens(fd, t);
  ::close(fd);

  Walk();
  ASSERT_EQ(sink.processed.size(), 1u);
  EXPECT_GT(sink.processed[0].size(), 5000u);
  // The long path gets its long-path line and the copy still succeeds.
  ASSERT_EQ(sink.longNames.size(), 1u);
  EXPECT_EQ(sink.longNames[0].rfind("【C】", 0), 0u);
  std::string deepDst = sink.processed[0].replace(0, src.size(), dst);
  platform::DirHandle folder = platform::OpenDirPath(deepDst.substr(0, deepDst.rfind('/')));
  ASSERT_TRUE(folder.Valid());
  char buffer[8] = {};
  platform::UniqueFd file(::openat(folder.Native(), "deep.txt", O_RDONLY));
  EXPECT_EQ(::read(file.Get(), buffer, sizeof buffer), 4);
#endif
}

TEST_F(WalkerTest, NamesThatAreNotUtf8AreCopiedByteExact) {
  if (platform::kPathSeparator == '\\') GTEST_SKIP() << "Windows names are UTF-16: no name is raw bytes";
  const std::string sjis = "\x8E\x91\x97\xBF" "ABC.txt";
  NewFile(sjis, "legacy");
  Walk();
  EXPECT_EQ(sink.processed, (std::vector<std::string>{src + "/" + sjis}));
  EXPECT_EQ(ReadFile(dst + "/" + sjis), "legacy");
}

}  // namespace
}  // namespace tamberlo::engine
