// Data safety of a copy on the media people copy to: names the destination
// folds together, links on either side, killed runs, file systems without
// owners or modes, sources that change while they are copied, folder modes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>

#include "engine/copy_run.h"
#include "engine/names.h"
#include "engine/walker.h"
#include "platform/codepage.h"
#include "test_media.h"
#include "test_util.h"
#include "tree_fixture.h"

namespace tamberlo::engine {
namespace {

using test::ReadFile;
using test::WriteFile;
namespace fs = std::filesystem;

class SafetyTest : public test::TreeFixture {
 protected:
  SafetyTest() : TreeFixture(platform::LocalDay(2024, 1, 1)) {}
  void TearDown() override {
    platform::SetLegacyCodePage(932);
    TreeFixture::TearDown();
  }

  // A file the default condition selects.
  void NewFile(const std::string& path, const std::string& content) {
    WriteFile(path, content);
    test::SetTimes(path, test::LocalSeconds(2024, 3, 1), test::LocalSeconds(2024, 2, 1));
  }
  void Rewalk() {
    sink = test::RecordingSink{};
    Walk();
  }
  // Every file below |root| with its content, by relative path.
  static std::map<std::string, std::string> Contents(const std::string& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = ReadFile(e.path());
    }
    return out;
  }
};

// Names that the destination file system takes for one name, and names that
// only the code page 932 conversion could bring together. Whatever the file
// system folds, the first file copied stays and the second gets a failure
// line; a second run changes nothing.
TEST_F(SafetyTest, NamesTheDestinationTakesForOneNeverReplaceEachOther) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    int codePage;
    std::size_t failures;
    std::vector<std::string> exactNames;  // when given: the destination's listing, exactly
  };
  const Case cases[] = {
      {"file names differing in case", {"report.txt", "REPORT.TXT"}, 1252, 1, {}},
      {"folders differing in case, merged", {"Docs/a.txt", "docs/a.txt"}, 1252, 1, {}},
      {"accented letters", {"Ä.txt", "ä.txt"}, 1252, 1, {}},
      {"full-width letters", {"ａｂｃ.txt", "ＡＢＣ.txt"}, 1252, 1, {}},
      {"names meeting after the conversion", {"報告A.txt", "報告a.txt"}, 932, 1, {}},
      {"Western names in 1252 keep their own names",
       {"Crème.DOC", "Pokémon Card.JPG", "Report–Final.TXT"},
       1252,
       0,
       {"Crème.DOC", "Pokémon Card.JPG", "Report–Final.TXT"}},
  };
  test::FuseMedium medium(test::FuseMedium::Kind::kExfat, dir.path());
  if (!medium.Mounted()) GTEST_SKIP() << "no exFAT medium: " << medium.Why();

  // With several files copied at once the first file, being the largest,
  // is done last: the name still goes to it, as in a walk of one file at a
  // time.
  for (unsigned jobs : {1u, 4u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", jobs " + std::to_string(jobs));
      conditions.jobs = jobs;
      fs::remove_all(src);
      fs::create_directories(src);
      dst = medium.Path() + "/dst";
      fs::remove_all(dst);
      fs::create_directories(dst);
      platform::SetLegacyCodePage(c.codePage);
      for (std::size_t i = 0; i < c.files.size(); ++i) {
        NewFile(src + "/" + c.files[i], "content " + std::to_string(i) + std::string(i == 0 ? 2 << 20 : 0, 'x'));
      }

      for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        Rewalk();
        ASSERT_EQ(sink.longNames.size(), c.failures) << (sink.longNames.empty() ? "" : sink.longNames[0]);
        std::set<std::string> losers;
        for (const std::string& line : sink.longNames) {
          ASSERT_EQ(line.rfind("【S】" + src + "/", 0), 0u) << line;
          losers.insert(line.substr(std::string("【S】").size() + src.size() + 1));
        }
        // The files that lose are the later ones in walk order.
        std::set<std::string> last;
        for (std::size_t i = sink.processed.size() - c.failures; i < sink.processed.size(); ++i) {
          last.insert(sink.processed[i].substr(src.size() + 1));
        }
        EXPECT_EQ(losers, last);
        // Each file that was copied reads back as itself, under its own name
        // (the file system resolves a folded name to the stored one); a file
        // that was refused reads back as the one that stayed.
        std::set<std::string> stored;
        for (const auto& [rel, content] : Contents(dst)) stored.insert(content);
        for (const std::string& rel : c.files) {
          const std::string mine = ReadFile(src + "/" + rel);
          if (!losers.count(rel)) EXPECT_TRUE(stored.count(mine)) << rel << " was lost";
          else EXPECT_TRUE(stored.count(mine) == 0) << rel << " replaced a file of this run";
        }
        EXPECT_EQ(stored.size(), c.files.size() - c.failures);
        if (!c.exactNames.empty()) {
          EXPECT_EQ(test::ListTree(dst), c.exactNames);
        }
        EXPECT_TRUE(test::NoTemporaryFiles(dst));
      }
    }
  }
}

// Every form a file system that folds names may take a character for: the
// simple case mappings (the upcase tables of exFAT and NTFS), the full ones
// and case folding (ext4, APFS, ZFS, servers that fold), the canonical and
// compatibility forms some of them normalise by, and case folding after
// decomposition.
std::u16string Units(UChar32 c) {
  if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
  return {static_cast<char16_t>(0xD7C0 + (c >> 10)), static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
}

std::vector<std::string> FoldedForms(UChar32 c) {
  std::vector<std::string> out;
  const auto add = [&](const std::u16string& units) { out.push_back(platform::Utf16ToUtf8(units)); };
  for (UChar32 mapped : {u_toupper(c), u_tolower(c), u_totitle(c), u_foldCase(c, U_FOLD_CASE_DEFAULT),
                         u_foldCase(c, U_FOLD_CASE_EXCLUDE_SPECIAL_I)}) {
    add(Units(mapped));
  }
  const std::u16string self = Units(c);
  UErrorCode status = U_ZERO_ERROR;
  char16_t buffer[64];
  const auto take = [&](int32_t n) {
    if (U_SUCCESS(status) && n <= 64) add(std::u16string(buffer, static_cast<std::size_t>(n)));
    status = U_ZERO_ERROR;
  };
  const auto* units = reinterpret_cast<const UChar*>(self.data());
  const auto length = static_cast<int32_t>(self.size());
  auto* room = reinterpret_cast<UChar*>(buffer);
  take(u_strToUpper(room, 64, units, length, "", &status));
  take(u_strToLower(room, 64, units, length, "", &status));
  take(u_strFoldCase(room, 64, units, length, U_FOLD_CASE_DEFAULT, &status));
  for (const UNormalizer2* form : {unorm2_getNFDInstance(&status), unorm2_getNFCInstance(&status),
                                   unorm2_getNFKDInstance(&status), unorm2_getNFKCInstance(&status)}) {
    take(unorm2_normalize(form, units, length, room, 64, &status));
  }
  char16_t decomposed[64];
  const int32_t n = unorm2_normalize(unorm2_getNFDInstance(&status), units, length,
                                     reinterpret_cast<UChar*>(decomposed), 64, &status);
  take(u_strFoldCase(room, 64, reinterpret_cast<const UChar*>(decomposed), n, U_FOLD_CASE_DEFAULT, &status));
  return out;
}

// A character that has a key, and any form a folding file system takes it
// for that has one, share it; so do two characters with one such form.
// Every character of the first four planes and the variation selectors.
TEST(FoldedNameKeyForms, EveryFormAFileSystemFoldsByKeepsTheKey) {
  std::map<std::string, std::pair<UChar32, std::string>> keyOfForm;  // form -> first character, its key
  std::size_t keyed = 0;
  for (UChar32 c = 0x80; c <= 0xE01EF; ++c) {
    if (c == 0x40000) c = 0xE0000;
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::vector<std::string> forms = FoldedForms(c);
    const std::string name = platform::Utf16ToUtf8(Units(c));
    const std::optional<std::string> mine = FoldedNameKey(name);
    if (!mine) continue;
    ++keyed;
    for (const std::string& form : forms) {
      if (form == name) continue;
      const std::optional<std::string> theirs = FoldedNameKey(form);
      if (theirs) {
        ASSERT_EQ(*theirs, *mine) << std::hex << "U+" << c << " and its form " << form;
      }
      const auto [at, first] = keyOfForm.emplace(form, std::make_pair(c, *mine));
      if (!first) {
        ASSERT_EQ(at->second.second, *mine)
            << std::hex << "U+" << c << " and U+" << at->second.first << " share the form " << form;
      }
    }
  }
  std::printf("characters beyond ASCII with a key: %zu\n", keyed);
}

// Names whose keys differ are two entries on the media that fold names: in
// one folder, a file for every character with a key that some folding
// takes for another form or whose key is not itself, each of those forms,
// every ASCII letter, digit and sign a name may hold, and a sample of the
// plain ideographs and syllables. Wherever the medium took two names for
// one, their keys are equal; a name the medium refuses is left out.
TEST_F(SafetyTest, NamesWithDifferentKeysAreDifferentEntriesOnTheMedia) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  const auto consider = [&](const std::string& core) {
    const std::string name = "x" + core + "y";
    if (FoldedNameKey(name) && seen.insert(name).second) names.push_back(name);
  };
  for (char c = 0x20; c < 0x7F; ++c) {
    if (c != '/') consider(std::string(1, c));
  }
  for (const char* tilde : {"word_125.~doc", "WORD_125.~DOC", "~$report.docx", "~$REPORT.DOCX"}) consider(tilde);
  std::size_t plain = 0;
  for (UChar32 c = 0x80; c < 0x40000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string core = platform::Utf16ToUtf8(Units(c));
    const std::optional<std::string> key = FoldedNameKey(core);
    if (!key) continue;
    bool folds = *key != core;
    const std::vector<std::string> forms = FoldedForms(c);
    for (const std::string& form : forms) folds = folds || form != core;
    // Hangul syllables decompose alike: a sample of them is enough.
    if ((!folds || (c >= 0xAC00 && c <= 0xD7A3)) && plain++ % 211 != 0) continue;
    consider(core);
    for (const std::string& form : forms) consider(form);
  }
  for (const auto kind : {test::FuseMedium::Kind::kExfat, test::FuseMedium::Kind::kFat}) {
    const bool exfat = kind == test::FuseMedium::Kind::kExfat;
    SCOPED_TRACE(exfat ? "exFAT" : "FAT");
    const std::string work = dir.path() + (exfat ? "/exfat" : "/fat");
    fs::create_directories(work);
    test::FuseMedium medium(kind, work);
    if (!medium.Mounted()) GTEST_SKIP() << "no FUSE medium: " << medium.Why();
    const std::string folder = medium.Path() + "/names";
    fs::create_directories(folder);
    std::size_t made = 0, met = 0, refused = 0;
    for (const std::string& name : names) {
      const std::string path = folder + "/" + name;
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd >= 0) {
        const ssize_t written = ::write(fd, name.data(), name.size());
        ::close(fd);
        ASSERT_EQ(written, static_cast<ssize_t>(name.size())) << name;
        ++made;
        continue;
      }
      if (errno != EEXIST) {
        ++refused;
        continue;
      }
      ++met;
      const std::string earlier = ReadFile(path);
      EXPECT_EQ(FoldedNameKey(earlier), FoldedNameKey(name)) << name << " met " << earlier;
    }
    std::printf("%s: %zu names, %zu made, %zu met an equal key, %zu refused\n", exfat ? "exFAT" : "FAT", names.size(),
                made, met, refused);
    EXPECT_GE(made, 26u);  // a name for every letter at least
  }
}

// Folders the destination folds together merge everything below them, at
// every depth: files and folders three and four levels down that meet at one
// name never replace each other, with any number of jobs, on the first run
// and on the next (when the destination holds what the first one wrote).
TEST_F(SafetyTest, FoldersMergedByFoldingGuardEverythingBelowThem) {
  // Relative path and whether the file is large (still being copied while
  // the walk goes on, with several jobs).
  const std::vector<std::pair<std::string, bool>> files = {
      {"Dir/sub/f.txt", true},        {"dir/sub/f.txt", false},        // a file at the third level
      {"Dir/sub/deep/g.txt", true},   {"dir/SUB/deep/G.TXT", false},   // the fourth, folded twice above it
      {"Dir/sub/only1.txt", false},   {"dir/sub/only2.txt", false},    // no clash: both copied
      {"Dir/sub/k/kept.txt", false},  {"dir/sub/K", false},            // a file where a folder went
      {"dir/sub/m", false},           {"Dir/sub/M/moved.txt", false},  // and the other way round
      {"Dir/a/b/c/d.txt", false},     {"DIR/A/B/C/D.TXT", false},      // five levels, folded at each
  };
  for (auto kind : {test::FuseMedium::Kind::kExfat, test::FuseMedium::Kind::kFat}) {
    const bool exfat = kind == test::FuseMedium::Kind::kExfat;
    test::TempDir work;
    test::FuseMedium medium(kind, work.path());
    if (!medium.Mounted()) GTEST_SKIP() << "no FUSE medium: " << medium.Why();
    for (unsigned jobs : {1u, 2u, 4u}) {
      SCOPED_TRACE(std::string(exfat ? "exFAT" : "FAT") + ", jobs " + std::to_string(jobs));
      conditions.jobs = jobs;
      fs::remove_all(src);
      dst = medium.Path() + "/dst";
      fs::remove_all(dst);
      fs::create_directories(dst);
      std::map<std::string, std::string> content;
      for (std::size_t i = 0; i < files.size(); ++i) {
        content[files[i].first] = "file " + std::to_string(i) + std::string(files[i].second ? 3 << 20 : 0, 'x');
        NewFile(src + "/" + files[i].first, content[files[i].first]);
      }
      for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        Rewalk();
        const std::set<std::string> lines(sink.longNames.begin(), sink.longNames.end());
        // Every file is either in the destination as itself (read through its
        // own name, which the file system folds to the stored one) or has a
        // failure line, its own or one of its folders'.
        std::map<std::string, int> copiedUnder;  // folded path: files found there as themselves
        int failed = 0;
        for (const auto& [rel, mine] : content) {
          std::string folded = rel;
          for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          bool reported = false;
          for (std::size_t at = rel.size(); at != std::string::npos && at > 0; at = rel.rfind('/', at - 1)) {
            if (lines.count("【S】" + src + "/" + rel.substr(0, at))) reported = true;
          }
          const bool there = fs::is_regular_file(dst + "/" + rel) && ReadFile(dst + "/" + rel) == mine;
          if (there) ++copiedUnder[folded];
          EXPECT_TRUE(there || reported) << rel << " was lost without a failure line";
          EXPECT_FALSE(there && reported) << rel << " is there but has a failure line";
          if (reported) ++failed;
          EXPECT_LE(copiedUnder[folded], 1) << rel << " and another file both claim one name";
        }
        // One of each clashing pair fails; nothing else does.
        EXPECT_EQ(failed, 5) << ::testing::PrintToString(sink.longNames);
        EXPECT_TRUE(test::NoTemporaryFiles(dst));
      }
    }
  }
}

// Links on either side never make the copy write outside its destination or
// copy itself into itself.
TEST_F(SafetyTest, LinksNeverLeadTheCopyOutOfItsDestinationOrIntoItself) {
  const std::string elsewhere = dir / "elsewhere";
  const std::string outside = elsewhere + "/victim.txt";
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::vector<std::string> failureLines;  // relative to the source
  };
  const std::string mediaRoot = dir / "media";
  const Case cases[] = {
      {"a source link to a folder that holds the destination",
       [&] {
         dst = mediaRoot + "/backup";
         NewFile(mediaRoot + "/photo.jpg", "photo");
         fs::create_directory_symlink(mediaRoot, src + "/usb-drive");
       },
       {"usb-drive/backup"}},
      {"a source link to the destination itself",
       [&] { fs::create_directory_symlink(dst, src + "/self"); },
       {"self"}},
      {"a link in the destination where a folder goes",
       [&] {
         NewFile(src + "/docs/a.txt", "mine");
         fs::create_directory_symlink(elsewhere, dst + "/docs");
       },
       {"docs", "docs/a.txt"}},
      {"a file in the destination where a folder goes",
       [&] {
         NewFile(src + "/docs/a.txt", "mine");
         WriteFile(dst + "/docs", "a file of the user's");
       },
       {"docs", "docs/a.txt"}},
      {"a link in the destination where a file goes",
       [&] {
         NewFile(src + "/a.txt", "mine");
         fs::create_symlink(outside, dst + "/a.txt");
       },
       {}},
      // The destination's folders that the run has not opened yet are its
      // too: the link is met before the run writes into the folder.
      {"a source link to a folder already in the destination",
       [&] {
         NewFile(dst + "/a/old.txt", "old");
         fs::create_directories(src + "/a");
         fs::create_directory_symlink(dst + "/a", src + "/a/link");
       },
       {"a/link"}},
      {"a source link into a folder deep in the destination, that the copy does not reach",
       [&] {
         NewFile(dst + "/p/q/r/old.txt", "old");
         fs::create_directories(src + "/a/b");
         fs::create_directory_symlink(dst + "/p/q", src + "/a/b/link");
       },
       {"a/b/link"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& p : {src, dst, elsewhere, mediaRoot}) fs::remove_all(p);
    dst = dir / "dst";
    fs::create_directories(src);
    fs::create_directories(dst);
    WriteFile(outside, "not to be touched");
    NewFile(src + "/top.txt", "top");
    c.arrange();
    fs::create_directories(dst);
    const auto outsideBefore = Contents(elsewhere);

    for (int run = 1; run <= 2; ++run) {
      SCOPED_TRACE("run " + std::to_string(run));
      Rewalk();
      std::vector<std::string> expected;
      for (const std::string& rel : c.failureLines) expected.push_back("【S】" + src + "/" + rel);
      EXPECT_EQ(sink.longNames, expected);
      EXPECT_EQ(Contents(elsewhere), outsideBefore) << "something was written outside the destination";
      EXPECT_EQ(ReadFile(dst + "/top.txt"), "top");
      EXPECT_FALSE(fs::exists(dst + "/usb-drive/backup/usb-drive")) << "the copy copied itself";
      EXPECT_FALSE(fs::exists(dst + "/self/top.txt")) << "the copy copied itself";
      for (const std::string& refused : {dst + "/a/link", dst + "/a/b/link"}) {
        EXPECT_TRUE(!fs::exists(refused) || fs::is_empty(refused)) << "the copy copied itself";
      }
    }
    if (fs::exists(src + "/a.txt")) {
      EXPECT_FALSE(fs::is_symlink(dst + "/a.txt"));
      EXPECT_EQ(ReadFile(dst + "/a.txt"), "mine");
    }
    if (fs::exists(mediaRoot + "/photo.jpg")) {
      EXPECT_EQ(ReadFile(dst + "/usb-drive/photo.jpg"), "photo");
    }
  }
}

// A source inside its destination (named by its path, or through a link):
// the copy runs, and nothing is written into the source or below it. Its
// mirror of a subfolder named like the source's own folder would land on
// the source's files; that folder gets a failure line instead.
TEST_F(SafetyTest, ASourceInsideItsDestinationIsNeverWrittenTo) {
  struct Case {
    const char* what;
    std::string source;  // the path the walk is given
  };
  const std::string inner = dst + "/x";
  fs::create_directory_symlink(inner, dir / "alias");
  for (const Case& c : {Case{"by its path", inner}, Case{"through a link", dir / "alias"}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(inner);
    NewFile(inner + "/f.txt", "the source's own");
    NewFile(inner + "/x/f.txt", "would land on it");
    src = c.source;
    for (bool check : {true, false}) {
      conditions.capacityCheck = check;
      Rewalk();
      const std::vector<std::string> expected =
          check ? std::vector<std::string>{} : std::vector<std::string>{"【S】" + src + "/x", "【S】" + src + "/x/f.txt"};
      EXPECT_EQ(sink.longNames, expected) << (check ? "check" : "copy");
      EXPECT_EQ(sink.processed.size(), 2u);
      EXPECT_EQ(ReadFile(inner + "/f.txt"), "the source's own");
      EXPECT_EQ(ReadFile(inner + "/x/f.txt"), "would land on it");
    }
    EXPECT_EQ(ReadFile(dst + "/f.txt"), "the source's own");
    EXPECT_TRUE(test::NoTemporaryFiles(dst));
  }
  conditions.capacityCheck = false;
}

// Bind mounts, in a private mount namespace: a folder shown at two places is
// one folder. A source shown inside its destination, a destination folder
// showing a source folder, and a source folder showing a destination folder:
// nothing is written into the source, and the copy never copies itself.
TEST_F(SafetyTest, BindMountsNeverLetTheCopyWriteIntoItsSourceOrCopyItself) {
  struct Case {
    const char* what;
    std::function<bool()> arrange;  // in the namespace; false when mounting failed
    std::string source;
    std::vector<std::string> failureLines;  // relative to the source
    std::vector<std::pair<std::string, std::string>> after;  // path: content ("" when missing)
  };
  const std::string bound = dir / "bound";
  const auto bind = [](const std::string& from, const std::string& to) {
    fs::create_directories(to);
    return test::RunCommand("mount --bind '" + from + "' '" + to + "'");
  };
  const Case cases[] = {
      {"the source, a bind mount of a folder inside the destination",
       [&] {
         NewFile(dst + "/x/f.txt", "the source's own");
         NewFile(dst + "/x/x/f.txt", "would land on it");
         return bind(dst + "/x", bound);
       },
       bound,
       {"x", "x/f.txt"},
       {{dst + "/x/f.txt", "the source's own"}, {dst + "/x/x/f.txt", "would land on it"},
        {dst + "/f.txt", "the source's own"}}},
      {"a destination folder, a bind mount of a source folder",
       [&] {
         NewFile(src + "/sub/x.txt", "the source's own");
         NewFile(src + "/m/x.txt", "would land on it");
         return bind(src + "/sub", dst + "/m");
       },
       src,
       {"m", "m/x.txt"},
       {{src + "/sub/x.txt", "the source's own"}, {dst + "/sub/x.txt", "the source's own"}}},
      {"a source folder, a bind mount of a folder already in the destination",
       [&] {
         NewFile(dst + "/a/old.txt", "old");
         NewFile(src + "/top.txt", "top");
         return bind(dst + "/a", src + "/a/b");  // met before the run opens the destination's a
       },
       src,
       {"a/b"},
       {{dst + "/top.txt", "top"}, {dst + "/a/old.txt", "old"}, {dst + "/a/b/old.txt", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& p : {src, dst, bound}) fs::remove_all(p);
    fs::create_directories(src);
    fs::create_directories(dst);
    const std::string out = dir / "report";
    const pid_t child = ::fork();
    if (child == 0) {
      if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          !c.arrange()) {
        ::_exit(77);
      }
      std::string report;
      for (int run = 1; run <= 2; ++run) {
        sink = test::RecordingSink{};
        engine::CopySubTree(c.source, dst, conditions, sink, sink.stop);
        for (const std::string& line : sink.longNames) report += line + "\n";
      }
      for (const auto& [path, content] : c.after) {
        report += path + ": " + (fs::exists(path) ? ReadFile(path) : std::string()) + "\n";
      }
      test::WriteFile(out, report);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "bind mounts in a private namespace are not permitted here";
    std::string expected;
    for (int run = 1; run <= 2; ++run) {
      for (const std::string& rel : c.failureLines) expected += "【S】" + c.source + "/" + rel + "\n";
    }
    for (const auto& [path, content] : c.after) expected += path + ": " + content + "\n";
    EXPECT_EQ(ReadFile(out), expected);
  }
}

// A bind mount shows a folder at a second place, and walking up from there
// never meets the folders above the first: the relation is decided by
// identity (in a private mount namespace).
TEST(SafetyFolderChecks, BindMountsAreSeenThrough) {
  test::TempDir dir;
  fs::create_directories(dir / "src/inner/deeper");
  fs::create_directories(dir / "shown");
  fs::create_directories(dir / "shownDeeper");
  const std::string src = dir / "src", out = dir / "report";
  const pid_t child = ::fork();
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount((src + "/inner").c_str(), (dir / "shown").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount((src + "/inner/deeper").c_str(), (dir / "shownDeeper").c_str(), nullptr, MS_BIND, nullptr) != 0) {
      ::_exit(77);
    }
    auto text = [](std::optional<Message> m) { return m ? std::to_string(static_cast<int>(*m)) : std::string("-"); };
    test::WriteFile(out, text(CheckFolderFields(src, dir / "shown")) + " " +
                             text(CheckFolderFields(dir / "shown", dir / "shownDeeper")) + " " +
                             text(CheckFolderFields(src + "/inner", dir / "shown")) + " " +
                             text(CheckFolderFields(dir / "shown", src)));
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "bind mounts in a private namespace are not permitted here";
  const auto number = [](Message m) { return std::to_string(static_cast<int>(m)); };
  // Inside the source, at one remove and at two; the same folder; a source
  // shown inside its destination passes.
  EXPECT_EQ(test::ReadFile(out), number(Message::kDestinationInsideSource) + " " +
                                     number(Message::kDestinationInsideSource) + " " + number(Message::kSameFolder) +
                                     " -");
}

// A run killed at any point leaves no partial file under a real name: a new
// file is missing, a replaced one is the old one. The next run removes the
// temporary files the killed one left and copies everything.
TEST_F(SafetyTest, AKilledRunLeavesNoPartialFileUnderARealName) {
  const std::string big(24 << 20, 'n');  // three chunks of the copy loop
  NewFile(src + "/1-replaced.bin", big);
  NewFile(src + "/2-new.bin", big);
  struct Point {
    const char* what;
    int chunk;  // killed at this call between two chunks, counted over the run
  };
  const Point points[] = {{"in the first file", 1}, {"at its last chunk", 3}, {"in the second file", 4}};
  for (const Point& point : points) {
    SCOPED_TRACE(point.what);
    fs::remove_all(dst);
    WriteFile(dst + "/1-replaced.bin", "old content");
    pid_t child = ::fork();
    if (child == 0) {
      struct KillingSink : test::RecordingSink {
        int chunks = 0, killAt = 0;
        void BetweenChunks() override {
          if (++chunks == killAt) ::raise(SIGKILL);
        }
      } killing;
      killing.killAt = point.chunk;
      engine::CopySubTree(src, dst, conditions, killing, killing.stop);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFSIGNALED(status)) GTEST_SKIP() << "the copy ran in one piece here (a reflink file system?)";

    EXPECT_EQ(ReadFile(dst + "/1-replaced.bin").size() == big.size() ? big : std::string("old content"),
              ReadFile(dst + "/1-replaced.bin"));
    EXPECT_TRUE(!fs::exists(dst + "/2-new.bin") || ReadFile(dst + "/2-new.bin") == big);
    EXPECT_FALSE(test::NoTemporaryFiles(dst)) << "the killed run should have left its temporary file";

    Rewalk();
    EXPECT_TRUE(sink.longNames.empty());
    EXPECT_EQ(test::ListTree(dst), (std::vector<std::string>{"1-replaced.bin", "2-new.bin"}));
    EXPECT_EQ(ReadFile(dst + "/2-new.bin"), big);
  }
}

// A temporary file of a process that is still running is not ours to take.
TEST_F(SafetyTest, TemporaryFilesOfLiveProcessesStay) {
  NewFile(src + "/a.txt", "a");
  const std::string live = dst + "/.tmbrl~" + std::to_string(::getppid()) + "~7.tmp";
  const std::string look_alike = dst + "/.tmbrl~notanumber~7.tmp";
  WriteFile(live, "in progress elsewhere");
  WriteFile(look_alike, "a user's file");
  Walk();
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(look_alike));
}

// The sweep removes only what provably came from this program: a user's own
// file whose name merely looks like a temporary file of ours stays, on every
// medium; the temporary file a killed run left is removed where the file
// system keeps its mark (ext4, tmpfs), and left alone where nothing can
// prove it ours (exFAT).
TEST_F(SafetyTest, OnlyTemporaryFilesProvablyOursAreSwept) {
  pid_t gone = ::fork();  // a process number that is free now
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string lookAlike = ".tmbrl~" + std::to_string(gone) + "~1.tmp", oldStyle = ".tmbrl~99999~1.tmp";
  const std::string big(24 << 20, 'n');  // three chunks of the copy loop
  NewFile(src + "/a.bin", big);
  struct ShmFolder {  // a folder on tmpfs
    std::string path = [] {
      std::string pattern = "/dev/shm/tmbrl-test-XXXXXX";
      return ::mkdtemp(pattern.data()) ? pattern : std::string();
    }();
    ~ShmFolder() {
      std::error_code ec;
      if (!path.empty()) fs::remove_all(path, ec);
    }
  } shm;
  test::FuseMedium exfat(test::FuseMedium::Kind::kExfat, dir.path());
  const struct {
    const char* what;
    std::string folder;  // empty: not available here
    bool swept;          // the killed run's temporary file is removed
  } media[] = {
      {"the test folder's file system", dir / "local", true},
      {"tmpfs", shm.path, true},
      {"exFAT", exfat.Mounted() ? exfat.Path() : std::string(), false},
  };
  for (const auto& medium : media) {
    SCOPED_TRACE(medium.what);
    if (medium.folder.empty()) {
      std::printf("skipped on %s: %s\n", medium.what, exfat.Mounted() ? "no folder" : exfat.Why().c_str());
      continue;
    }
    dst = medium.folder + "/dst";
    fs::remove_all(dst);
    WriteFile(dst + "/a.bin", "old content");  // replaced: written under a temporary name
    WriteFile(dst + "/" + lookAlike, "a user's own file");
    WriteFile(dst + "/" + oldStyle, "another of the user's files");
    pid_t child = ::fork();
    if (child == 0) {
      struct KillingSink : test::RecordingSink {
        void BetweenChunks() override { ::raise(SIGKILL); }
      } killing;
      engine::CopySubTree(src, dst, conditions, killing, killing.stop);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the copy ran in one piece";
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dst)) {
      const std::string name = e.path().filename().string();
      if (name.rfind(".tmbrl~" + std::to_string(child) + "~", 0) == 0) left.push_back(name);
    }
    ASSERT_EQ(left.size(), 1u) << "the killed run should have left its temporary file";

    Rewalk();
    EXPECT_EQ(ReadFile(dst + "/" + lookAlike), "a user's own file");
    EXPECT_EQ(ReadFile(dst + "/" + oldStyle), "another of the user's files");
    EXPECT_EQ(fs::exists(dst + "/" + left[0]), !medium.swept);
    EXPECT_EQ(ReadFile(dst + "/a.bin"), big);
    fs::remove_all(dst);
  }
}

// With several jobs, copies finish out of order and wait, complete, for
// their turn to take their names. Such a copy keeps its mark until then: a
// run killed meanwhile leaves a temporary file that the next run sweeps.
TEST_F(SafetyTest, ACompleteCopyWaitingForItsNameIsStillOurs) {
  NewFile(src + "/a.bin", "the new content");
  fs::create_directories(dst);
  const pid_t child = ::fork();
  if (child == 0) {
    platform::CopyCache cache;
    const platform::DirHandle srcDir = platform::OpenDirPath(src);
    const platform::DirHandle dstDir = platform::OpenDirPath(dst);
    platform::StageTarget target;
    target.dir = dstDir;  // a named temporary file, as beside a file that stands there
    platform::StagedCopy staged;
    if (platform::StageCopy(srcDir, "a.bin", target, nullptr, cache, staged) != 0) ::_exit(1);
    ::raise(SIGKILL);  // complete, not yet named
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the copy failed: " << WEXITSTATUS(status);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dst)) left.push_back(e.path().filename().string());
  ASSERT_EQ(left.size(), 1u);
  ASSERT_EQ(left[0].rfind(".tmbrl~" + std::to_string(child) + "~", 0), 0u) << left[0];
  EXPECT_EQ(ReadFile(dst + "/" + left[0]), "the new content");
  EXPECT_EQ(platform::SweepFolder(platform::OpenDirPath(dst), nullptr), 0);
  EXPECT_FALSE(fs::exists(dst + "/" + left[0])) << "a temporary file of a killed run was left";
}

// FAT holds no owners, no Unix modes and no extended attributes: what it
// cannot hold is passed over, and every file is copied.
TEST_F(SafetyTest, FileSystemsWithoutOwnersOrModesTakeEveryFile) {
  test::FuseMedium medium(test::FuseMedium::Kind::kFat, dir.path());
  if (!medium.Mounted()) GTEST_SKIP() << "no FAT medium: " << medium.Why();
  dst = medium.Path() + "/dst";
  fs::create_directories(dst);
  NewFile(src + "/a.txt", "alpha");
  NewFile(src + "/sub/b.txt", "bravo");
  ::chmod((src + "/a.txt").c_str(), 0640);
  ::setxattr((src + "/a.txt").c_str(), "user.note", "x", 1, 0);
  ::chmod((src + "/sub").c_str(), 0750);
  Walk();
  EXPECT_TRUE(sink.longNames.empty()) << sink.longNames[0];
  EXPECT_EQ(ReadFile(dst + "/a.txt"), "alpha");
  EXPECT_EQ(ReadFile(dst + "/sub/b.txt"), "bravo");
  EXPECT_LE(std::abs(test::Stat(dst + "/a.txt").st_mtime - test::Stat(src + "/a.txt").st_mtime), 2);
}

// A file that grows while it is copied is copied once more; one that keeps
// changing fails, and no torn copy takes its name.
TEST_F(SafetyTest, ASourceChangingDuringItsCopy) {
  const std::string path = src + "/log.txt";
  struct Case {
    const char* what;
    int changes;  // how many chunk boundaries change the source
    bool copied;
  };
  for (const Case& c : {Case{"changed once", 1, true}, Case{"changing all the time", 1000, false}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dst);
    fs::create_directories(dst);
    NewFile(path, std::string(20 << 20, 'l'));
    struct AppendingSink : test::RecordingSink {
      std::string path;
      int left = 0;
      int calls = 0;
      void BetweenChunks() override {
        if (left-- <= 0) return;
        if (++calls == 1) {
          std::ofstream(path, std::ios::app) << "another line\n";  // it grows
        } else {
          test::SetTimes(path, 1700000000, 1700000000 + calls);  // it is written again in place
        }
      }
    } appending;
    appending.path = path;
    appending.left = c.changes;
    engine::CopySubTree(src, dst, conditions, appending, appending.stop);
    if (c.copied) {
      EXPECT_TRUE(appending.longNames.empty());
      EXPECT_EQ(ReadFile(dst + "/log.txt"), ReadFile(path));
    } else {
      EXPECT_EQ(appending.longNames, std::vector<std::string>{"【S】" + path});
      EXPECT_FALSE(fs::exists(dst + "/log.txt"));
    }
    EXPECT_TRUE(test::NoTemporaryFiles(dst));
  }
}

// Mirrored folders keep their permission bits and group; a read-only source
// folder never blocks writing into its copy, on the first run or the next,
// for a user without root's privileges.
TEST_F(SafetyTest, FoldersKeepTheirModesAndReadOnlyOnesStayWritableForTheCopy) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the walk as another user";
  NewFile(src + "/private/key.pem", "secret");
  NewFile(src + "/readonly/a.txt", "a");
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) ::chown(e.path().c_str(), 65534, 65534);
  ::chown(dir.path().c_str(), 65534, 65534);
  ::chmod((src + "/private").c_str(), 0710);
  ::chmod((src + "/readonly").c_str(), 0555);
  pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    Walk();
    bool first = sink.longNames.empty();
    sink = test::RecordingSink{};
    Walk();
    ::_exit(first && sink.longNames.empty() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::chmod((src + "/readonly").c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "3: could not become another user; 1: a run reported problems";
  EXPECT_EQ(test::Stat(dst + "/private").st_mode & 07777, 0710u);
  EXPECT_EQ(test::Stat(dst + "/readonly").st_mode & 07777, 0555u);
  EXPECT_EQ(ReadFile(dst + "/readonly/a.txt"), "a");
  ::chmod((dst + "/readonly").c_str(), 0755);
}

// The copy is only done when it is on the device: a write-back error met by
// the flush before the end report is a failure line naming the destination.
TEST_F(SafetyTest, AFlushThatFailsIsAProblem) {
  test::FailingDevice device(dir.path());
  if (!device.Mounted()) GTEST_SKIP() << "no failing device: " << device.Why();
  dst = device.Path() + "/dst";
  fs::create_directories(dst);
  NewFile(src + "/big.bin", std::string(60 << 20, 'x'));  // far more than the backing store holds
  Walk();
  EXPECT_EQ(sink.longNames, std::vector<std::string>{"【S】" + dst});
}

// As root, mirrored folders keep their owner and group too.
TEST_F(SafetyTest, FoldersKeepTheirOwnerAsRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  NewFile(src + "/ssl/private/key.pem", "secret");
  ::chown((src + "/ssl/private").c_str(), 0, 65534);
  ::chmod((src + "/ssl/private").c_str(), 0710);
  Walk();
  struct stat st = test::Stat(dst + "/ssl/private");
  EXPECT_EQ(st.st_mode & 07777, 0710u);
  EXPECT_EQ(st.st_gid, 65534u);
}

}  // namespace
}  // namespace tamberlo::engine
