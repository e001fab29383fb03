// Several copies at once: Stop, the processed list's timing, files found
// already there that are gone or changed at their turn, the read-back of
// files left in place, write-protected destination files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "app/problem_reason.h"
#include "engine/copy_workers.h"
#include "test_media.h"
#include "test_util.h"
#include "tree_fixture.h"

namespace tamberlo::engine {
namespace {

using test::ReadFile;
using test::WriteFile;
namespace fs = std::filesystem;

constexpr std::int64_t kModified = 1706778000;  // 2024-02-01, selected

// Data of |bytes| bytes that differs from file to file (no holes).
std::string Content(int seed, std::size_t bytes) {
  std::string data(bytes, '\0');
  std::uint32_t x = 2463534242u + static_cast<std::uint32_t>(seed) * 7919u;
  for (char& c : data) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  return data;
}

// What a walk lists, as the walk's own thread tells it; the copies' hook
// reads it from the workers' threads.
struct SharedSink : test::RecordingSink {
  void AddProcessed(std::string_view path, std::uint64_t size) override {
    RecordingSink::AddProcessed(path, size);  // (its onProcessed first)
    {
      std::lock_guard lock(mutex);
      listed.insert(test::Slashed(path));
      ++lines;
    }
    changed.notify_all();
  }
  void AlreadyThere(std::string_view path) override { alreadyThere.emplace_back(path); }
  void LastProblemReason(int error) override { reasons.push_back(error); }
  void ProcessMessages() override {
    {
      std::lock_guard lock(mutex);
      ++passes;
    }
    changed.notify_all();
    RecordingSink::ProcessMessages();
  }
  // Waits up to two seconds for |ready| (under the lock); false when it did
  // not come.
  template <class Ready>
  bool WaitUntil(Ready ready) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(2), ready);
  }
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::string> listed;
  int lines = 0, passes = 0;
  std::vector<std::string> alreadyThere;
  std::vector<int> reasons;
};

class WorkersTest : public test::TreeFixture {
 protected:
  WorkersTest() : TreeFixture(platform::LocalDay(2024, 1, 1)) {}
  void TearDown() override {
    test::BeforeReadBack = nullptr;
    TreeFixture::TearDown();
  }
  // |count| files f0.. of |bytes| each, selected.
  std::vector<std::string> MakeFiles(int count, std::size_t bytes) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
      names.push_back("f" + std::to_string(i));
      WriteFile(src + "/" + names.back(), Content(i, bytes));
      test::SetTimes(src + "/" + names.back(), kModified, kModified);
    }
    return names;
  }
  std::set<std::string> DestinationFiles() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dst)) names.insert(entry.path().filename().string());
    return names;
  }
};

// Stop with copies in hand: they finish, and nothing queued starts after it.
// Each copy is held (at most two seconds) until the Stop, which comes with
// the first file listed: so no copy can end before it, and at most one per
// job is in hand. Every copy made is listed and whole; every file listed is
// copied.
TEST_F(WorkersTest, StopStartsNoQueuedCopy) {
  for (unsigned jobs : {1u, 2u, 4u}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    fs::remove_all(src);
    fs::remove_all(dst);
    fs::create_directories(dst);
    const auto names = MakeFiles(static_cast<int>(3 * jobs + 2), 1 << 20);
    SharedSink shared;
    shared.onProcessed = [&shared](std::string_view) { shared.stop.Raise(); };
    test::BeforeReadBack = [&shared](int) { shared.WaitUntil([&shared] { return shared.stop.Raised(); }); };
    conditions.jobs = jobs;
    CopySubTree(src, dst, conditions, shared, shared.stop);
    test::BeforeReadBack = nullptr;
    EXPECT_TRUE(shared.stop.Raised());
    const std::set<std::string> copied = DestinationFiles();
    std::set<std::string> listed;
    for (const std::string& path : shared.processed) listed.insert(path.substr(src.size() + 1));
    EXPECT_EQ(copied, listed);
    EXPECT_GE(copied.size(), 1u);
    EXPECT_LE(copied.size(), jobs) << "a queued copy started after the Stop";
    for (const std::string& name : copied) {
      EXPECT_TRUE(ReadFile(dst + "/" + name) == ReadFile(src + "/" + name)) << name;
    }
    EXPECT_TRUE(shared.longNames.empty());
    EXPECT_TRUE(test::NoTemporaryFiles(dst));
  }
}

// One job writes one file at a time (a user picks it for a slow or fragile
// destination), plain, read back, or over files found already there that
// changed before their turn: each copy is held a moment once written (a
// tenth of a second), and no other may be under way meanwhile.
TEST_F(WorkersTest, OneJobWritesOneFileAtATime) {
  for (const char* what : {"plain", "verify", "skip-same"}) {
    SCOPED_TRACE(what);
    fs::remove_all(src);
    fs::remove_all(dst);
    fs::create_directories(dst);
    const auto names = MakeFiles(8, 64 << 10);
    const bool skipSame = std::string(what) == "skip-same";
    if (skipSame) {
      // Every other one there, as it is; each changes as the line of a file
      // before it shows, so the walk may have judged it there already (and
      // copies it at its turn, with copies of new files after it in hand).
      for (std::size_t i = 1; i < names.size(); i += 2) {
        const std::string& name = names[i];
        fs::copy_file(src + "/" + name, dst + "/" + name);
        test::SetTimes(dst + "/" + name, kModified, kModified);
      }
    }
    SharedSink shared;
    std::atomic<int> inHand{0}, most{0}, copies{0};
    const std::thread::id walk = std::this_thread::get_id();
    test::BeforeReadBack = [&](int) {
      // A copy a worker writes waits until the walk has judged every file.
      if (skipSame && std::this_thread::get_id() != walk) {
        shared.WaitUntil([&] { return shared.passes >= static_cast<int>(names.size()); });
      }
      const int now = ++inHand;
      ++copies;
      int seen = most.load();
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      std::unique_lock lock(shared.mutex);
      shared.changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return inHand.load() > 1; });
      lock.unlock();
      --inHand;
      shared.changed.notify_all();
    };
    if (skipSame) {
      // As a file's line shows, the ones not listed yet change.
      shared.onProcessed = [&, listed = std::set<std::string>()](std::string_view path) mutable {
        listed.emplace(path);
        for (const std::string& name : names) {
          if (!listed.count(src + "/" + name)) WriteFile(dst + "/" + name, Content(50, 64 << 10));
        }
      };
    }
    conditions.jobs = 1;
    conditions.verify = std::string(what) == "verify";
    conditions.skipSame = skipSame;
    CopySubTree(src, dst, conditions, shared, shared.stop);
    test::BeforeReadBack = nullptr;
    EXPECT_EQ(most.load(), 1) << "two copies under way at once";
    EXPECT_GE(copies.load(), skipSame ? 1 : static_cast<int>(names.size()));
    EXPECT_TRUE(shared.longNames.empty());
    for (const std::string& name : names) {
      EXPECT_TRUE(ReadFile(dst + "/" + name) == ReadFile(src + "/" + name)) << name;
    }
  }
}

// The processed-list line of a file shows as its copy starts, also when a
// worker writes it: each worker's copy is held until as many lines are out
// as copies have started (two seconds at most, which counts as late).
TEST_F(WorkersTest, LineShowsAsTheCopyStarts) {
  for (unsigned jobs : {1u, 2u, 4u}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    fs::remove_all(src);
    fs::remove_all(dst);
    fs::create_directories(dst);
    const auto names = MakeFiles(static_cast<int>(2 * jobs + 2), 256 << 10);
    SharedSink shared;
    std::atomic<int> started{0}, late{0};
    const std::thread::id walk = std::this_thread::get_id();
    test::BeforeReadBack = [&](int) {
      const int mine = ++started;
      // The walk's own copies are listed before they start (and the walk
      // is the one that lists): only the workers' copies wait. The walk's
      // take a moment, so that the workers get copies too.
      if (std::this_thread::get_id() == walk) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return;
      }
      if (!shared.WaitUntil([&] { return shared.lines >= mine; })) ++late;
    };
    conditions.jobs = jobs;
    CopySubTree(src, dst, conditions, shared, shared.stop);
    test::BeforeReadBack = nullptr;
    EXPECT_EQ(late.load(), 0) << "a line came only after its copy";
    EXPECT_EQ(shared.processed.size(), names.size());
    EXPECT_EQ(DestinationFiles(), std::set<std::string>(names.begin(), names.end()));
    EXPECT_TRUE(shared.longNames.empty());
  }
}

// With --skip-same, files found already there that are gone or changed when
// their turn comes (after a copy ahead of them) are copied, whatever the
// number of jobs: the same result for 1, 2 and 4.
TEST_F(WorkersTest, SkipSameCopiesWhatChangedBeforeItsTurn) {
  for (unsigned jobs : {1u, 2u, 4u}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    fs::remove_all(src);
    fs::remove_all(dst);
    fs::create_directories(dst);
    const auto names = MakeFiles(8, 64 << 10);
    // The destination holds them all but one, as they are.
    const std::string fresh = names[3];
    for (const std::string& name : names) {
      if (name == fresh) continue;
      fs::copy_file(src + "/" + name, dst + "/" + name);
      test::SetTimes(dst + "/" + name, kModified, kModified);
    }
    SharedSink shared;
    const std::thread::id walk = std::this_thread::get_id();
    test::BeforeReadBack = [&](int) {
      // The copy of |fresh|: on a worker, it waits until the walk has
      // judged every file, those behind it then wait for their turn. Each
      // file not listed yet goes, or changes, before its turn.
      if (std::this_thread::get_id() != walk) {
        shared.WaitUntil([&] { return shared.passes >= static_cast<int>(names.size()); });
      }
      std::lock_guard lock(shared.mutex);
      int i = 0;
      for (const std::string& name : names) {
        if (name == fresh || shared.listed.count(src + "/" + name)) continue;
        if (i++ % 2) {
          fs::remove(dst + "/" + name);
        } else {
          WriteFile(dst + "/" + name, Content(100 + i, 64 << 10));  // same size, other content and time
        }
      }
    };
    conditions.jobs = jobs;
    conditions.skipSame = true;
    CopySubTree(src, dst, conditions, shared, shared.stop);
    test::BeforeReadBack = nullptr;
    EXPECT_TRUE(shared.longNames.empty()) << shared.longNames.front();
    for (const std::string& name : names) {
      EXPECT_TRUE(ReadFile(dst + "/" + name) == ReadFile(src + "/" + name)) << name;
    }
    EXPECT_EQ(shared.processed.size(), names.size());
    EXPECT_TRUE(test::NoTemporaryFiles(dst));
  }
}

// With --verify, a file left in place because its size and time match is
// read back too: one whose content differs is copied anew, never passed as
// verified. Without --verify it is left, as asked.
TEST_F(WorkersTest, VerifyReadsBackFilesLeftInPlace) {
  for (unsigned jobs : {1u, 2u, 4u}) {
    for (bool verify : {false, true}) {
      SCOPED_TRACE("jobs " + std::to_string(jobs) + (verify ? ", verify" : ""));
      fs::remove_all(src);
      fs::remove_all(dst);
      fs::create_directories(dst);
      const auto names = MakeFiles(6, 300 << 10);
      for (const std::string& name : names) fs::copy_file(src + "/" + name, dst + "/" + name);
      // One spoilt copy: a byte turned, size and time as the source's.
      std::string spoilt = ReadFile(src + "/f2");
      spoilt[1000] ^= 1;
      WriteFile(dst + "/f2", spoilt);
      for (const std::string& name : names) test::SetTimes(dst + "/" + name, kModified, kModified);
      SharedSink shared;
      conditions.jobs = jobs;
      conditions.skipSame = true;
      conditions.verify = verify;
      CopySubTree(src, dst, conditions, shared, shared.stop);
      EXPECT_TRUE(shared.longNames.empty());
      EXPECT_EQ(ReadFile(dst + "/f2") == ReadFile(src + "/f2"), verify);
      std::set<std::string> there(shared.alreadyThere.begin(), shared.alreadyThere.end());
      EXPECT_EQ(there.count(src + "/f2"), verify ? 0u : 1u);
      EXPECT_EQ(there.size(), verify ? names.size() - 1 : names.size());
    }
  }
}

// A write-protected destination file (no write bit) stays as it is and gets
// a failure line, for the administrator as for its owner; a file of the
// same folder that may be written is replaced.
TEST_F(WorkersTest, WriteProtectedFileIsNeverReplaced) {
  for (bool asRoot : {true, false}) {
    if (asRoot && ::geteuid() != 0) continue;
    if (!asRoot && ::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) != 0) continue;
    for (unsigned jobs : {1u, 2u, 4u}) {
      SCOPED_TRACE(std::string(asRoot ? "root" : "another user") + ", jobs " + std::to_string(jobs));
      fs::remove_all(src);
      fs::remove_all(dst);
      fs::create_directories(dst);
      WriteFile(src + "/locked.txt", "new");
      WriteFile(src + "/open.txt", "new");
      test::SetTimes(src + "/locked.txt", kModified, kModified);
      test::SetTimes(src + "/open.txt", kModified, kModified);
      WriteFile(dst + "/locked.txt", "old");
      WriteFile(dst + "/open.txt", "old");
      test::SetMode(dst + "/locked.txt", 0444);
      SharedSink shared;
      conditions.jobs = jobs;
      if (asRoot) {
        CopySubTree(src, dst, conditions, shared, shared.stop);
        EXPECT_EQ(shared.longNames, std::vector<std::string>{"【S】" + src + "/locked.txt"});
      } else {
        // The whole run as another user, who owns the destination.
        for (const std::string& path :
             {dir.path(), src, dst, src + "/locked.txt", src + "/open.txt", dst + "/locked.txt", dst + "/open.txt"}) {
          ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        }
        ASSERT_TRUE(test::AsAnotherUser([&] {
          CopySubTree(src, dst, conditions, shared, shared.stop);
          const std::vector<std::string> want{"【S】" + src + "/locked.txt"};
          if (shared.longNames != want) ::_exit(1);
        }));
      }
      EXPECT_EQ(ReadFile(dst + "/locked.txt"), "old");
      EXPECT_EQ(ReadFile(dst + "/open.txt"), "new");
    }
  }
}

// Ctrl-C in the real program, with copies at once: the copies in hand
// finish and nothing queued starts. As the first line of the processed list
// shows (on a terminal) the program is stopped (SIGSTOP) and the copies it
// has started are counted in the destination: each has its file there,
// whole under its name or still under a temporary one (a busy machine's
// terminal may not have shown their lines yet). Then Ctrl-C, and it goes on.
// The files copied are the files listed, each whole, and no more than were
// started by then and one per job (one just taken, its file not made yet).
TEST_F(WorkersTest, InterruptStartsNoQueuedCopy) {
  for (unsigned jobs : {1u, 2u, 4u}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    fs::remove_all(src);
    fs::remove_all(dst);
    fs::create_directories(dst);
    const auto names = MakeFiles(static_cast<int>(3 * jobs + 2), 24 << 20);
    const std::string jobsText = std::to_string(jobs);
    winsize size{};
    size.ws_col = 400;
    size.ws_row = 40;
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, &size);
    if (pid == 0) {
      ::execl(TAMBERLO_CLI, "tamberlo-cli", "--lang", "en", "--no-progress", "--jobs", jobsText.c_str(),
              "--modified-since", "2000-01-01", "--list", "-", src.c_str(), dst.c_str(), static_cast<char*>(nullptr));
      ::_exit(99);
    }
    ASSERT_GT(pid, 0);
    std::string got;
    char buffer[4096];
    auto lines = [&] { return static_cast<std::size_t>(std::count(got.begin(), got.end(), '\n')); };
    bool signalled = false;
    std::size_t startedBefore = 0;
    for (;;) {
      if (!signalled && lines() > 0) {
        int stopped = 0;
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        ASSERT_EQ(::waitpid(pid, &stopped, WUNTRACED), pid);
        ASSERT_TRUE(WIFSTOPPED(stopped));
        startedBefore = DestinationFiles().size();
        ::kill(pid, SIGINT);
        ::kill(pid, SIGCONT);
        signalled = true;
      }
      const ssize_t n = ::read(terminal, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // EIO: the program has ended
      got.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(terminal);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130) << got;
    std::set<std::string> listed;
    for (const std::string& name : names) {
      if (got.find(src + "/" + name + "\r\n") != std::string::npos) listed.insert(name);
    }
    const std::set<std::string> copied = DestinationFiles();
    EXPECT_EQ(copied, listed) << got;
    EXPECT_LE(copied.size(), startedBefore + jobs) << "a queued copy started after Ctrl-C";
    for (const std::string& name : copied) {
      EXPECT_TRUE(ReadFile(dst + "/" + name) == ReadFile(src + "/" + name)) << name;
    }
    EXPECT_TRUE(test::NoTemporaryFiles(dst));
  }
}

// The walk says what happened where the system's error would mislead: a
// copy that reads back different, a name the destination's file system
// refuses (":" on exFAT and FAT), a pipe in the source.
TEST_F(WorkersTest, WalkGivesItsOwnReasons) {
  test::FuseMedium medium(test::FuseMedium::Kind::kExfat, dir.path());
  fs::create_directories(dir / "fat");
  test::FuseMedium fat(test::FuseMedium::Kind::kFat, dir / "fat");
  for (unsigned jobs : {1u, 2u, 4u}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    conditions.jobs = jobs;
    // A device that hands back another byte than it was given.
    fs::remove_all(src);
    fs::remove_all(dst);
    fs::create_directories(dst);
    MakeFiles(1, 100 << 10);
    test::BeforeReadBack = [](int fd) {
      const std::string self = "/proc/self/fd/" + std::to_string(fd);
      const int reader = ::open(self.c_str(), O_RDWR | O_CLOEXEC);
      unsigned char byte = 0;
      if (reader >= 0 && ::pread(reader, &byte, 1, 0) == 1) {
        byte ^= 1;
        (void)::pwrite(reader, &byte, 1, 0);
      }
      if (reader >= 0) ::close(reader);
    };
    conditions.verify = true;
    SharedSink spoilt;
    CopySubTree(src, dst, conditions, spoilt, spoilt.stop);
    test::BeforeReadBack = nullptr;
    conditions.verify = false;
    EXPECT_EQ(spoilt.longNames, std::vector<std::string>{"【S】" + src + "/f0"});
    EXPECT_EQ(spoilt.reasons, std::vector<int>{kReasonCopyDiffers});

    fs::remove_all(src);
    fs::create_directories(src);
    ASSERT_TRUE(test::MakeFifo(src + "/pipe"));
    test::SetTimes(src + "/pipe", kModified, kModified);
    SharedSink pipe;
    CopySubTree(src, dst, conditions, pipe, pipe.stop);
    EXPECT_EQ(pipe.reasons, std::vector<int>{kReasonNotRegularFile});

    fs::remove_all(src);
    WriteFile(src + "/a:b", "x");
    test::SetTimes(src + "/a:b", kModified, kModified);
    for (const test::FuseMedium* stickMedium : {&medium, &fat}) {
      if (!stickMedium->Mounted()) continue;
      const std::string stick = stickMedium->Path() + "/j" + std::to_string(jobs);
      fs::create_directories(stick);
      SharedSink refused;
      CopySubTree(src, stick, conditions, refused, refused.stop);
      EXPECT_EQ(refused.longNames, std::vector<std::string>{"【S】" + src + "/a:b"}) << stickMedium->Path();
      EXPECT_EQ(refused.reasons, std::vector<int>{kReasonNameRefused}) << stickMedium->Path();
      EXPECT_TRUE(test::NoTemporaryFiles(stick));
    }
  }
  if (!medium.Mounted() || !fat.Mounted()) {
    GTEST_SKIP() << "no exFAT or FAT medium for the refused name: " << medium.Why() << fat.Why();
  }
}

// A complete copy takes its name on its worker while an earlier file is
// still in hand, so that on a slow destination the renames overlap: but only
// a name that no earlier file may meet there where the file system folds
// names (case, width, trailing dots and blanks; a letter beyond ASCII or a
// short-name tilde its own way). Any other waits for its turn, where the
// first in walk order keeps the name.
// The earlier file's copy is held until the later name shows (at most a few
// seconds). On a file system in user space the early name keeps the file's
// times too.
TEST_F(WorkersTest, ACopyTakesAFreeNameWhileAnEarlierOneIsInHand) {
  const struct {
    const char* one;
    const char* other;
    bool early;
  } cases[] = {
      {"f0", "g1", true},
      {"f0", "F0", false},
      {"f0", "f0.", false},
      {"f0", "f0 ", false},
      {"f0", "F0~1", false},
      {"f0", "\xc3\xa4", false},                                        // ä
      {"f0", "\xe5\xa0\xb1\xe5\x91\x8a", true},                         // 報告
      {"\xe5\xa0\xb1\xe5\x91\x8a", "\xe7\xb5\x90\xe6\x9e\x9c", true},   // 報告, 結果
      {"\xe8\xb3\x87\xe6\x96\x99\xef\xbd\xbb\xef\xbe\x9d", "\xe8\xb3\x87\xe6\x96\x99\xe3\x82\xb5\xe3\x83\xb3", false},  // 資料ｻﾝ, 資料サン
      {"\xef\xbc\xa1\xef\xbc\xa2", "ab", false},                        // ＡＢ, ab
      {"a\xe2\x80\x93" "b", "a-b", true},                               // en dash, hyphen-minus
  };
  test::FuseMedium medium(test::FuseMedium::Kind::kExfat, dir.path());
  std::vector<std::string> destinations = {dst};
  if (medium.Mounted()) destinations.push_back(medium.Path() + "/dst");
  for (const std::string& destination : destinations) {
    for (const auto& c : cases) {
      const bool onMedium = destination != destinations.front();
      SCOPED_TRACE(std::string(c.one) + " " + c.other + (onMedium ? ", exFAT" : ""));
      fs::remove_all(src);
      fs::create_directories(src);
      fs::remove_all(destination);
      fs::create_directories(destination);
      // Where the two names are one entry (the medium folds case), the first
      // in walk order keeps it, though the second's copy is complete first.
      WriteFile(destination + "/" + c.one, "probe");
      const bool meet = fs::exists(destination + "/" + c.other);
      fs::remove(destination + "/" + c.one);
      WriteFile(src + "/" + c.one, Content(0, 100 << 10));
      WriteFile(src + "/" + c.other, Content(1, 200 << 10));
      test::SetTimes(src + "/" + c.one, kModified, kModified);
      test::SetTimes(src + "/" + c.other, kModified + 7, kModified + 7);
      // Which of the two the walk meets first: its copy is held.
      std::vector<std::string> order;
      {
        platform::DirReader reader(platform::OpenDirPath(src));
        platform::DirReader::Entry entry{};
        while (reader.Next(entry)) {
          if (entry.name[0] != '.' || (entry.name[1] != 0 && entry.name[1] != '.')) order.emplace_back(entry.name);
        }
      }
      ASSERT_EQ(order.size(), 2u);
      const std::string first = order[0], second = order[1];
      const auto firstSize = static_cast<off_t>(fs::file_size(src + "/" + first));
      std::atomic<int> shown{-1};
      test::BeforeReadBack = [&](int fd) {
        struct stat st{};
        if (::fstat(fd, &st) != 0 || st.st_size != firstSize) return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(c.early ? 5 : 1);
        bool there = false;
        while (!there && std::chrono::steady_clock::now() < until) {
          there = fs::exists(destination + "/" + second);
          if (!there) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        shown = there ? 1 : 0;
      };
      conditions.jobs = 4;
      SharedSink shared;
      CopySubTree(src, destination, conditions, shared, shared.stop);
      test::BeforeReadBack = nullptr;
      EXPECT_EQ(shown.load(), c.early ? 1 : 0) << first << " held, " << second << " after it";
      ASSERT_EQ(shared.processed.size(), 2u);
      EXPECT_EQ(shared.processed[0], src + "/" + first);
      if (meet) {
        EXPECT_TRUE(ReadFile(destination + "/" + first) == ReadFile(src + "/" + first));
        EXPECT_EQ(shared.longNames, std::vector<std::string>{"【S】" + src + "/" + second});
        EXPECT_TRUE(test::NoTemporaryFiles(destination));
        continue;
      }
      EXPECT_TRUE(shared.longNames.empty()) << shared.longNames.front();
      for (const std::string& name : order) {
        EXPECT_TRUE(ReadFile(destination + "/" + name) == ReadFile(src + "/" + name)) << name;
        struct stat mine{}, theirs{};
        ASSERT_EQ(::stat((destination + "/" + name).c_str(), &mine), 0);
        ASSERT_EQ(::stat((src + "/" + name).c_str(), &theirs), 0);
        EXPECT_EQ(mine.st_mtim.tv_sec, theirs.st_mtim.tv_sec) << name;
      }
      EXPECT_TRUE(test::NoTemporaryFiles(destination));
    }
  }
  if (!medium.Mounted()) GTEST_SKIP() << "no exFAT medium for the early name's times: " << medium.Why();
}

// While the copies in hand write into one folder, the next copy to start is
// one for another folder, where one is queued: a file system that makes and
// renames entries one at a time per folder, a round trip each (sshfs and
// other file systems in user space), then has several folders' round trips
// in flight at once. The first copies into the folder the walk meets first
// are held until the other folder's file shows under its name (the first
// one held gives up after a few seconds, and none is held after it); more
// of the first folder's files are queued than there are jobs, so it shows
// only when its copy starts before theirs.
TEST_F(WorkersTest, ACopyForAnotherFolderStartsWhileOneFolderHasSeveralInHand) {
  for (unsigned jobs : {4u, 8u}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    fs::remove_all(src);
    fs::remove_all(dst);
    fs::create_directories(dst);
    fs::create_directories(src + "/x");
    fs::create_directories(src + "/y");
    std::vector<std::string> order;
    {
      platform::DirReader reader(platform::OpenDirPath(src));
      platform::DirReader::Entry entry{};
      while (reader.Next(entry)) {
        if (entry.name[0] != '.') order.emplace_back(entry.name);
      }
    }
    ASSERT_EQ(order.size(), 2u);
    const std::string many = order[0], other = order[1];
    std::vector<std::string> files;
    for (unsigned i = 0; i < 3 * jobs; ++i) {
      files.push_back(many + "/f" + std::to_string(i));
      WriteFile(src + "/" + files.back(), Content(static_cast<int>(i), 100 << 10));
    }
    files.push_back(other + "/g");
    WriteFile(src + "/" + files.back(), Content(99, 200 << 10));
    for (const std::string& file : files) test::SetTimes(src + "/" + file, kModified, kModified);
    const std::string shows = dst + "/" + other + "/g";
    std::atomic<int> shown{-1};
    std::atomic<bool> gaveUp{false};
    test::BeforeReadBack = [&](int fd) {
      struct stat st{};
      if (::fstat(fd, &st) != 0 || st.st_size != (100 << 10) || gaveUp) return;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      bool there = fs::exists(shows);
      while (!there && !gaveUp && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        there = fs::exists(shows);
      }
      if (!there) gaveUp = true;
      int none = -1;
      shown.compare_exchange_strong(none, there ? 1 : 0);
    };
    conditions.jobs = jobs;
    SharedSink shared;
    CopySubTree(src, dst, conditions, shared, shared.stop);
    test::BeforeReadBack = nullptr;
    EXPECT_EQ(shown.load(), 1) << "the copy into " << other << " waited for the queued ones into " << many;
    EXPECT_TRUE(shared.longNames.empty()) << shared.longNames.front();
    EXPECT_EQ(shared.processed.size(), files.size());
    for (const std::string& file : files) {
      EXPECT_TRUE(ReadFile(dst + "/" + file) == ReadFile(src + "/" + file)) << file;
    }
    EXPECT_TRUE(test::NoTemporaryFiles(dst));
  }
}

// Without a number asked for, more files are copied at once where each call
// is a round trip (a file system in user space here) than on a local disk.
TEST_F(WorkersTest, TheDefaultJobsFollowTheDestination) {
  const platform::DirHandle local = platform::OpenDirPath(dst);
  ASSERT_TRUE(local.Valid());
  EXPECT_FALSE(platform::IsRemoteOrUserSpace(local));
  EXPECT_EQ(DefaultCopyJobs(local), DefaultCopyJobs());
  test::FuseMedium medium(test::FuseMedium::Kind::kExfat, dir.path());
  if (!medium.Mounted()) GTEST_SKIP() << "no FUSE medium: " << medium.Why();
  const platform::DirHandle stick = platform::OpenDirPath(medium.Path());
  ASSERT_TRUE(stick.Valid());
  EXPECT_TRUE(platform::IsRemoteOrUserSpace(stick));
  EXPECT_GE(DefaultCopyJobs(stick), kRemoteCopyJobs);
  EXPECT_GE(DefaultCopyJobs(stick), DefaultCopyJobs());
}

// Reasons that say what happened: a copy that reads back different, a
// name the destination's file system refuses, a pipe in the source.
TEST(WalkReasonsTest, SayWhatHappened) {
  const struct {
    int error;
    const char* japanese;
    const char* english;
  } cases[] = {
      {kReasonCopyDiffers, "コピーできません: コピーを読み戻すと転送元と一致しません",
       "cannot copy: the copy, read back from the destination, differs from the source"},
      {kReasonNameRefused, "コピーできません: 転送先のファイルシステムがこの名前を受け付けません",
       "cannot copy: the destination's file system does not accept this name"},
      {kReasonNotRegularFile, "コピーできません: 通常のファイルではありません（パイプ・ソケット・デバイス）",
       "cannot copy: not a regular file (a pipe, socket or device)"},
      {ENOSPC, nullptr, "cannot copy: No space left on device"},
  };
  for (const auto& c : cases) {
    if (c.japanese) {
      EXPECT_EQ(app::ProblemReason("【S】/s/f", c.error, 0), c.japanese);
    }
    EXPECT_EQ(app::ProblemReason("【S】/s/f", c.error, 1), c.english);
  }
}

}  // namespace
}  // namespace tamberlo::engine
