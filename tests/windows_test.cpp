// What holds only on Windows: creation times kept on folders, paths far
// beyond MAX_PATH, and the last-access setting in the registry.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>
#include <string>

#include "cli/run.h"
#include "cli_capture.h"
#include "lastaccess/registry_store.h"
#include "platform/paths.h"
#include "platform/settings_folders.h"
#include "platform/whole_file.h"
#include "platform/win32/wide.h"
#include "tree_fixture.h"

namespace tamberlo {
namespace {

using platform::win32::Handle;
using platform::win32::LongPath;

// Removes a tree of any depth through "\\?\" paths (std::filesystem stops
// at MAX_PATH).
void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW data{};
  HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring child = path + L"\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(child);
      else ::DeleteFileW(child.c_str());
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
  }
  ::RemoveDirectoryW(path.c_str());
}

FILETIME FileTimeOf(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  SYSTEMTIME fields{};
  fields.wYear = static_cast<WORD>(year);
  fields.wMonth = static_cast<WORD>(month);
  fields.wDay = static_cast<WORD>(day);
  fields.wHour = static_cast<WORD>(hour);
  fields.wMinute = static_cast<WORD>(minute);
  fields.wSecond = static_cast<WORD>(second);
  fields.wMilliseconds = static_cast<WORD>(millisecond);
  FILETIME out{};
  ::SystemTimeToFileTime(&fields, &out);
  return out;
}

struct FolderFileTimes {
  FILETIME creation{}, lastAccess{}, lastWrite{};
};

FolderFileTimes ReadTimes(const std::string& path) {
  FolderFileTimes out;
  Handle h = platform::win32::OpenPath(LongPath(path), FILE_READ_ATTRIBUTES);
  EXPECT_TRUE(h.Valid()) << path;
  ::GetFileTime(h.Get(), &out.creation, &out.lastAccess, &out.lastWrite);
  return out;
}

std::uint64_t Ticks(const FILETIME& t) { return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

class WindowsTree : public test::TreeFixture {
 protected:
  WindowsTree() : TreeFixture(platform::LocalDay(2024, 1, 1)) {}
};

// Each folder's creation, last-write and last-access times arrive to the
// millisecond, the creation time too (Linux cannot set one; Windows can).
TEST_F(WindowsTree, FolderTimesKeepTheCreationTime) {
  struct Case {
    const char* folder;
    FILETIME creation, lastWrite;
  } cases[] = {
      {"年度", FileTimeOf(2019, 4, 1, 9, 30, 15, 250), FileTimeOf(2024, 3, 2, 10, 0, 0, 125)},
      {"年度\\見積もり", FileTimeOf(2001, 12, 31, 23, 59, 59, 999), FileTimeOf(2024, 6, 30, 8, 5, 4, 3)},
      {"plain", FileTimeOf(1999, 1, 1, 0, 0, 0, 1), FileTimeOf(2024, 12, 24, 18, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    const std::string folder = src + "\\" + c.folder;
    ASSERT_TRUE(::CreateDirectoryW(LongPath(folder).c_str(), nullptr)) << c.folder;
    test::WriteFile(folder + "\\new.txt", "data");
  }
  for (const Case& c : cases) {
    Handle h = platform::win32::OpenPath(LongPath(src + "\\" + c.folder), FILE_WRITE_ATTRIBUTES);
    ASSERT_TRUE(h.Valid());
    ASSERT_TRUE(::SetFileTime(h.Get(), &c.creation, &c.lastWrite, &c.lastWrite));
  }
  Walk();
  for (const Case& c : cases) {
    const FolderFileTimes copy = ReadTimes(dst + "\\" + c.folder);
    // What the system keeps of the source's creation time: wine on a Linux
    // file system has no creation time of its own and shows the last-write
    // time in its place.
    const FolderFileTimes source = ReadTimes(src + "\\" + c.folder);
    if (!test::RunningUnderWine()) {
      EXPECT_EQ(Ticks(source.creation), Ticks(c.creation)) << c.folder;
    }
    EXPECT_EQ(Ticks(copy.creation) / 10000, Ticks(source.creation) / 10000) << c.folder;
    EXPECT_EQ(Ticks(copy.lastWrite) / 10000, Ticks(c.lastWrite) / 10000) << c.folder;
  }
}

// A file 2,000 characters deep is read and written through "\\?\" paths.
TEST_F(WindowsTree, APathOfTwoThousandCharactersIsCopied) {
  const std::string name(48, 'd');
  platform::DirHandle deepest;
  const int levels = 2000 / static_cast<int>(name.size() + 1) + 1;
  const std::string deep = test::MakeDeepFolders(src, levels, name, deepest);
  ASSERT_TRUE(deepest.Valid());
  const std::string relative = deep.substr(src.size());
  ASSERT_GE(deep.size(), 2000u);
  {
    Handle file(::CreateFileW(LongPath(deep + "\\far.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.Valid());
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(file.Get(), "far away", 8, &written, nullptr));
  }
  deepest = {};
  // Folder times are set through the ordinary path, with no long-form
  // second attempt: the first level takes the source's, the deepest keeps
  // its own.
  const FILETIME old = FileTimeOf(2001, 2, 3, 4, 5, 6, 0);
  for (const std::string& folder : {src + "\\" + name, deep}) {
    Handle h = platform::win32::OpenPath(LongPath(folder), FILE_WRITE_ATTRIBUTES);
    ASSERT_TRUE(h.Valid());
    ASSERT_TRUE(::SetFileTime(h.Get(), nullptr, &old, &old));
  }
  Walk();
  EXPECT_EQ(Ticks(ReadTimes(dst + "\\" + name).lastWrite), Ticks(old));
  EXPECT_NE(Ticks(ReadTimes(dst + relative).lastWrite), Ticks(old));
  std::string copied;
  EXPECT_EQ(platform::ReadWholeFile(dst + relative + "\\far.txt", copied), 0);
  EXPECT_EQ(copied, "far away");
  // Copied, and listed as a long name (longer than 253 legacy bytes), not
  // as a failure.
  ASSERT_EQ(sink.longNames.size(), 1u);
  EXPECT_EQ(sink.longNames[0].rfind(engine::kLongPathMark, 0), 0u) << sink.longNames[0].substr(0, 40);
  RemoveTree(LongPath(src));
  RemoveTree(LongPath(dst));
}

// The settings folders of Windows: the user's roaming application data, the
// common application data, "config" beside the program; a program under
// Program Files never keeps them beside itself.
TEST(WindowsSettingsFolders, CandidatesAndChoice) {
  auto known = [](REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::string out;
    if (::SHGetKnownFolderPath(id, 0, nullptr, &path) == S_OK) out = platform::win32::Narrow(path);
    ::CoTaskMemFree(path);
    return out;
  };
  const platform::SettingsFolderCandidates c =
      platform::DefaultSettingsFolders("Vellmoor/Ostrel(x64)", "D:\\Tools", "");
  EXPECT_EQ(c.perUser, known(FOLDERID_RoamingAppData) + "\\Vellmoor\\Ostrel(x64)");
  EXPECT_EQ(c.systemWide, known(FOLDERID_ProgramData) + "\\Vellmoor\\Ostrel(x64)");
  EXPECT_EQ(c.besideProgram, "D:\\Tools\\config");
  const std::string programFiles = known(FOLDERID_ProgramFiles);
  EXPECT_NE(std::find(c.systemFolders.begin(), c.systemFolders.end(), programFiles), c.systemFolders.end());
  // Installed where the install put it: the per-user folder, also as the
  // third candidate.
  EXPECT_EQ(platform::DefaultSettingsFolders("V", "C:\\Apps\\T", "c:/apps/t").besideProgram,
            platform::DefaultSettingsFolders("V", "C:\\Apps\\T", "").perUser);

  // The choice, on folders of the test's own.
  test::TempDir dir;
  const std::string root = dir.path();
  platform::SettingsFolderCandidates own{root + "\\A\\V", root + "\\B\\V", root + "\\bin\\config",
                                         {root + "\\Programs"}};
  ::CreateDirectoryW(LongPath(root + "\\bin").c_str(), nullptr);
  EXPECT_EQ(platform::ChooseSettingsFolder(own), own.besideProgram);  // nothing there: beside, made
  EXPECT_TRUE(platform::IsExistingFolder(own.besideProgram));
  EXPECT_FALSE(platform::IsExistingFolder(own.perUser));
  ASSERT_TRUE(platform::MakeFolders(own.systemWide));
  EXPECT_EQ(platform::ChooseSettingsFolder(own), own.systemWide);
  ASSERT_TRUE(platform::MakeFolders(own.perUser));
  EXPECT_EQ(platform::ChooseSettingsFolder(own), own.perUser);
  platform::SettingsFolderCandidates installed{root + "\\A2\\V", root + "\\B2\\V",
                                               root + "\\programs\\T\\config", {root + "\\Programs"}};
  ASSERT_TRUE(platform::MakeFolders(root + "\\Programs\\T"));
  EXPECT_EQ(platform::ChooseSettingsFolder(installed), installed.perUser);  // case as Windows compares
  EXPECT_FALSE(platform::IsExistingFolder(installed.besideProgram));
}

// The copy of one file: CopyFileExW under a temporary name, renamed when
// complete.
class WindowsCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteFile(dir / "src/a.txt", "alpha");
    ASSERT_TRUE(platform::MakeFolders(dir / "dst"));
    srcDir = platform::OpenDirPath(dir / "src");
    dstDir = platform::OpenDirPath(dir / "dst");
    ASSERT_TRUE(srcDir.Valid() && dstDir.Valid());
  }
  DWORD Attributes(const std::string& path) { return ::GetFileAttributesW(LongPath(path).c_str()); }
  bool OnlyTheNamesIn(const std::string& folder, std::vector<std::string> names) {
    std::vector<std::string> found;
    EXPECT_EQ(platform::SweepFolder(platform::OpenDirPath(folder), &found), 0);
    std::sort(found.begin(), found.end());
    std::sort(names.begin(), names.end());
    return found == names;
  }

  test::TempDir dir;
  platform::DirHandle srcDir, dstDir;
  platform::CopyCache cache;
};

TEST_F(WindowsCopy, KeepsContentTimesAndAttributes) {
  const std::string source = dir / "src/a.txt";
  test::SetTimes(source, 1600000000, 1500000000, 987654321);
  ASSERT_TRUE(::SetFileAttributesW(LongPath(source).c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  platform::FileIdentity written;
  ASSERT_EQ(platform::CopyFileAt(srcDir, "a.txt", dstDir, "b.txt", cache, &written), 0);
  const std::string copy = dir / "dst/b.txt";
  // Times first: reading the content may move the access time (wine on a
  // relatime mount).
  platform::FileAttributes a;
  ASSERT_EQ(platform::ReadAttributesOfPath(copy, a), 0);
  EXPECT_EQ(a.lastWrite, (platform::Timespec{1500000000, 987654300}));  // 100 ns steps
  EXPECT_EQ(a.lastAccess.sec, 1600000000);
  EXPECT_EQ((platform::FileIdentity{a.device, a.inode}), written);
  EXPECT_EQ(Attributes(copy) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
            static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(test::ReadFile(copy), "alpha");
  EXPECT_TRUE(OnlyTheNamesIn(dir / "dst", {"b.txt"}));
}

// A file left in place is read back and compared with its source: content
// and last-write time; a byte turned with the time kept is a difference.
TEST_F(WindowsCopy, CompareWithSourceReadsTheFileBack) {
  const std::string source = dir / "src/a.txt", copy = dir / "dst/a.txt";
  const struct {
    const char* what;
    const char* content;
    std::int64_t modified;
    int result;
  } cases[] = {
      {"the same", "alpha", 1500000000, 0},
      {"a byte turned", "alphb", 1500000000, EILSEQ},
      {"another time", "alpha", 1500000002, EILSEQ},
      {"shorter", "alph", 1500000000, EILSEQ},
  };
  test::SetTimes(source, 1600000000, 1500000000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteFile(copy, c.content);
    test::SetTimes(copy, 1600000000, c.modified);
    EXPECT_EQ(platform::CompareWithSource(srcDir, "a.txt", dstDir, "a.txt", 100, cache), c.result);
  }
  EXPECT_NE(platform::CompareWithSource(srcDir, "a.txt", dstDir, "none.txt", 100, cache), 0);
}

TEST_F(WindowsCopy, OutcomesAtTheDestination) {
  struct Case {
    const char* what;
    bool onlyNew;
    std::function<void(const std::string&)> prepare;  // the destination's path
    int error;
    const char* content;  // what stands at the destination afterwards
  } cases[] = {
      {"a free name", true, [](const std::string&) {}, 0, "alpha"},
      {"only new, a file there: kept", true, [](const std::string& p) { test::WriteFile(p, "old"); }, EEXIST, "old"},
      {"replace a read-only file", false,
       [](const std::string& p) {
         test::WriteFile(p, "old");
         ::SetFileAttributesW(LongPath(p).c_str(), FILE_ATTRIBUTE_READONLY);
       },
       0, "alpha"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "d" + std::to_string(++n) + ".txt", path = dir / ("dst/" + name);
    c.prepare(path);
    EXPECT_EQ(platform::CopyFileAt(srcDir, "a.txt", dstDir, name.c_str(), cache, nullptr, c.onlyNew), c.error)
        << c.what;
    EXPECT_EQ(test::ReadFile(path), c.content) << c.what;
  }
  // A folder is not copied, and a folder at the destination is not replaced.
  ASSERT_TRUE(platform::MakeFolders(dir / "src/sub"));
  EXPECT_EQ(platform::CopyFileAt(srcDir, "sub", dstDir, "sub", cache), EISDIR);
  ASSERT_TRUE(platform::MakeFolders(dir / "dst/taken"));
  EXPECT_NE(platform::CopyFileAt(srcDir, "a.txt", dstDir, "taken", cache), 0);
  EXPECT_TRUE(OnlyTheNamesIn(dir / "dst", {"d1.txt", "d2.txt", "d3.txt", "taken"}));
}

TEST_F(WindowsCopy, AStoppedCopyLeavesNothing) {
  test::WriteFile(dir / "src/big.bin", std::string(8 << 20, 'x'));
  std::atomic<bool> stop{true};
  cache.cancel = &stop;
  EXPECT_EQ(platform::CopyFileAt(srcDir, "big.bin", dstDir, "big.bin", cache), ECANCELED);
  EXPECT_TRUE(OnlyTheNamesIn(dir / "dst", {}));
}

// The command line on Windows: paths with either separator, lists with
// backslashes, UTF-8 text where the output is not a console.
// The files we write that are not copies: a device (NUL) is written in
// place and never replaced, a regular file is replaced whole, with no
// temporary file left beside it.
TEST(WindowsOutputFiles, DevicesInPlaceFilesWhole) {
  test::TempDir dir;
  EXPECT_EQ(platform::WriteWholeFile("NUL", "x"), 0);
  const std::string path = dir / "list.txt";
  test::WriteFile(path, "old content that is longer");
  platform::OutputFile file;
  ASSERT_EQ(file.Open(path), 0);
  ASSERT_EQ(file.Write("new"), 0);
  EXPECT_EQ(test::ReadFile(path), "old content that is longer");  // whole until committed
  ASSERT_EQ(file.Commit(), 0);
  EXPECT_EQ(test::ReadFile(path), "new");
  std::size_t names = 0;
  for (const auto& entry : std::filesystem::directory_iterator(platform::PathOfUtf8(dir.path()))) {
    (void)entry;
    ++names;
  }
  EXPECT_EQ(names, 1u);
}

TEST(WindowsCli, SeparatorsAndUtf8Lists) {
  platform::SetLegacyCodePage(932);
  test::TempDir dir;
  test::WriteFile(dir / "写真/年度/資料.txt", "資料");
  test::WriteFile(dir / "写真/a.txt", "a");
  std::string forward = dir.path(), list = dir.path() + "\\list.txt";
  for (char& c : forward) {
    if (c == '\\') c = '/';
  }
  const std::string src = forward + "/写真", dst = dir.path() + "\\写真の控え";
  const test::Captured run = test::RunCli({"--lang", "ja", "--modified-since", "2000-01-01", "--mkdir", "--list",
                                           list.c_str(), src.c_str(), dst.c_str()});
  EXPECT_EQ(run.status, cli::kDone) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "コピー処理が完了しました");
  EXPECT_EQ(test::ReadFile(dst + "\\年度\\資料.txt"), "資料");
  const std::string base = platform::NativeSeparators(dir.path()) + "\\写真\\";
  EXPECT_EQ(test::ReadFile(list), base + "a.txt\n" + base + "年度\\資料.txt\n");
}

// The registry store on a key of the test's own below HKEY_CURRENT_USER:
// the real FileSystem key is never touched.
class RegistryStoreTest : public ::testing::Test {
 protected:
  // A key of this process's own: tests run side by side in one prefix.
  void SetUp() override {
    ownKey_ = "Software\\TamberloTest\\" + std::to_string(::GetCurrentProcessId());
    keyPath_ = ownKey_ + "\\FileSystem";
  }
  void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, platform::win32::Wide(ownKey_).c_str()); }
  HKEY MakeKey() {
    HKEY key = nullptr;
    EXPECT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, platform::win32::Wide(keyPath_).c_str(), 0, nullptr, 0,
                                KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }
  lastaccess::RegistryStore Store() const { return lastaccess::RegistryStore(keyPath_, false); }
  std::string ownKey_, keyPath_;
};

TEST_F(RegistryStoreTest, ReadOutcomes) {
  using lastaccess::ReadOutcome;
  struct Case {
    const char* what;
    bool makeKey;
    DWORD type;  // REG_NONE: no value
    std::string data;
    ReadOutcome::Kind kind;
    std::uint32_t value;
    const char* error;
  } cases[] = {
      {"no key", false, REG_NONE, "", ReadOutcome::kNotAvailable, 0, ""},
      {"no value", true, REG_NONE, "", ReadOutcome::kError, 0, "NtfsDisableLastAccessUpdate: the value is missing"},
      {"a text", true, REG_SZ, std::string("1\0\0\0", 4), ReadOutcome::kError, 0,
       "NtfsDisableLastAccessUpdate: the value is not a 32-bit number"},
      {"a DWORD", true, REG_DWORD, std::string("\x03\x00\x00\x80", 4), ReadOutcome::kValue, 0x80000003u, ""},
  };
  for (const Case& c : cases) {
    TearDown();
    if (c.makeKey) {
      HKEY key = MakeKey();
      if (c.type != REG_NONE) {
        ::RegSetValueExW(key, L"NtfsDisableLastAccessUpdate", 0, c.type,
                         reinterpret_cast<const BYTE*>(c.data.data()), static_cast<DWORD>(c.data.size()));
      }
      ::RegCloseKey(key);
    }
    const ReadOutcome out = Store().Read();
    EXPECT_EQ(out.kind, c.kind) << c.what;
    EXPECT_EQ(out.value, c.value) << c.what;
    EXPECT_EQ(out.error, c.error) << c.what;
  }
}

TEST_F(RegistryStoreTest, WriteOutcomes) {
  using lastaccess::WriteOutcome;
  // No key: nothing opened, and the key is not made; the probe says so.
  EXPECT_FALSE(Store().Writable());
  EXPECT_EQ(Store().Write(1).kind, WriteOutcome::kNotOpened);
  HKEY probe = nullptr;
  EXPECT_NE(::RegOpenKeyExW(HKEY_CURRENT_USER, platform::win32::Wide(keyPath_).c_str(), 0, KEY_READ, &probe),
            ERROR_SUCCESS);
  // The key there: the value is written as a DWORD and reads back.
  ::RegCloseKey(MakeKey());
  EXPECT_TRUE(Store().Writable());
  EXPECT_EQ(Store().Read().kind, lastaccess::ReadOutcome::kError);  // the probe wrote no value
  for (std::uint32_t value : {0x80000000u, 1u, 0x80000003u}) {
    EXPECT_EQ(Store().Write(value).kind, WriteOutcome::kWritten);
    const lastaccess::ReadOutcome back = Store().Read();
    EXPECT_EQ(back.kind, lastaccess::ReadOutcome::kValue);
    EXPECT_EQ(back.value, value);
  }
}

// The store as the program makes it (the key
// HKLM\SYSTEM\CurrentControlSet\Control\FileSystem), with
// HKEY_LOCAL_MACHINE of this process redirected to a key of the test's
// own: the real key is never opened.
TEST_F(RegistryStoreTest, TheMachineKeyPathBelowARedirectedMachineRoot) {
  HKEY root = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, platform::win32::Wide(ownKey_ + "\\Machine").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &root, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(::RegOverridePredefKey(HKEY_LOCAL_MACHINE, root), ERROR_SUCCESS);
  lastaccess::RegistryStore store;
  EXPECT_EQ(store.Read().kind, lastaccess::ReadOutcome::kNotAvailable);
  EXPECT_EQ(store.Write(1).kind, lastaccess::WriteOutcome::kNotOpened);
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(root, platform::win32::Wide(lastaccess::kFileSystemKey).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(store.Write(0x80000001u).kind, lastaccess::WriteOutcome::kWritten);
  DWORD value = 0, size = sizeof value, type = 0;
  EXPECT_EQ(::RegQueryValueExW(key, L"NtfsDisableLastAccessUpdate", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                               &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(value, 0x80000001u);
  EXPECT_EQ(store.Read().value, 0x80000001u);
  ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  ::RegCloseKey(key);
  ::RegCloseKey(root);
}

}  // namespace
}  // namespace tamberlo
