// The file copy under faults: a copy that fails never leaves a damaged or
// partial file where a good one stood.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/xattr.h>

#include <cstring>

#include "engine/walker.h"
#include "platform/fs.h"
#include "cli_capture.h"
#include "test_util.h"

namespace tamberlo::platform {
namespace {

using test::ReadFile;
using test::WriteFile;
namespace fs = std::filesystem;

int Copy(const std::string& from, const std::string& to) {
  CopyCache cache;
  cache.isRoot = ::geteuid() == 0;
  DirHandle srcDir = OpenDirPath(fs::path(from).parent_path().string());
  DirHandle dstDir = OpenDirPath(fs::path(to).parent_path().string());
  return CopyFileAt(srcDir, fs::path(from).filename().c_str(), dstDir, fs::path(to).filename().c_str(),
                    cache);
}

// A small tmpfs of its own, where the disk really fills up.
class TinyFileSystem {
 public:
  explicit TinyFileSystem(const std::string& where) : path_(where) {
    fs::create_directories(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~TinyFileSystem() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

// Making a destination with its parents, and taking back what was made.
TEST(FolderPath, MakesWhatIsMissingAndTellsTheOutermost) {
  struct Case {
    const char* name;
    std::vector<std::string> before;  // folders, or files ending in ".f"
    std::string path;
    int error;
    std::string outermost;  // after a success
    PathKind kind;          // at the path afterwards
  };
  const std::vector<Case> cases{
      {"all there", {"a/b"}, "a/b", 0, "", PathKind::kFolder},
      {"one level", {"a"}, "a/b", 0, "a/b", PathKind::kFolder},
      {"three levels", {}, "a/b/c", 0, "a", PathKind::kFolder},
      {"trailing separator", {"a"}, "a/b/c/", 0, "a/b", PathKind::kFolder},
      // Something at the path is the caller's to judge (its checks say "not a folder").
      {"a file at the path", {"a/x.f"}, "a/x.f", 0, "", PathKind::kOther},
      {"a file in the way", {"a/x.f"}, "a/x.f/b", ENOTDIR, "", PathKind::kNothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    for (const std::string& p : c.before) {
      if (p.size() > 2 && p.substr(p.size() - 2) == ".f") {
        fs::create_directories(fs::path(dir / p).parent_path());
        WriteFile(dir / p, "x");
      } else {
        fs::create_directories(dir / p);
      }
    }
    std::string outermost = "stale";
    const int error = MakeFolderPath(dir / c.path, outermost);
    EXPECT_EQ(error, c.error) << std::strerror(error);
    const std::string want = c.outermost.empty() ? "" : dir / c.outermost;
    if (c.error == 0) {
      EXPECT_EQ(outermost, want);
    }
    PathKind kind = PathKind::kNothing;
    EXPECT_EQ(ProbePath(dir / c.path, true, kind), 0);
    EXPECT_EQ(kind, c.kind);
    // Taken back from the deepest up to the outermost made, the tree is as
    // it was.
    if (!want.empty()) {
      for (std::string p = dir / c.path; !p.empty() && p.size() >= want.size(); p = p.substr(0, p.rfind('/'))) {
        if (p.back() == '/') continue;
        EXPECT_EQ(RemoveEmptyFolder(p), 0) << p;
      }
      EXPECT_EQ(ProbePath(want, false, kind), 0);
      EXPECT_EQ(kind, PathKind::kNothing);
    }
  }
}

TEST(CopyFileAt, FullDiskKeepsTheOldFileAndLeavesNoPartialFile) {
  test::TempDir dir;
  TinyFileSystem tiny(dir / "tiny");
  if (!tiny.Mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  const std::string big(200 * 1024, 'x');
  WriteFile(dir / "big.bin", big);
  WriteFile(dir / "tiny/old.bin", "the good old content");

  EXPECT_EQ(Copy(dir / "big.bin", dir / "tiny/old.bin"), ENOSPC);
  EXPECT_EQ(ReadFile(dir / "tiny/old.bin"), "the good old content");
  EXPECT_EQ(Copy(dir / "big.bin", dir / "tiny/new.bin"), ENOSPC);
  EXPECT_EQ(test::ListTree(dir / "tiny"), (std::vector<std::string>{"old.bin"}));

  // Through the walker: one failure line per file, and the walk goes on.
  fs::create_directories(dir / "src");
  WriteFile(dir / "src/a-big.bin", big);
  WriteFile(dir / "src/small.txt", "fits");
  engine::FixedConditions conditions;
  conditions.dates.modified = {true, LocalDay(2000, 1, 1)};
  test::RecordingSink sink;
  engine::CopySubTree(dir / "src", dir / "tiny", conditions, sink, sink.stop);
  EXPECT_EQ(sink.longNames, (std::vector<std::string>{"【S】" + (dir / "src") + "/a-big.bin"}));
  EXPECT_EQ(ReadFile(dir / "tiny/small.txt"), "fits");
  EXPECT_EQ(test::ListTree(dir / "tiny"), (std::vector<std::string>{"old.bin", "small.txt"}));
}

TEST(CopyFileAt, ImmutableDestinationFolderFailsCleanly) {
  test::TempDir dir;
  WriteFile(dir / "a.txt", "new");
  WriteFile(dir / "dst/a.txt", "kept");
  if (std::system(("chattr +i '" + (dir / "dst") + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "chattr +i is not available here";
  }
  int replaced = Copy(dir / "a.txt", dir / "dst/a.txt");
  int created = Copy(dir / "a.txt", dir / "dst/b.txt");
  std::system(("chattr -i '" + (dir / "dst") + "'").c_str());
  EXPECT_NE(replaced, 0);
  EXPECT_NE(created, 0);
  EXPECT_EQ(ReadFile(dir / "dst/a.txt"), "kept");
  EXPECT_EQ(test::ListTree(dir / "dst"), (std::vector<std::string>{"a.txt"}));
}

TEST(CopyFileAt, KeepsHolesAttributesAndTimes) {
  test::TempDir dir;
  const std::string sparse = dir / "sparse.bin";
  {
    UniqueFd fd(::open(sparse.c_str(), O_WRONLY | O_CREAT, 0600));
    ASSERT_EQ(::pwrite(fd.Get(), "head", 4, 0), 4);
    ASSERT_EQ(::pwrite(fd.Get(), "tail", 4, 8 << 20), 4);
    ASSERT_EQ(::ftruncate(fd.Get(), 16 << 20), 0);
  }
  ::chmod(sparse.c_str(), 0751);
  bool haveXattr = ::setxattr(sparse.c_str(), "user.tamberlo", "yes", 3, 0) == 0;
  test::SetTimes(sparse, 1600000000, 1500000000, 987654321);

  ASSERT_EQ(Copy(sparse, dir / "copy.bin"), 0);
  struct stat s = test::Stat(sparse), d = test::Stat(dir / "copy.bin");
  EXPECT_EQ(d.st_size, s.st_size);
  EXPECT_LT(d.st_blocks * 512, 1 << 20);  // the holes stayed holes
  EXPECT_EQ(ReadFile(dir / "copy.bin"), ReadFile(sparse));
  EXPECT_EQ(d.st_mode & 07777, 0751u);
  EXPECT_EQ(d.st_mtim.tv_sec, 1500000000);
  EXPECT_EQ(d.st_mtim.tv_nsec, 987654321);
  EXPECT_EQ(d.st_atim.tv_sec, 1600000000);
  if (haveXattr) {
    char value[8] = {};
    EXPECT_EQ(::getxattr((dir / "copy.bin").c_str(), "user.tamberlo", value, sizeof value), 3);
    EXPECT_STREQ(value, "yes");
  }
}

TEST(CopyFileAt, ReadingTheSourceLeavesItsAccessTimeAlone) {
  test::TempDir dir;
  WriteFile(dir / "a.txt", "content");
  test::SetTimes(dir / "a.txt", 1000000000, 1000000000);  // far older than its change time
  ASSERT_EQ(Copy(dir / "a.txt", dir / "b.txt"), 0);
  EXPECT_EQ(test::Stat(dir / "a.txt").st_atim.tv_sec, 1000000000);
}

TEST(CopyFileAt, AStoppedCopyLeavesNoPartialFile) {
  test::TempDir dir;
  WriteFile(dir / "big.bin", std::string(3 << 20, 'b'));
  WriteFile(dir / "old.bin", "old");
  std::atomic<bool> stop{true};
  CopyCache cache;
  cache.cancel = &stop;
  DirHandle folder = OpenDirPath(dir.path());
  EXPECT_EQ(CopyFileAt(folder, "big.bin", folder, "new.bin", cache), ECANCELED);
  EXPECT_EQ(CopyFileAt(folder, "big.bin", folder, "old.bin", cache), ECANCELED);
  EXPECT_EQ(ReadFile(dir / "old.bin"), "old");
  EXPECT_EQ(test::ListTree(dir.path()), (std::vector<std::string>{"big.bin", "old.bin"}));
  stop = false;
  EXPECT_EQ(CopyFileAt(folder, "big.bin", folder, "new.bin", cache), 0);
  EXPECT_EQ(fs::file_size(dir / "new.bin"), 3u << 20);
}

TEST(CopyFileAt, RefusesWhatIsNotARegularFile) {
  test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_NE(Copy(dir / "fifo", dir / "copy"), 0);  // and does not hang on it
  EXPECT_FALSE(fs::exists(dir / "copy"));
}

// The modes of the file being written in |dst|: its temporary name, or an
// unnamed file (O_TMPFILE) this process holds open there.
struct WrittenModes {
  std::string dst;
  std::vector<mode_t> seen;
  static void Look(void* context) {
    auto* self = static_cast<WrittenModes*>(context);
    struct stat folder = test::Stat(self->dst), st{};
    for (const auto& e : fs::directory_iterator(self->dst)) {
      if (e.path().filename().string().rfind(".tmbrl~", 0) == 0 && ::lstat(e.path().c_str(), &st) == 0) {
        self->seen.push_back(st.st_mode);
      }
    }
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
      if (::stat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 0 && st.st_dev == folder.st_dev) {
        self->seen.push_back(st.st_mode);
      }
    }
  }
};

// A copy is never more readable than its source: while it is written it
// has no permission bits for group or others (its group is root's, or the
// folder's where new files take that, not yet the source's), and it takes
// the source's mode only after owner and group. As root a 0640 file of
// group shadow stays that.
TEST(CopyFileAt, NeverMoreReadableThanItsSource) {
  test::TempDir dir;
  const bool root = ::geteuid() == 0;
  const gid_t shadow = 42;
  WriteFile(dir / "src/shadow", std::string(1 << 20, 's'));
  ::chmod((dir / "src/shadow").c_str(), 0640);
  fs::create_directories(dir / "dst");
  if (root) {
    ASSERT_EQ(::chown((dir / "src/shadow").c_str(), 0, shadow), 0);
    ASSERT_EQ(::chown((dir / "dst").c_str(), 0, 65534), 0);
  }
  ::chmod((dir / "dst").c_str(), 02775);  // new files take the folder's group
  DirHandle srcDir = OpenDirPath(dir / "src"), dstDir = OpenDirPath(dir / "dst");
  for (bool onlyNew : {true, false}) {  // an unnamed new file, a temporary name
    WrittenModes watch{dir / "dst", {}};
    CopyCache cache;
    cache.isRoot = root;
    cache.betweenChunks = WrittenModes::Look;
    cache.betweenChunksContext = &watch;
    fs::remove(dir / "dst/shadow");
    ASSERT_EQ(CopyFileAt(srcDir, "shadow", dstDir, "shadow", cache, nullptr, onlyNew), 0);
    ASSERT_FALSE(watch.seen.empty()) << onlyNew;
    for (mode_t mode : watch.seen) EXPECT_EQ(mode & 077, 0u) << std::oct << mode << " onlyNew " << onlyNew;
    struct stat st = test::Stat(dir / "dst/shadow");
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
      EXPECT_EQ(st.st_uid, 0u);
      EXPECT_EQ(st.st_gid, shadow);
    }
  }
}

// A destination folder whose default ACL grants another user access gives
// that access to no copy: the copy has the source's mode, and no ACL the
// source does not have.
TEST(CopyFileAt, NoAccessFromTheDestinationsDefaultAcl) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
  test::TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  WriteFile(dir / "src/shadow", "secret");
  ::chmod((dir / "src/shadow").c_str(), 0640);
  fs::create_directories(dir / "dst");
  // Default ACL: owner rwx, user nobody rwx, group r-x, mask rwx, others none.
  struct Entry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  struct {
    std::uint32_t version = 2;
    Entry entries[5] = {{0x01, 7, ~0u}, {0x02, 7, 65534}, {0x04, 5, ~0u}, {0x10, 7, ~0u}, {0x20, 0, ~0u}};
  } acl;
  if (::setxattr((dir / "dst").c_str(), "system.posix_acl_default", &acl, sizeof acl, 0) != 0) {
    GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
  }
  DirHandle srcDir = OpenDirPath(dir / "src"), dstDir = OpenDirPath(dir / "dst");
  for (bool onlyNew : {true, false}) {
    fs::remove(dir / "dst/shadow");
    CopyCache cache;
    cache.isRoot = true;
    ASSERT_EQ(CopyFileAt(srcDir, "shadow", dstDir, "shadow", cache, nullptr, onlyNew), 0);
    EXPECT_EQ(test::Stat(dir / "dst/shadow").st_mode & 07777, 0640u);
    const std::string copy = dir / "dst/shadow";
    EXPECT_TRUE(test::AsAnotherUser([&] {
      if (::open(copy.c_str(), O_RDONLY) >= 0) ::_exit(1);
    })) << "nobody could read the copy, onlyNew " << onlyNew;
  }
  // The same through a walk, which asks each destination folder once
  // whether it hands out ACLs: in a folder it made and in one already there.
  fs::remove(dir / "dst/shadow");
  fs::create_directories(dir / "src/sub");
  fs::copy_file(dir / "src/shadow", dir / "src/sub/shadow");
  const std::string src = dir / "src", dst = dir / "dst";
  ASSERT_EQ(test::RunCli({"--modified-since", "2000-01-01", "--no-progress", src.c_str(), dst.c_str()}).status, 0);
  for (const std::string& copy : {dir / "dst/shadow", dir / "dst/sub/shadow"}) {
    EXPECT_EQ(test::Stat(copy).st_mode & 07777, 0640u) << copy;
    EXPECT_TRUE(test::AsAnotherUser([&] {
      if (::open(copy.c_str(), O_RDONLY) >= 0) ::_exit(1);
    })) << "nobody could read " << copy;
  }
}

}  // namespace
}  // namespace tamberlo::platform
