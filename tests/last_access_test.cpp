#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iterator>

#include "lastaccess/file_store.h"
#include "lastaccess/last_access_setting.h"
#include "test_util.h"

namespace tamberlo::lastaccess {
namespace {

TEST(LastAccessSetting, Classes) {
  for (std::uint32_t v : {0u, 0x80000000u, 0x80000002u}) EXPECT_TRUE(IsBlockedClass(v)) << std::hex << v;
  for (std::uint32_t v : {1u, 0x80000001u, 0x80000003u, 0xFFFFFFFFu, 2u}) EXPECT_FALSE(IsBlockedClass(v)) << v;
}

class RecordingStore : public ILastAccessStore {
 public:
  ReadOutcome Read() override { return {}; }
  WriteOutcome Write(std::uint32_t value) override {
    written.push_back(value);
    return outcome;
  }
  bool Writable() const override { return outcome.kind != WriteOutcome::kNotOpened; }
  WriteOutcome outcome{WriteOutcome::kWritten, {}};
  std::vector<std::uint32_t> written;
};

TEST(LastAccessSetting, WriteTable) {
  struct Case {
    std::uint32_t in;
    WriteOutcome::Kind kind;
    std::uint32_t written, after;
    bool throws;
  } cases[] = {
      {0, WriteOutcome::kWritten, 0x80000000u, 0x80000000u, false},  // 0 is never written
      {0x80000001u, WriteOutcome::kWritten, 0x80000001u, 0x80000001u, false},
      {0, WriteOutcome::kNotOpened, 0x80000000u, 0x80000000u, false},  // nothing written, nothing said
      {5, WriteOutcome::kError, 5, 5, true},
  };
  for (const auto& c : cases) {
    RecordingStore store;
    store.outcome.kind = c.kind;
    store.outcome.error = "NtfsDisableLastAccessUpdate: disk on fire";
    std::uint32_t value = c.in;
    if (c.throws) {
      try {
        WriteLastAccessSetting(store, value);
        ADD_FAILURE() << "no error";
      } catch (const SettingError& e) {
        EXPECT_NE(std::string(e.what()).find("NtfsDisableLastAccessUpdate"), std::string::npos);
      }
    } else {
      WriteLastAccessSetting(store, value);
    }
    ASSERT_EQ(store.written.size(), 1u);
    EXPECT_EQ(store.written[0], c.written);
    EXPECT_EQ(value, c.after);
  }
}

TEST(FileStore, Outcomes) {
  test::TempDir dir;
  FileStore store(dir / "machine");
  EXPECT_EQ(store.Read().kind, ReadOutcome::kNotAvailable);  // no key: nothing to read, nothing created
  EXPECT_FALSE(std::filesystem::exists(dir / "machine"));

  // No key: a write opens nothing and creates nothing; the probe says so.
  EXPECT_FALSE(store.Writable());
  EXPECT_EQ(store.Write(0x80000003u).kind, WriteOutcome::kNotOpened);
  EXPECT_FALSE(std::filesystem::exists(dir / "machine"));

  std::filesystem::create_directories(store.KeyFolder());  // made available by an administrator
  EXPECT_TRUE(store.Writable());
  EXPECT_FALSE(std::filesystem::exists(store.ValuePath()));  // the probe wrote nothing
  ASSERT_EQ(store.Write(0x80000003u).kind, WriteOutcome::kWritten);
  EXPECT_EQ(test::ReadFile(store.ValuePath()), "80000003\n");
  ReadOutcome read = store.Read();
  EXPECT_EQ(read.kind, ReadOutcome::kValue);
  EXPECT_EQ(read.value, 0x80000003u);

  test::WriteFile(store.ValuePath(), "junk");
  read = store.Read();
  EXPECT_EQ(read.kind, ReadOutcome::kError);
  EXPECT_NE(read.error.find("NtfsDisableLastAccessUpdate"), std::string::npos);
  std::filesystem::remove(store.ValuePath());
  EXPECT_EQ(store.Read().kind, ReadOutcome::kError);  // key without value

  // A key that cannot be opened (its place is a file): nothing written.
  test::WriteFile(dir / "blocked", "x");
  EXPECT_FALSE(FileStore(dir / "blocked").Writable());
  EXPECT_EQ(FileStore(dir / "blocked").Write(1).kind, WriteOutcome::kNotOpened);
  // A value that cannot be replaced: an error naming it, the old value kept.
  std::filesystem::create_directories(store.ValuePath());
  WriteOutcome failed = store.Write(1);
  EXPECT_EQ(failed.kind, WriteOutcome::kError);
  EXPECT_NE(failed.error.find("NtfsDisableLastAccessUpdate"), std::string::npos);
}

// A store that others could have written is not used: reads say "not
// available", writes open nothing, and the reason is reported once.
TEST(FileStore, OneOthersCouldWriteIsNotAvailable) {
  test::TempDir dir;
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* name;
    std::string path;  // relative to the store's root ("" the root itself)
    mode_t mode;       // 0: leave the mode
    uid_t owner;       // -1: leave the owner
    const char* why;
  };
  const std::string key = "SYSTEM/CurrentControlSet/Control/FileSystem";
  std::vector<Case> cases = {
      {"key folder writable by all", key, 0777, static_cast<uid_t>(-1), "mode 0777"},
      {"key folder writable by its group", key, 0775, static_cast<uid_t>(-1), "mode 0775"},
      {"a folder above the key writable by all", "SYSTEM", 01777, static_cast<uid_t>(-1), "mode 1777"},
      {"the root folder writable by all", "", 0777, static_cast<uid_t>(-1), "mode 0777"},
      {"value writable by all", key + "/NtfsDisableLastAccessUpdate", 0666, static_cast<uid_t>(-1), "mode 0666"},
  };
  if (root) {
    cases.push_back({"key folder of another user", key, 0, 65534, "belongs to user 65534, not to root"});
    cases.push_back({"value of another user", key + "/NtfsDisableLastAccessUpdate", 0, 65534, "belongs to user 65534"});
  }
  for (const Case& c : cases) {
    const std::string storeRoot = dir / c.name;
    std::vector<std::string> reports;
    FileStore store(storeRoot, [&](const std::string& why) { reports.push_back(why); });
    std::filesystem::create_directories(store.KeyFolder());
    std::string folder = storeRoot;  // modes as an administrator's umask makes them
    for (const char* part : {"", "/SYSTEM", "/CurrentControlSet", "/Control", "/FileSystem"}) {
      ::chmod((folder += part).c_str(), 0755);
    }
    test::WriteFile(store.ValuePath(), "80000001\n");
    ::chmod(store.ValuePath().c_str(), 0644);
    ASSERT_EQ(store.Read().kind, ReadOutcome::kValue) << c.name;  // trusted as made

    const std::string target = c.path.empty() ? storeRoot : storeRoot + "/" + c.path;
    if (c.mode) {
      ASSERT_EQ(::chmod(target.c_str(), c.mode), 0) << c.name;
    }
    if (c.owner != static_cast<uid_t>(-1)) {
      ASSERT_EQ(::chown(target.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
    }
    EXPECT_EQ(store.Read().kind, ReadOutcome::kNotAvailable) << c.name;
    EXPECT_FALSE(store.Writable()) << c.name;
    EXPECT_EQ(store.Write(0x80000000u).kind, WriteOutcome::kNotOpened) << c.name;
    EXPECT_EQ(test::ReadFile(store.ValuePath()), "80000001\n") << c.name;
    ASSERT_EQ(reports.size(), 1u) << c.name;  // once, however often it is asked
    EXPECT_NE(reports[0].find(c.why), std::string::npos) << c.name << ": " << reports[0];
    EXPECT_NE(reports[0].find(target), std::string::npos) << c.name << ": " << reports[0];
  }

  // A link in the value's place is not followed.
  std::vector<std::string> reports;
  FileStore store(dir / "linked", [&](const std::string& why) { reports.push_back(why); });
  std::filesystem::create_directories(store.KeyFolder());
  test::WriteFile(dir / "elsewhere", "80000001\n");
  std::filesystem::create_symlink(dir / "elsewhere", store.ValuePath());
  EXPECT_EQ(store.Read().kind, ReadOutcome::kNotAvailable);
  EXPECT_FALSE(store.Writable());
  EXPECT_EQ(store.Write(0x80000000u).kind, WriteOutcome::kNotOpened);
  EXPECT_EQ(test::ReadFile(dir / "elsewhere"), "80000001\n");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("is a link"), std::string::npos) << reports[0];
}

// Whether the store may be written is asked without writing anything, and
// is answered as a write would open the store. Each case runs in a child:
// as another user than root (the record belongs to root: that user reads it
// but may not write it, unless the record's folder was given to them), or
// as root over a read-only mount of the record (a private mount namespace).
TEST(FileStore, WritableAnswersAsAWriteWouldOpen) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to ask as another user and to mount";
  test::TempDir dir;
  ::chmod(dir.path().c_str(), 0755);  // the other user reaches the records
  constexpr uid_t kNobody = 65534;
  struct Case {
    const char* name;
    bool made;       // the record is there (with the value 80000001)
    uid_t keyOwner;  // of the key folder
    bool asNobody;   // asked by another user than root
    bool readOnly;   // the record's folders on a read-only mount
    bool writable;
  } cases[] = {
      {"no record", false, 0, false, false, false},
      {"no record, another user", false, 0, true, false, false},
      {"root's record, asked by root", true, 0, false, false, true},
      {"root's record, asked by another user", true, 0, true, false, false},
      {"a record given to that user", true, kNobody, true, false, true},
      {"root's record on a read-only mount", true, 0, false, true, false},
  };
  // What the child found, as bits of its exit status.
  enum : int { kWritable = 1, kWriteOpened = 2, kProbeWrote = 4, kRead = 8, kNoMount = 77, kNoUser = 78 };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string root = dir / c.name;
    FileStore store(root, [](const std::string&) {});
    if (c.made) {
      std::filesystem::create_directories(store.KeyFolder());
      std::string folder = root;
      for (const char* part : {"", "/SYSTEM", "/CurrentControlSet", "/Control", "/FileSystem"}) {
        ::chmod((folder += part).c_str(), 0755);
      }
      test::WriteFile(store.ValuePath(), "80000001\n");
      ::chmod(store.ValuePath().c_str(), 0644);
      ASSERT_EQ(::chown(store.KeyFolder().c_str(), c.keyOwner, static_cast<gid_t>(-1)), 0);
    }
    const pid_t child = ::fork();
    if (child == 0) {
      if (c.readOnly &&
          (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
           ::mount(root.c_str(), root.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
           ::mount(nullptr, root.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)) {
        ::_exit(kNoMount);
      }
      if (c.asNobody && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(kNoUser);
      int found = 0;
      const bool writable = store.Writable();
      if (writable) found |= kWritable;
      if (std::filesystem::exists(root) != c.made ||
          (c.made && (test::ReadFile(store.ValuePath()) != "80000001\n" ||
                      std::distance(std::filesystem::directory_iterator(store.KeyFolder()),
                                    std::filesystem::directory_iterator()) != 1))) {
        found |= kProbeWrote;
      }
      if (store.Read().kind == ReadOutcome::kValue) found |= kRead;
      if (store.Write(0x80000003u).kind != WriteOutcome::kNotOpened) found |= kWriteOpened;
      ::_exit(found);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const int found = WEXITSTATUS(status);
    if (found == kNoMount) {
      std::fprintf(stderr, "skipped: read-only bind mounts in a private namespace are not permitted here\n");
      continue;
    }
    ASSERT_NE(found, kNoUser) << "could not become another user";
    EXPECT_EQ((found & kWritable) != 0, c.writable);
    EXPECT_EQ((found & kWriteOpened) != 0, c.writable) << "the write did not answer as the probe";
    EXPECT_EQ(found & kProbeWrote, 0) << "the probe changed the record";
    EXPECT_EQ((found & kRead) != 0, c.made) << "the record is read alike by every user";
    if (c.made) {
      EXPECT_EQ(test::ReadFile(store.ValuePath()), c.writable ? "80000003\n" : "80000001\n");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "no record"));  // neither the probe nor the write made it
}

}  // namespace
}  // namespace tamberlo::lastaccess
