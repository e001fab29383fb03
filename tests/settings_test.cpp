#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/codepage.h"
#include "platform/terminal.h"
#include "platform/whole_file.h"
#include "app/long_name_list.h"
#include "app/ini_file.h"
#include "app/settings_paths.h"
#include "test_util.h"

namespace tamberlo::app {
namespace {

using test::ReadFile;
using test::WriteFile;
namespace fs = std::filesystem;

TEST(IniFile, ReadsAsThePrivateProfileFunctionsDo) {
  test::TempDir dir;
  const std::string path = dir / "t.ini";
  WriteFile(path, "; comment\r\n[Window]\r\nLeft=120\r\n[condition]\r\n  THEME = 3 \r\nHex1=0x1A\r\nHex2=$1a\r\n"
                  "Junk=12abc\r\nQuoted=\"a b\"\r\nNeg=-7\r\nBig=0xFFFFFFFF\r\nLong=" + std::string(2100, 'v') + "\r\n");
  IniFile ini(path);
  EXPECT_EQ(ini.ReadInteger("WINDOW", "left", 0), 120);         // sections and keys ignore case
  EXPECT_EQ(ini.ReadInteger("Condition", "Theme", 0), 3);
  EXPECT_EQ(ini.ReadInteger("Condition", "Hex1", 0), 26);
  EXPECT_EQ(ini.ReadInteger("Condition", "Hex2", 0), 26);
  EXPECT_EQ(ini.ReadInteger("Condition", "Junk", 42), 42);      // junk gives the default
  EXPECT_EQ(ini.ReadInteger("Condition", "Missing", 5), 5);
  EXPECT_EQ(ini.ReadInteger("Nowhere", "Left", 6), 6);
  EXPECT_EQ(ini.ReadInteger("Condition", "Neg", 0), -7);
  EXPECT_EQ(ini.ReadInteger("Condition", "Big", 0), -1);
  EXPECT_EQ(ini.ReadString("Condition", "Quoted", ""), "a b");
  EXPECT_EQ(ini.ReadString("Condition", "Long", "").size(), 2047u);  // a 2048-character buffer
  EXPECT_TRUE(ini.ReadBool("Condition", "Theme", false));
  EXPECT_FALSE(ini.ReadBool("Condition", "Missing", false));
  EXPECT_EQ(IniFile(dir / "missing.ini").ReadString("A", "B", "dflt"), "dflt");
}

TEST(IniFile, IntegerForms) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t value;
  } cases[] = {{"0", true, 0},          {"2147483647", true, 2147483647}, {"2147483648", false, 0},
               {"-2147483648", true, INT32_MIN}, {"0x", false, 0}, {"$", false, 0}, {"0x80000000", true, INT32_MIN},
               {"0x100000000", false, 0}, {" 12 ", true, 12}, {"1.5", false, 0}, {"", false, 0}};
  for (const auto& c : cases) {
    std::int32_t v = 0;
    EXPECT_EQ(IniFile::ParseInteger(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(IniFile, WritesInPlaceAndKeepsEveryOtherLine) {
  test::TempDir dir;
  const std::string path = dir / "t.ini";
  WriteFile(path, "; keep me\r\n[Window]\r\nLeft=1\r\nOther=x\r\n\r\n[Extra]\r\nZ=9\r\n");
  IniFile ini(path);
  ini.WriteInteger("window", "LEFT", 300);
  ini.WriteString("Window", "Top", "40");
  ini.WriteString("Condition", "SFolder", "/data");
  EXPECT_EQ(ReadFile(path),
            "; keep me\r\n[Window]\r\nLEFT=300\r\nOther=x\r\nTop=40\r\n\r\n[Extra]\r\nZ=9\r\n[Condition]\r\nSFolder=/data\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);  // no temporary left
}

TEST(IniFile, EncodingOfTheFile) {
  platform::SetLegacyCodePage(932);
  test::TempDir dir;
  // A new file is written in the legacy code page.
  IniFile fresh(dir / "new.ini");
  fresh.WriteString("Condition", "SFolder", "/資料");
  EXPECT_EQ(ReadFile(dir / "new.ini"), "[Condition]\r\nSFolder=/\x8E\x91\x97\xBF\r\n");
  EXPECT_EQ(IniFile(dir / "new.ini").ReadString("Condition", "SFolder", ""), "/資料");
  // A file with a byte-order mark keeps it.
  WriteFile(dir / "bom.ini", "\xEF\xBB\xBF[A]\r\nK=é\r\n");
  IniFile bom(dir / "bom.ini");
  EXPECT_EQ(bom.ReadString("A", "K", ""), "é");
  bom.WriteString("A", "K", "ü");
  EXPECT_EQ(ReadFile(dir / "bom.ini"), "\xEF\xBB\xBF[A]\r\nK=ü\r\n");
  // UTF-16 little-endian, as Windows editors save it.
  WriteFile(dir / "u16.ini", std::string("\xFF\xFE[\0A\0]\0\r\0\n\0K\0=\0" "5\0", 18));
  EXPECT_EQ(IniFile(dir / "u16.ini").ReadInteger("A", "K", 0), 5);
}

// A value the legacy code page cannot hold turns the file into UTF-8 with a
// byte-order mark, so the next start reads the same folder; a file whose
// values all fit keeps the legacy code page.
TEST(IniFile, AValueOutsideTheLegacyCodePageMakesTheFileUtf8) {
  test::TempDir dir;
  platform::SetLegacyCodePage(1252);
  IniFile fits(dir / "fits.ini");
  fits.WriteString("Condition", "SFolder", "/Café");
  EXPECT_EQ(ReadFile(dir / "fits.ini"), "[Condition]\r\nSFolder=/Caf\xE9\r\n");

  IniFile ini(dir / "t.ini");
  ini.WriteString("Condition", "DFolder", "/backup");
  ini.WriteString("Condition", "SFolder", "/資料/データ");
  ini.WriteString("Condition", "Lang", "1");  // stays UTF-8
  EXPECT_EQ(ReadFile(dir / "t.ini"),
            "\xEF\xBB\xBF[Condition]\r\nDFolder=/backup\r\nSFolder=/資料/データ\r\nLang=1\r\n");
  EXPECT_EQ(IniFile(dir / "t.ini").ReadString("Condition", "SFolder", ""), "/資料/データ");
  platform::SetLegacyCodePage(932);
}

TEST(IniFile, AFailedWriteKeepsTheOldFile) {
  test::TempDir dir;
  fs::create_directories(dir / "ro");
  WriteFile(dir / "ro/t.ini", "[A]\r\nK=1\r\n");
  IniFile ini(dir / "ro/t.ini");
  if (std::system(("chattr +i '" + (dir / "ro") + "' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "no chattr";
  EXPECT_THROW(ini.WriteString("A", "K", "2"), IniWriteError);
  std::system(("chattr -i '" + (dir / "ro") + "'").c_str());
  EXPECT_EQ(ReadFile(dir / "ro/t.ini"), "[A]\r\nK=1\r\n");
}

TEST(IniFile, DamagedFilesGiveDefaultsAndKeepReadableLines) {
  test::TempDir dir;
  struct Case {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"binary junk", std::string("\0\x01\xFF[Condition\0]\r\nTheme=\x80\x81\n\0\0", 24)},
      {"truncated", "[Window]\r\nLeft=12\r\n[Condition]\r\nThe"},
      {"UTF-16 without mark", std::string("[\0W\0", 4)},
  };
  for (const auto& c : cases) {
    WriteFile(dir / "t.ini", c.bytes);
    IniFile ini(dir / "t.ini");
    EXPECT_EQ(ini.ReadInteger("Condition", "Theme", 77), 77) << c.label;
    ini.WriteInteger("Condition", "Lang", 1);  // the file can be written and read back
    EXPECT_EQ(IniFile(dir / "t.ini").ReadInteger("Condition", "Lang", 0), 1) << c.label;
  }
  EXPECT_EQ(IniFile(dir / "t.ini").ReadInteger("Window", "Left", 0), 0);

  // 10 MB of comments before the keys: read whole, written back whole.
  std::string big(10 << 20, ';');
  for (std::size_t i = 1000; i < big.size(); i += 1000) big[i] = '\n';
  WriteFile(dir / "big.ini", big + "\n[Window]\r\nLeft=5\r\n");
  IniFile ini(dir / "big.ini");
  EXPECT_EQ(ini.ReadInteger("Window", "Left", 0), 5);
  ini.WriteInteger("Window", "Left", 6);
  EXPECT_EQ(IniFile(dir / "big.ini").ReadInteger("Window", "Left", 0), 6);
  EXPECT_GT(fs::file_size(dir / "big.ini"), 10u << 20);
}

TEST(HistoryFile, LargeAndInvalidFiles) {
  test::TempDir dir;
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "/folder/" + std::to_string(i) + "\r\n";
  WriteFile(dir / "h.txt", many);
  auto entries = ReadHistoryFile(dir / "h.txt");
  ASSERT_TRUE(entries);
  EXPECT_EQ(entries->size(), 100000u);
  EXPECT_EQ(entries->back(), "/folder/99999");

  WriteFile(dir / "bad.txt", "/ok\r\n/bad\xFF\xFE\x80\r\n");
  entries = ReadHistoryFile(dir / "bad.txt");
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0], "/ok");
  EXPECT_TRUE(platform::IsValidUtf8((*entries)[1]));  // undecodable bytes become U+FFFD
}

TEST(SettingsFolder, ChoiceTable) {
  test::TempDir dir;
  SettingsFolderCandidates c{dir / "A/Vellmoor/Ostrel(x64)", dir / "B/Vellmoor/Ostrel(x64)", dir / "bin/config", {}};
  fs::create_directories(dir / "bin");
  // Nothing exists: "config" beside the program, created.
  EXPECT_EQ(ChooseSettingsFolder(c), c.besideProgram);
  EXPECT_TRUE(fs::is_directory(c.besideProgram));
  EXPECT_FALSE(fs::exists(c.perUser));
  // B exists: B wins over "config".
  fs::create_directories(c.systemWide);
  EXPECT_EQ(ChooseSettingsFolder(c), c.systemWide);
  // A exists: A wins over B.
  fs::create_directories(c.perUser);
  EXPECT_EQ(ChooseSettingsFolder(c), c.perUser);
  // "config" cannot be made (the program's folder is not a folder): A, created.
  SettingsFolderCandidates blocked{dir / "A2/Vellmoor/Ostrel(x64)", dir / "B2/x", dir / "file/config", {}};
  WriteFile(dir / "file", "not a folder");
  EXPECT_EQ(ChooseSettingsFolder(blocked), blocked.perUser);
  EXPECT_TRUE(fs::is_directory(blocked.perUser));
  // A program in the installed programs' folder: never "config" beside it.
  fs::create_directories(dir / "usr/bin");
  const char* oldHome = std::getenv("XDG_CONFIG_HOME");
  const char* oldDirs = std::getenv("XDG_CONFIG_DIRS");
  const std::string savedHome = oldHome ? oldHome : "", savedDirs = oldDirs ? oldDirs : "";
  ::setenv("XDG_CONFIG_HOME", (dir / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS", (dir / "etc").c_str(), 1);
  SettingsFolderCandidates installed = DefaultCandidates(dir / "usr/bin", dir / "usr/bin/");
  EXPECT_EQ(ChooseSettingsFolder(installed), dir / "home/Vellmoor/Ostrel(x64)");
  EXPECT_FALSE(fs::exists(dir / "usr/bin/config"));
  EXPECT_EQ(DefaultCandidates(dir / "bin", dir / "usr/bin").besideProgram, dir / "bin/config");
  EXPECT_FALSE(IsInstalledProgramFolder(dir / "usr/bin"));
  WriteFile(dir / "usr/share/applications/tamberlo.desktop", "");
  EXPECT_TRUE(IsInstalledProgramFolder(dir / "usr/bin"));
  for (auto [name, had, saved] : {std::tuple{"XDG_CONFIG_HOME", oldHome != nullptr, savedHome},
                                  std::tuple{"XDG_CONFIG_DIRS", oldDirs != nullptr, savedDirs}}) {
    if (had) ::setenv(name, saved.c_str(), 1);
    else ::unsetenv(name);
  }
  EXPECT_EQ(IniFilePathFor("/s", "tamberlo"), "/s/tamberlo.ini");
}

// An installed program (its folder below a system folder) uses the
// per-user folder even where it could write beside itself; a copy run from
// its own folder still keeps "config" beside it.
TEST(SettingsFolder, InstalledProgramNeverWritesBesideItself) {
  test::TempDir dir;
  struct Case {
    const char* programFolder;
    bool installed;
  };
  for (const Case& c : {Case{"usr/bin", true}, Case{"opt/tamberlo/bin", true}, Case{"usr", true},
                        Case{"usrlocal/bin", false}, Case{"home/me/tamberlo", false}}) {
    const std::string folder = dir / c.programFolder;
    fs::create_directories(folder);
    SettingsFolderCandidates candidates{dir / (std::string("A-") + c.programFolder), dir / "B/x", folder + "/config",
                                        {dir / "usr", dir / "opt"}};
    const std::string chosen = ChooseSettingsFolder(candidates);
    EXPECT_EQ(chosen, c.installed ? candidates.perUser : candidates.besideProgram) << c.programFolder;
    EXPECT_EQ(fs::exists(folder + "/config"), !c.installed) << c.programFolder;
    EXPECT_TRUE(fs::is_directory(chosen));
  }
  EXPECT_EQ(IniFilePathFor("/s", "Tamberlo.exe"), "/s/Tamberlo.ini");
}

TEST(HistoryFile, ReadsEveryFormAndWritesUtf8WithBom) {
  test::TempDir dir;
  struct Case {
    const char* label;
    std::string bytes;
    std::vector<std::string> entries;
  } cases[] = {
      {"bom, CR LF", "\xEF\xBB\xBF/a\r\n/資料\r\n", {"/a", "/資料"}},
      {"no bom", "/a\n/b", {"/a", "/b"}},
      {"lone CR and LF, empty line", "/a\r/b\n\n/c\r\n", {"/a", "/b", "", "/c"}},
      {"UTF-16 LE", std::string("\xFF\xFE/\0a\0\r\0\n\0", 10), {"/a"}},
      {"UTF-16 BE", std::string("\xFE\xFF\0/\0b\0\n", 8), {"/b"}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    WriteFile(dir / "h.txt", c.bytes);
    auto read = ReadHistoryFile(dir / "h.txt");
    ASSERT_TRUE(read) << c.label;
    EXPECT_EQ(*read, c.entries) << c.label;
  }
  std::string thirty;
  for (int i = 0; i < 30; ++i) thirty += "/f" + std::to_string(i) + "\r\n";
  WriteFile(dir / "h.txt", thirty);
  EXPECT_EQ(ReadHistoryFile(dir / "h.txt")->size(), 30u);
  EXPECT_FALSE(ReadHistoryFile(dir / "missing.txt"));

  ASSERT_TRUE(WriteHistoryFile(dir / "w.txt", {"/x", "/資料"}));
  EXPECT_EQ(ReadFile(dir / "w.txt"), "\xEF\xBB\xBF/x\r\n/資料\r\n");
}

TEST(LanguageOverride, WinsOnlyWithExactCodes) {
  test::TempDir dir;
  LanguageOverrideStore store(dir / "cfg/Vellmoor/Locales");
  EXPECT_EQ(ReadLanguageOverride(0, store, "/opt/t/tamberlo"), 0);  // nothing stored
  ASSERT_TRUE(store.Write("/opt/t/tamberlo", "ENU"));
  ASSERT_TRUE(store.Write("/other/tamberlo", "JPN"));
  EXPECT_EQ(ReadLanguageOverride(0, store, "/opt/t/tamberlo"), 1);
  EXPECT_EQ(ReadLanguageOverride(1, store, "/other/tamberlo"), 0);
  ASSERT_TRUE(store.Write("/opt/t/tamberlo", "enu"));
  EXPECT_EQ(ReadLanguageOverride(0, store, "/opt/t/tamberlo"), 0);  // lower case is ignored
  EXPECT_EQ(ReadLanguageOverride(2, store, "/opt/t/tamberlo"), 2);
  EXPECT_EQ(store.Read("/other/tamberlo"), "JPN");
}

// The one writer of whole small files: replaced whole, never through a link.
TEST(WholeFile, ReplacesWholeAndNeverWritesThroughALink) {
  test::TempDir dir;
  const std::string path = dir / "s.ini", victim = dir / "victim";
  WriteFile(path, "old content that is longer");
  EXPECT_EQ(platform::WriteWholeFile(path, "new"), 0);
  EXPECT_EQ(ReadFile(path), "new");

  WriteFile(victim, "keep");
  fs::remove(path);
  fs::create_symlink(victim, path);
  EXPECT_EQ(platform::WriteWholeFile(path, "evil"), ELOOP);
  EXPECT_EQ(ReadFile(victim), "keep");
  EXPECT_TRUE(fs::is_symlink(path));

  fs::remove(path);
  fs::create_directory(path);  // the rename cannot replace a folder
  EXPECT_NE(platform::WriteWholeFile(path, "x"), 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);  // no temporary left
}

// Reads |path| in a child that an alarm ends after five seconds: true when
// the read came back (whatever it gave) and left |out| its bytes.
bool ReadReturns(const std::string& path, std::string& out, int& err) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return false;
  pid_t child = ::fork();
  if (child == 0) {
    ::alarm(5);
    std::string bytes;
    int e = platform::ReadWholeFile(path, bytes);
    bytes.insert(0, std::to_string(e) + ":");
    (void)!::write(pipeFds[1], bytes.data(), bytes.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string got;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || got.find(':') == std::string::npos) return false;
  err = std::stoi(got.substr(0, got.find(':')));
  out = got.substr(got.find(':') + 1);
  return true;
}

// A settings folder that another user can write to (a portable copy on a
// shared drive, a system-wide folder opened by mistake): what they plant
// there never makes a save write elsewhere, nor a read take another file,
// block or run without end.
TEST(WholeFile, AnotherUsersPlantsInASharedSettingsFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another user";
  test::TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const std::string shared = dir / "shared", secret = dir / "secret", victim = dir / "victim";
  fs::create_directories(shared);
  ::chmod(shared.c_str(), 0777);
  WriteFile(secret, "root:$6$hash:19000::::::\n");
  ::chmod(secret.c_str(), 0600);
  WriteFile(victim, "keep");
  ASSERT_TRUE(test::AsAnotherUser([&] {
    (void)!::symlink(victim.c_str(), (shared + "/tamberlo.ini").c_str());
    // The fixed temporary names of old: a save must not write through them.
    (void)!::symlink(victim.c_str(), (shared + "/other.ini.tmp~").c_str());
    (void)!::symlink(victim.c_str(), (shared + "/other.ini.tmp").c_str());
    (void)!::symlink(secret.c_str(), (shared + "/$SrcPathLst.Txt").c_str());
    (void)!::symlink("/dev/zero", (shared + "/$DstPathLst.Txt").c_str());
    (void)!::mkfifo((shared + "/fifo.ini").c_str(), 0666);
  }));

  EXPECT_EQ(platform::WriteWholeFile(shared + "/tamberlo.ini", "[Condition]\r\n"), ELOOP);
  EXPECT_EQ(platform::WriteWholeFile(shared + "/other.ini", "[Condition]\r\n"), 0);
  EXPECT_EQ(ReadFile(victim), "keep");
  EXPECT_EQ(ReadFile(shared + "/other.ini"), "[Condition]\r\n");

  struct Case {
    const char* name;
    int err;
  };
  for (const Case& c : {Case{"tamberlo.ini", ELOOP}, Case{"$SrcPathLst.Txt", ELOOP}, Case{"$DstPathLst.Txt", ELOOP},
                        Case{"fifo.ini", EINVAL}}) {
    std::string bytes;
    int err = 0;
    ASSERT_TRUE(ReadReturns(shared + "/" + c.name, bytes, err)) << c.name << ": the read did not come back";
    EXPECT_EQ(err, c.err) << c.name;
    EXPECT_EQ(bytes, "") << c.name;
  }
  // Through the readers of the settings: nothing of the secret comes in.
  EXPECT_FALSE(ReadHistoryFile(shared + "/$SrcPathLst.Txt"));
  EXPECT_EQ(IniFile(shared + "/tamberlo.ini").ReadString("Condition", "SFolder", "none"), "none");
}

// Writes |bytes| to |path| with |write| in a child that an alarm ends after
// five seconds: true when the write came back, with its result in |err|.
bool WriteReturns(const std::function<int()>& write, int& err) {
  pid_t child = ::fork();
  if (child == 0) {
    ::alarm(5);
    ::_exit(write() & 0xff);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return false;
  err = WEXITSTATUS(status);
  return true;
}

// Every file we write that is not a copy (settings, histories, the record
// of runs, the long-name list and the selection audit saved from the
// window, the command line's lists and audit), by every writer: a regular
// file is replaced whole; a device or FIFO is written in place and never
// waited on; in a sticky folder others may write, nothing of another user's
// is opened or followed (whatever the kernel's protected_* settings; this
// machine has them off).
TEST(WholeFile, OneRuleForEveryFileWeWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to play another user and make a device node";
  test::TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const std::string sticky = dir / "sticky", victim = dir / "victim", inner = dir / "inner";
  fs::create_directories(sticky);
  fs::create_directories(inner);
  ::chmod(sticky.c_str(), 01777);
  WriteFile(victim, "keep");
  ::chmod(victim.c_str(), 0600);
  ASSERT_TRUE(test::AsAnotherUser([&] {
    (void)!::symlink(victim.c_str(), (sticky + "/link").c_str());
    (void)!::symlink(inner.c_str(), (sticky + "/folder").c_str());
    (void)!::mkfifo((sticky + "/fifo").c_str(), 0666);
    const int fd = ::open((sticky + "/theirs").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    (void)!::write(fd, "theirs", 6);
    ::close(fd);
  }));
  WriteFile(sticky + "/mine", "old");
  // A device node of the test's own stands for /dev/null (the real one is never put at risk).
  const std::string null = dir / "null";
  ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string twin = dir / "twin", linked = dir / "linked";
  WriteFile(linked, "old");
  fs::create_hard_link(linked, twin);

  const std::function<int(const std::string&, const std::string&)> writers[] = {
      [](const std::string& path, const std::string& bytes) { return platform::WriteWholeFile(path, bytes); },
      [](const std::string& path, const std::string& bytes) { return SaveLongNameList(path, bytes); },
      [](const std::string& path, const std::string& bytes) {
        platform::OutputStream stream;
        if (int err = stream.Open(path)) return err;
        std::fwrite(bytes.data(), 1, bytes.size(), stream.File());
        return stream.Finish();
      },
  };
  const struct {
    std::string path;
    int err;
    std::string after;  // the file's content afterwards (for a device or FIFO: nothing read here)
  } cases[] = {
      {sticky + "/link", EACCES, ""},
      {sticky + "/folder/new.txt", EACCES, ""},
      {sticky + "/fifo", EACCES, ""},
      {sticky + "/theirs", EACCES, "theirs"},
      {sticky + "/mine", 0, "new"},
      {sticky + "/fresh", 0, "new"},
      {null, 0, ""},
      {fifo, ENXIO, ""},  // no reader: an error, never a wait
      {linked, 0, "new"},
  };
  for (std::size_t w = 0; w < std::size(writers); ++w) {
    for (const auto& c : cases) {
      int err = -1;
      ASSERT_TRUE(WriteReturns([&] { return writers[w](c.path, "new"); }, err))
          << "writer " << w << ", " << c.path << ": the write did not come back";
      EXPECT_EQ(err, c.err) << "writer " << w << ", " << c.path << ": " << std::strerror(err);
      if (!c.after.empty()) {
        EXPECT_EQ(ReadFile(c.path), c.after) << "writer " << w << ", " << c.path;
      }
      WriteFile(sticky + "/mine", "old");
      fs::remove(sticky + "/fresh");
    }
    EXPECT_EQ(ReadFile(victim), "keep") << "writer " << w;
    EXPECT_FALSE(fs::exists(inner + "/new.txt")) << "writer " << w;
    EXPECT_EQ(ReadFile(twin), "old") << "writer " << w << ": a hard-linked twin keeps its content";
    struct stat st{};
    EXPECT_TRUE(::lstat(null.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) << "writer " << w << ": the device replaced";
    EXPECT_TRUE(::lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << "writer " << w;
    EXPECT_TRUE(::lstat((sticky + "/fifo").c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << "writer " << w;
    WriteFile(linked, "old");
    fs::remove(twin);
    fs::create_hard_link(linked, twin);
  }

  // A FIFO with a reader, and a pipe named as /dev/fd/N, are written in place.
  for (bool named : {false, true}) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t reader = -1;
    std::string path = "/dev/fd/" + std::to_string(fds[1]);
    if (!named) {
      reader = ::fork();
      if (reader == 0) {
        const int in = ::open(fifo.c_str(), O_RDWR);  // a reader that waits for the bytes
        (void)!::write(fds[1], "r", 1);
        char buffer[64];
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        ::_exit(n == 3 && std::memcmp(buffer, "new", 3) == 0 ? 0 : 1);
      }
      ::close(fds[1]);
      char ready;
      ASSERT_EQ(::read(fds[0], &ready, 1), 1);
      path = fifo;
    }
    int err = -1;
    ASSERT_TRUE(WriteReturns([&] { return platform::WriteWholeFile(path, "new"); }, err)) << path;
    EXPECT_EQ(err, 0) << path << ": " << std::strerror(err);
    if (named) {
      ::close(fds[1]);
      char buffer[64];
      EXPECT_EQ(::read(fds[0], buffer, sizeof buffer), 3);
    } else {
      int status = 0;
      ::waitpid(reader, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader did not get the bytes";
    }
    ::close(fds[0]);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 7);  // no temporary left
}

// A settings file made private by its owner stays private when replaced.
TEST(WholeFile, KeepsAPrivateFilePrivate) {
  test::TempDir dir;
  const std::string path = dir / "tamberlo.ini";
  WriteFile(path, "old");
  ::chmod(path.c_str(), 0600);
  ASSERT_EQ(platform::WriteWholeFile(path, "new"), 0);
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadFile(path), "new");
}

}  // namespace
}  // namespace tamberlo::app
