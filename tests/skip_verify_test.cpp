// Leaving files that are already there, and reading copies back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "engine/walker.h"
#include "platform/fs.h"
#include "test_media.h"
#include "test_util.h"
#include "tree_fixture.h"

namespace {
// What the read-back hook does to the next copies.
std::atomic<bool> flipByte{false};     // turns the first byte's lowest bit, keeping the times
std::atomic<bool> shiftTime{false};    // moves the last-write time one second on

// Turns the lowest bit of the first byte of the copy |fd| (open for writing,
// perhaps only for writing), whose attributes were |st|, keeping its times:
// the content differs, the times do not.
void FlipFirstByte(int fd, const struct stat& st) {
  if (st.st_size <= 0) return;
  unsigned char byte = 0;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const int reader = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
  const bool read = reader >= 0 && ::pread(reader, &byte, 1, 0) == 1;
  if (reader >= 0) ::close(reader);
  if (read) {
    byte ^= 1;
    (void)::pwrite(fd, &byte, 1, 0);
  }
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  (void)::futimens(fd, times);
}
}  // namespace

namespace tamberlo::test {
std::function<void(int)> BeforeReadBack;
}

// A device that hands back other bytes than it was given.
extern "C" void TamberloTestBeforeReadBack(int fd) {
  if (tamberlo::test::BeforeReadBack) tamberlo::test::BeforeReadBack(fd);
  struct stat st{};
  if (::fstat(fd, &st) != 0) return;
  if (flipByte.load()) FlipFirstByte(fd, st);
  if (shiftTime.load()) {
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += 1;
    (void)::futimens(fd, times);
  }
}

namespace tamberlo::engine {
namespace {

using test::ReadFile;
using test::WriteFile;
namespace fs = std::filesystem;

// Also records the files reported already there.
struct MarkingSink : test::RecordingSink {
  void AlreadyThere(std::string_view path) override { alreadyThere.emplace_back(path); }
  void LastProblemReason(int error) override { reasons.push_back(error); }
  std::vector<std::string> alreadyThere;
  std::vector<int> reasons;
};

class SkipVerifyTest : public test::TreeFixture {
 protected:
  SkipVerifyTest() : TreeFixture(platform::LocalDay(2024, 1, 1)) {}
  void TearDown() override {
    flipByte.store(false);
    shiftTime.store(false);
    TreeFixture::TearDown();
  }
  void Run() {
    marks = MarkingSink();
    engine::CopySubTree(src, dst, conditions, marks, marks.stop);
  }
  static constexpr std::int64_t kModified = 1706778000;  // 2024-02-01, selected
  MarkingSink marks;
};

// A file whose destination already holds its size and last-write time is
// left as it is (its old content shows it was not written) and reported;
// anything else is copied over it.
TEST_F(SkipVerifyTest, SkipSameLeavesOnlyWhatMatches) {
  struct Case {
    const char* what;
    bool skipSame;
    std::string existing;     // the destination's content; empty: no file there
    std::int64_t secondsOff;  // the destination's time against the source's
    long nsecOff;
    bool left;                // left as it was, reported already there
  };
  const std::string source = "source!";  // same size as "stale!!"
  const Case cases[] = {
      {"same size and time", true, "stale!!", 0, 0, true},
      {"same size and time, toggle off", false, "stale!!", 0, 0, false},
      {"other size", true, "stale", 0, 0, false},
      {"time one second off", true, "stale!!", 1, 0, false},
      {"time one nanosecond off", true, "stale!!", 0, 1, false},
      {"nothing there", true, "", 0, 0, false},
  };
  for (unsigned jobs : {1u, 2u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", jobs " + std::to_string(jobs));
      fs::remove_all(dst);
      fs::create_directories(dst + "/sub");
      WriteFile(src + "/sub/f.txt", source);
      test::SetTimes(src + "/sub/f.txt", kModified, kModified, 500000000);
      WriteFile(src + "/sub/other.txt", "other");
      test::SetTimes(src + "/sub/other.txt", kModified, kModified);
      if (!c.existing.empty()) {
        WriteFile(dst + "/sub/f.txt", c.existing);
        test::SetTimes(dst + "/sub/f.txt", kModified, kModified + c.secondsOff, 500000000 + c.nsecOff);
      }
      conditions.jobs = jobs;
      conditions.skipSame = c.skipSame;
      Run();
      EXPECT_TRUE(marks.longNames.empty()) << marks.longNames[0];
      EXPECT_EQ(marks.processed.size(), 2u);  // listed either way
      EXPECT_EQ(ReadFile(dst + "/sub/f.txt"), c.left ? c.existing : source);
      EXPECT_EQ(ReadFile(dst + "/sub/other.txt"), "other");
      const std::vector<std::string> want = c.left ? std::vector<std::string>{src + "/sub/f.txt"}
                                                   : std::vector<std::string>{};
      EXPECT_EQ(marks.alreadyThere, want);
      EXPECT_TRUE(test::NoTemporaryFiles(dst));
    }
  }
}

// On exFAT the destination keeps times to 10 ms: a second run finds every
// copy there, although its times lost their nanoseconds; a source changed
// by a second is copied again.
TEST_F(SkipVerifyTest, SkipSameOnExfatComparesAsItStoresTimes) {
  test::FuseMedium medium(test::FuseMedium::Kind::kExfat, dir.path());
  if (!medium.Mounted()) GTEST_SKIP() << "no exFAT medium: " << medium.Why();
  for (unsigned jobs : {1u, 2u}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    dst = medium.Path() + "/dst" + std::to_string(jobs);
    fs::create_directories(dst);
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
      WriteFile(src + "/" + name, std::string("content of ") + name);
      test::SetTimes(src + "/" + name, kModified, kModified, 123456789);
    }
    conditions.jobs = jobs;
    conditions.skipSame = true;
    Run();
    ASSERT_TRUE(marks.longNames.empty()) << marks.longNames[0];
    EXPECT_TRUE(marks.alreadyThere.empty());
    EXPECT_NE(test::Stat(dst + "/a.txt").st_mtim.tv_nsec, 123456789);  // the medium did round it

    test::SetTimes(src + "/b.txt", kModified, kModified + 1, 123456789);
    Run();
    ASSERT_TRUE(marks.longNames.empty()) << marks.longNames[0];
    EXPECT_EQ(std::set<std::string>(marks.alreadyThere.begin(), marks.alreadyThere.end()),
              (std::set<std::string>{src + "/a.txt", src + "/c.txt"}));
    EXPECT_EQ(test::Stat(dst + "/b.txt").st_mtim.tv_sec, kModified + 1);
    test::SetTimes(src + "/b.txt", kModified, kModified, 123456789);
  }
}

// A copy that the device hands back different is a failure: it never takes
// its name, and the file that stood there stays. Without the read-back the
// same spoilt copy passes unnoticed.
TEST_F(SkipVerifyTest, VerifyCatchesASpoiltCopy) {
  struct Case {
    const char* what;
    bool verify, flip, shift;
    bool fails;
  };
  const Case cases[] = {
      {"sound copy", true, false, false, false},
      {"flipped byte", true, true, false, true},
      {"time moved", true, false, true, true},
      {"flipped byte, no read-back", false, true, false, false},
  };
  const std::string big(3 << 20, 'b');  // several chunks of the read-back
  for (unsigned jobs : {1u, 2u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", jobs " + std::to_string(jobs));
      fs::remove_all(dst);
      fs::create_directories(dst);
      WriteFile(dst + "/big.bin", "old");
      WriteFile(src + "/big.bin", big);
      WriteFile(src + "/small.txt", "small");
      for (const char* name : {"big.bin", "small.txt"}) test::SetTimes(src + "/" + name, kModified, kModified);
      conditions.jobs = jobs;
      conditions.verify = c.verify;
      flipByte.store(c.flip);
      shiftTime.store(c.shift);
      Run();
      flipByte.store(false);
      shiftTime.store(false);
      std::set<std::string> lines(marks.longNames.begin(), marks.longNames.end());
      if (c.fails) {
        EXPECT_EQ(lines, (std::set<std::string>{"【S】" + src + "/big.bin", "【S】" + src + "/small.txt"}));
        EXPECT_EQ(ReadFile(dst + "/big.bin"), "old");
        EXPECT_FALSE(fs::exists(dst + "/small.txt"));
      } else {
        EXPECT_TRUE(lines.empty()) << *lines.begin();
        EXPECT_EQ(ReadFile(dst + "/big.bin") == big, !c.flip);
      }
      EXPECT_TRUE(test::NoTemporaryFiles(dst));
    }
  }
}

// A copy put off for its group's read-back says so until it is read back,
// and is never named unverified: naming it reads it back first, and one the
// device spoilt is refused and removed. (Code that names copies early asks
// ReadBackDue.)
TEST_F(SkipVerifyTest, ACopyWaitingForItsReadBackIsNotNamedUnverified) {
  struct Case {
    const char* what;
    bool unnamed, readBackLater, spoilt;
  };
  const Case cases[] = {
      {"named temporary file, sound", false, true, false}, {"named temporary file, spoilt", false, true, true},
      {"unnamed file, sound", true, true, false},          {"unnamed file, spoilt", true, true, true},
      {"read back at once, sound", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dst);
    fs::create_directories(dst);
    const std::string content(3000, 'q');
    WriteFile(src + "/a.bin", content);
    platform::CopyCache cache;
    const platform::DirHandle srcDir = platform::OpenDirPath(src);
    const platform::DirHandle dstDir = platform::OpenDirPath(dst);
    platform::StageTarget target;
    target.dir = dstDir;
    target.unnamed = c.unnamed;
    target.verify = true;
    target.readBackLater = c.readBackLater;
    platform::StagedCopy staged;
    flipByte.store(c.spoilt);
    ASSERT_EQ(platform::StageCopy(srcDir, "a.bin", target, nullptr, cache, staged), 0);
    flipByte.store(false);
    EXPECT_EQ(staged.ReadBackDue(), c.readBackLater);
    EXPECT_EQ(platform::TakeName(staged, "a.bin", false, cache), c.spoilt ? EILSEQ : 0);
    EXPECT_FALSE(staged.ReadBackDue());
    if (c.spoilt) {
      EXPECT_FALSE(fs::exists(dst + "/a.bin")) << "a spoilt copy took its name";
    } else {
      EXPECT_EQ(ReadFile(dst + "/a.bin"), content);
    }
    EXPECT_TRUE(test::NoTemporaryFiles(dst));
  }
}

// Copies are read back in groups, after the group has gone to the device,
// and no copy takes its name before its own read-back: a copy the device
// spoils (one in the middle of a group, in a folder that was there or one
// the run makes, in a later group) never shows under its name, not even for
// a moment, and gets its failure line; every other file of the group takes
// its name, whole. Whatever the number of jobs.
TEST_F(SkipVerifyTest, NoCopyTakesItsNameBeforeItsReadBack) {
  struct Case {
    const char* what;
    int top, inSub;          // files f0.. in the top folder and in |sub|
    std::string sub;         // a folder below the top, ending with "/"
    bool subThere;           // |sub| is in the destination before the run
    std::string spoilt;      // the copy the device spoils
    std::size_t spoiltBytes = 0;  // its size, when large (read back on its own)
  };
  // The third group, with two before it being read back or named.
  const int groupFiles = static_cast<int>(ReadBackGroupFiles(platform::OpenFileLimit(), 1));
  const Case cases[] = {
      {"third of a group", 6, 0, "sub/", false, "f2"},
      {"third in a folder that was there, behind a folder", 2, 6, "sub/", true, "sub/f2"},
      {"third in a folder the run makes, two deep", 2, 6, "sub/in/", false, "sub/in/f2"},
      {"in a later group", 2 * groupFiles + 44, 0, "sub/", false, "f" + std::to_string(2 * groupFiles + 34)},
      {"a large copy among small ones", 6, 0, "sub/", false, "f2", 5 << 20},
  };
  for (unsigned jobs : {1u, 2u, 4u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", jobs " + std::to_string(jobs));
      fs::remove_all(src);
      fs::remove_all(dst);
      fs::create_directories(src + "/" + c.sub);
      fs::create_directories(dst);
      if (c.subThere) fs::create_directories(dst + "/" + c.sub);
      // Every file has a size of its own: the hook knows the spoilt one by it.
      std::map<std::string, std::string> files;
      std::size_t spoiltSize = 0;
      int n = 0;
      for (const auto& [folder, count] : {std::pair{std::string(), c.top}, std::pair{c.sub, c.inSub}}) {
        for (int i = 0; i < count; ++i) {
          const std::string name = folder + "f" + std::to_string(i);
          const std::size_t bytes = name == c.spoilt && c.spoiltBytes ? c.spoiltBytes : 1000 + n;
          ++n;
          files[name] = std::string(bytes, static_cast<char>('a' + i % 26));
          WriteFile(src + "/" + name, files[name]);
          test::SetTimes(src + "/" + name, kModified, kModified);
          if (name == c.spoilt) spoiltSize = files[name].size();
        }
      }
      // Every name that shows in the destination's folders during the run.
      const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      ASSERT_GE(watch, 0);
      std::mutex watchMutex;
      std::map<int, std::string> watched;  // watch descriptor: folder
      const auto watchFolder = [&](const std::string& folder) {
        const int wd = ::inotify_add_watch(watch, (dst + "/" + folder).c_str(), IN_CREATE | IN_MOVED_TO);
        std::lock_guard lock(watchMutex);
        if (wd >= 0) watched[wd] = folder;
      };
      watchFolder("");
      if (c.subThere) watchFolder(c.sub);
      test::BeforeReadBack = [&](int fd) {
        // A folder the run makes is watched from its first copy on, before
        // any copy in it can have a name.
        if (c.inSub > 0 && !c.subThere) watchFolder(c.sub);
        struct stat st{};
        if (::fstat(fd, &st) == 0 && static_cast<std::size_t>(st.st_size) == spoiltSize) FlipFirstByte(fd, st);
      };
      conditions.jobs = jobs;
      conditions.verify = true;
      Run();
      test::BeforeReadBack = nullptr;
      std::set<std::string> shown;
      alignas(struct inotify_event) char buffer[64 << 10];
      for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + got;) {
          const auto* event = reinterpret_cast<const struct inotify_event*>(at);
          if (event->len > 0) shown.insert(watched[event->wd] + event->name);
          at += sizeof(struct inotify_event) + event->len;
        }
      }
      ::close(watch);
      EXPECT_EQ(shown.count(c.spoilt), 0u) << "the spoilt copy took its name";
      EXPECT_EQ(marks.longNames, std::vector<std::string>{"【S】" + src + "/" + c.spoilt});
      EXPECT_EQ(marks.reasons, std::vector<int>{kReasonCopyDiffers});
      EXPECT_EQ(marks.processed.size(), files.size());
      for (const auto& [name, content] : files) {
        if (name == c.spoilt) {
          EXPECT_FALSE(fs::exists(dst + "/" + name));
        } else {
          EXPECT_TRUE(fs::exists(dst + "/" + name) && ReadFile(dst + "/" + name) == content) << name;
        }
      }
      EXPECT_TRUE(test::NoTemporaryFiles(dst));
      EXPECT_TRUE(test::NoTemporaryFiles(dst + "/" + c.sub));
    }
  }
}

// Copies waiting for their read-back hold descriptors; a process allowed
// few (a user's low limit, one the system will not raise) still copies and
// reads back every file, in groups that fit, rather than failing copies
// for want of a descriptor. Each run is a child of its own with the limit
// lowered for good.
TEST_F(SkipVerifyTest, ReadBackFitsALowOpenFileLimit) {
  std::map<std::string, std::string> files;
  for (int folder = 0; folder < 3; ++folder) {
    fs::create_directories(src + "/d" + std::to_string(folder));
    for (int i = 0; i < 200; ++i) {
      const std::string name = "d" + std::to_string(folder) + "/f" + std::to_string(i);
      files[name] = std::string(500 + i, static_cast<char>('a' + i % 26));
      WriteFile(src + "/" + name, files[name]);
      test::SetTimes(src + "/" + name, kModified, kModified);
    }
  }
  struct Case {
    rlim_t limit;
    unsigned jobs;
  };
  for (const Case& c : {Case{128, 1}, Case{256, 4}, Case{600, 2}}) {
    SCOPED_TRACE("limit " + std::to_string(c.limit) + ", jobs " + std::to_string(c.jobs));
    fs::remove_all(dst);
    fs::create_directories(dst);
    conditions.jobs = c.jobs;
    conditions.verify = true;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const struct rlimit lim { c.limit, c.limit };
      if (::setrlimit(RLIMIT_NOFILE, &lim) != 0) ::_exit(3);
      engine::CopySubTree(src, dst, conditions, marks, marks.stop);
      ::_exit(marks.longNames.empty() && marks.processed.size() == files.size() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "problems, or files not listed";
    for (const auto& [name, content] : files) {
      EXPECT_TRUE(fs::exists(dst + "/" + name) && ReadFile(dst + "/" + name) == content) << name;
    }
    EXPECT_TRUE(test::NoTemporaryFiles(dst));
  }
}

// Several groups are read back at once, yet what they finish comes in walk
// order: the failure lines of spoilt copies in different groups, and each
// folder's times, set once every copy in it has its name (a later group
// finished first would name copies into a folder whose times were set).
TEST_F(SkipVerifyTest, GroupsFinishInWalkOrder) {
  const int groupFiles = static_cast<int>(ReadBackGroupFiles(platform::OpenFileLimit(), 1));
  const int folders = 7, perFolder = groupFiles / 2 + 3;  // four groups and more, folders across them
  std::set<std::size_t> spoiltSizes;
  std::set<std::string> spoilt;
  int n = 0;
  for (int folder = 0; folder < folders; ++folder) {
    const std::string dir = "d" + std::to_string(folder);
    fs::create_directories(src + "/" + dir);
    for (int i = 0; i < perFolder; ++i, ++n) {
      const std::string name = dir + "/f" + std::to_string(i);
      const std::size_t bytes = 700 + static_cast<std::size_t>(n);  // a size of its own
      WriteFile(src + "/" + name, std::string(bytes, static_cast<char>('a' + i % 26)));
      test::SetTimes(src + "/" + name, kModified, kModified);
      if (i == perFolder / 2) {
        spoilt.insert(src + "/" + name);
        spoiltSizes.insert(bytes);
      }
    }
    test::SetTimes(src + "/" + dir, kModified - 86400 * (folder + 1), kModified - 3600 * (folder + 1));
  }
  test::BeforeReadBack = [&](int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && spoiltSizes.count(static_cast<std::size_t>(st.st_size))) FlipFirstByte(fd, st);
  };
  for (unsigned jobs : {1u, 4u}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    fs::remove_all(dst);
    fs::create_directories(dst);
    conditions.jobs = jobs;
    conditions.verify = true;
    Run();
    ASSERT_EQ(marks.processed.size(), static_cast<std::size_t>(n));
    std::vector<std::string> expected;  // the spoilt ones, in the order they were listed
    for (const std::string& path : marks.processed) {
      if (spoilt.count(path)) expected.push_back("【S】" + path);
    }
    EXPECT_EQ(marks.longNames, expected);
    for (int folder = 0; folder < folders; ++folder) {
      const std::string dir = "/d" + std::to_string(folder);
      EXPECT_EQ(test::Attributes(dst + dir).lastWrite.sec, test::Attributes(src + dir).lastWrite.sec) << dir;
    }
  }
  test::BeforeReadBack = nullptr;
}

// A large copy is read back on its own, past the cache where the file
// system allows it, in large requests: a byte the device spoilt anywhere is
// found, in its first or last block, at a chunk's edge or in a last block
// that is only partly filled, and a sound copy of any such size is named.
TEST_F(SkipVerifyTest, LargeCopiesAreReadBackWhole) {
  struct Case {
    std::size_t size;
    long spoilAt;  // the byte turned (from the end when negative), or none (0 and not |spoil|)
    bool spoil;
  };
  constexpr std::size_t kMiB = 1 << 20;
  const Case cases[] = {
      {4 * kMiB, 0, false},          {4 * kMiB + 1, 0, false},         {9 * kMiB + 4095, 0, false},
      {4 * kMiB + 1, -1, true},      {9 * kMiB + 4095, -1, true},      {9 * kMiB + 4095, 4 * kMiB, true},
      {8 * kMiB, 4 * kMiB - 1, true}, {5 * kMiB + 100, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes" + (c.spoil ? ", byte " + std::to_string(c.spoilAt) + " spoilt" : ""));
    fs::remove_all(src);
    fs::remove_all(dst);
    fs::create_directories(src);
    fs::create_directories(dst);
    std::string content(c.size, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
    WriteFile(src + "/big.bin", content);
    test::SetTimes(src + "/big.bin", kModified, kModified);
    const off_t at = c.spoilAt < 0 ? static_cast<off_t>(c.size) + c.spoilAt : c.spoilAt;
    test::BeforeReadBack = [&](int fd) {
      if (!c.spoil) return;
      struct stat st{};
      if (::fstat(fd, &st) != 0) return;
      const unsigned char byte = static_cast<unsigned char>(content[static_cast<std::size_t>(at)] ^ 0x10);
      (void)::pwrite(fd, &byte, 1, at);
      struct timespec times[2] = {st.st_atim, st.st_mtim};
      (void)::futimens(fd, times);
    };
    conditions.verify = true;
    Run();
    test::BeforeReadBack = nullptr;
    if (c.spoil) {
      EXPECT_EQ(marks.longNames, std::vector<std::string>{"【S】" + src + "/big.bin"});
      EXPECT_FALSE(fs::exists(dst + "/big.bin"));
    } else {
      EXPECT_TRUE(marks.longNames.empty()) << marks.longNames.front();
      EXPECT_TRUE(ReadFile(dst + "/big.bin") == content);
    }
    EXPECT_TRUE(test::NoTemporaryFiles(dst));
  }
}

}  // namespace
}  // namespace tamberlo::engine
