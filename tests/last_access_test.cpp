#include <gtest/gtest.h>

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

  // No key: a write opens nothing and creates nothing.
  EXPECT_EQ(store.Write(0x80000003u).kind, WriteOutcome::kNotOpened);
  EXPECT_FALSE(std::filesystem::exists(dir / "machine"));

  std::filesystem::create_directories(store.KeyFolder());  // made available by an administrator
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
  EXPECT_EQ(FileStore(dir / "blocked").Write(1).kind, WriteOutcome::kNotOpened);
  // A value that cannot be replaced: an error naming it, the old value kept.
  std::filesystem::create_directories(store.ValuePath());
  WriteOutcome failed = store.Write(1);
  EXPECT_EQ(failed.kind, WriteOutcome::kError);
  EXPECT_NE(failed.error.find("NtfsDisableLastAccessUpdate"), std::string::npos);
}

}  // namespace
}  // namespace tamberlo::lastaccess
