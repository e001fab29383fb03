// Helpers for tests on real, small trees in temporary folders.
#pragma once

#include <sys/stat.h>
#ifdef _WIN32
#include <process.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/run_stop.h"
#include "engine/sink.h"
#include "platform/fs.h"
#include "platform/localtime.h"
#include "platform/paths.h"

namespace tamberlo::test {

namespace fs = std::filesystem;

// |path| with '/' between its parts: the tests spell paths so on every
// system (Windows takes either separator).
inline std::string Slashed(std::string_view path) {
  std::string out(path);
#ifdef _WIN32
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
#endif
  return out;
}

// A fresh folder under TMPDIR, removed with everything in it afterwards.
class TempDir {
 public:
  TempDir() {
#ifdef _WIN32
    // No mkdtemp: a name of the process and a counter, made exclusively.
    static int counter = 0;
    for (;;) {
      const fs::path candidate = fs::temp_directory_path() / ("tmbrl-test-" + std::to_string(::_getpid()) + "-" +
                                                              std::to_string(++counter));
      if (fs::create_directory(candidate)) {
        path_ = Slashed(platform::Utf8OfPath(candidate));
        break;
      }
    }
#else
    std::string pattern = (fs::temp_directory_path() / "tmbrl-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
#endif
  }
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

#ifndef _WIN32
// Runs |prepare| in a child process that has become another user (nobody,
// 65534): what a local user other than the one running the test does.
inline bool AsAnotherUser(const std::function<void()>& prepare) {
  pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    prepare();
    ::_exit(0);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

// Paths are UTF-8 (std::filesystem would read a narrow one in the ANSI code
// page on Windows).
inline void WriteFile(const std::string& path, const std::string& content) {
  fs::create_directories(platform::PathOfUtf8(path).parent_path());
  std::ofstream(platform::PathOfUtf8(path), std::ios::binary) << content;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(platform::PathOfUtf8(path), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline struct tm CalendarFields(int y, int mo, int d, int h, int mi, int s) {
  struct tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  return tm;
}

// Seconds since the epoch of a local time.
inline std::int64_t LocalSeconds(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
#ifdef _WIN32
  // The system's zone, as the program reads it (the C runtime would read TZ).
  platform::LocalDateTime local = platform::LocalDay(y, mo, d);
  local.hour = h, local.minute = mi, local.second = s;
  return platform::FromLocal(local)->sec;
#else
  struct tm tm = CalendarFields(y, mo, d, h, mi, s);
  tm.tm_isdst = -1;
  return mktime(&tm);
#endif
}

// Seconds since the epoch of a UTC time.
inline std::int64_t UtcSeconds(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  struct tm tm = CalendarFields(y, mo, d, h, mi, s);
#ifdef _WIN32
  return _mkgmtime(&tm);
#else
  return timegm(&tm);
#endif
}

// Makes |levels| nested folders named |name| below |base| with relative
// calls (the path soon exceeds what path calls take). Returns the deepest
// folder's path and leaves it open in |deepest|.
inline std::string MakeDeepFolders(const std::string& base, int levels, const std::string& name,
                                   platform::DirHandle& deepest) {
  deepest = platform::OpenDirPath(base);
  std::string path = base;
  for (int i = 0; i < levels && deepest.Valid(); ++i) {
    bool created = false;
    deepest = platform::MakeAndOpenDestinationDirAt(deepest, name.c_str(), created);
    path += "/" + name;
  }
  return path;
}

inline void SetTimes(const std::string& path, std::int64_t atime, std::int64_t mtime, long nsec = 0) {
#ifdef _WIN32
  // Windows keeps times in steps of 100 ns.
  auto fileTime = [nsec](std::int64_t sec) {
    const auto ticks = static_cast<std::uint64_t>((sec + 11644473600LL) * 10000000LL + nsec / 100);
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
  };
  const FILETIME access = fileTime(atime), write = fileTime(mtime);
  const std::wstring wide = fs::u8path(path).wstring();
  HANDLE h = ::CreateFileW(wide.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    ::SetFileTime(h, nullptr, &access, &write);
    ::CloseHandle(h);
  }
#else
  struct timespec t[2] = {{static_cast<time_t>(atime), nsec}, {static_cast<time_t>(mtime), nsec}};
  ::utimensat(AT_FDCWD, path.c_str(), t, AT_SYMLINK_NOFOLLOW);
#endif
}

#ifndef _WIN32

inline struct stat Stat(const std::string& path) {
  struct stat st{};
  ::stat(path.c_str(), &st);
  return st;
}
#endif

// Every path below |root|, relative, sorted; folders end in "/".
inline std::vector<std::string> ListTree(const std::string& root) {
  std::vector<std::string> out;
  const fs::path top = platform::PathOfUtf8(root);
  for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
    std::string rel = Slashed(platform::Utf8OfPath(fs::relative(it->path(), top)));
    if (it->is_directory() && !it->is_symlink()) rel += "/";
    out.push_back(rel);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// True when nothing below |root| carries the copy's temporary-name prefix.
inline bool NoTemporaryFiles(const std::string& root) {
  for (const auto& e : fs::recursive_directory_iterator(platform::PathOfUtf8(root))) {
    if (platform::Utf8OfPath(e.path().filename()).rfind(".tmbrl~", 0) == 0) return false;
  }
  return true;
}

// A run's stop that a test's sink carries: a sink assigned afresh holds a
// stop not raised.
struct SinkStop : engine::RunStop {
  SinkStop() = default;
  SinkStop(const SinkStop&) : RunStop() {}
  SinkStop& operator=(const SinkStop&) {
    Clear();
    return *this;
  }
};

// Records what a walk reports; can raise |stop|, the stop a test hands to
// the walk with it, after N passes of waiting work.
class RecordingSink : public engine::IWalkSink {
 public:
  void AddProcessed(std::string_view path, std::uint64_t size) override {
    total += size;
    processed.push_back(Slashed(path));
    if (onProcessed) onProcessed(path);
  }
  void AddLongName(std::string_view line) override { longNames.push_back(Slashed(line)); }
  void SetCaption(std::string_view caption) override { captions.push_back(Slashed(caption)); }
  void ProcessMessages() override {
    ++messagePasses;
    if (abortAfterPasses && messagePasses == abortAfterPasses) stop.Raise();
    if (onMessages) onMessages();
  }

  std::vector<std::string> processed, longNames, captions;
  std::uint64_t total = 0;
  int messagePasses = 0;
  int abortAfterPasses = 0;
  SinkStop stop;
  std::function<void()> onMessages;
  std::function<void(std::string_view)> onProcessed;  // runs before the file's copy
};

// True under wine, where every path is also a path of the host (bounded by
// its PATH_MAX) and links cannot be made.
inline bool RunningUnderWine() {
#ifdef _WIN32
  return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
  return false;
#endif
}

// The attributes of what |path| names, links followed (all zero when they
// cannot be read).
inline platform::FileAttributes Attributes(const std::string& path) {
  platform::FileAttributes a;
  if (platform::ReadAttributesOfPath(path, a) != 0) a = {};
  return a;
}

// True when the file system of |folder| takes two names that differ only in
// case for one (Windows' file systems, and wine's view of any).
inline bool NamesIgnoreCase(const std::string& folder) {
  const std::string probe = folder + "/case-probe";
  std::ofstream(platform::PathOfUtf8(probe)) << "x";
  std::error_code ec;
  const bool same = fs::exists(platform::PathOfUtf8(folder + "/CASE-PROBE"), ec);
  fs::remove(platform::PathOfUtf8(probe), ec);
  return same;
}

// Gives |path| the permission bits |mode|; Windows has none (nothing).
inline void SetMode(const std::string& path, unsigned mode) {
#ifdef _WIN32
  (void)path, (void)mode;
#else
  ::chmod(path.c_str(), mode);
#endif
}

// Makes a FIFO at |path|; false where the system has none (Windows).
inline bool MakeFifo(const std::string& path) {
#ifdef _WIN32
  (void)path;
  return false;
#else
  return ::mkfifo(path.c_str(), 0644) == 0;
#endif
}

// Makes a symbolic link |path| to |target| (dangling when nothing is
// there). False where none can be made: Windows without the privilege or
// developer mode, and wine.
inline bool MakeLink(const std::string& target, const std::string& path) {
#ifdef _WIN32
  const std::wstring link = fs::u8path(path).wstring(), to = fs::u8path(target).wstring();
  if (!::CreateSymbolicLinkW(link.c_str(), to.c_str(), 0x2 /* SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE */)) {
    return false;
  }
  const DWORD attributes = ::GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
  return ::symlink(target.c_str(), path.c_str()) == 0;
#endif
}
inline constexpr const char* kNoLinks = "no symbolic link can be made here (Windows without the privilege, wine)";

// Sets (or with null, removes) an environment variable.
inline void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
  ::_putenv_s(name, value ? value : "");
#else
  if (value) ::setenv(name, value, 1);
  else ::unsetenv(name);
#endif
}

// Sets TZ for one test and restores it afterwards.
class ScopedTimeZone {
 public:
  // On Windows the zone is the system's setting and TZ is not read: a test
  // cannot change it as it goes.
  static constexpr const char* kNotOnWindows = "the time zone is the system's setting on Windows, not TZ";
  static constexpr bool Applies() {
#ifdef _WIN32
    return false;
#else
    return true;
#endif
  }

  // Whether a case for |zone| can run in this process. On Linux always (the
  // zone is set for it). On Windows the system's zone is fixed for the
  // process; under wine it is the zone of the host's TZ when the process
  // starts, so a case runs in the process started with TZ=|zone| (the Windows
  // build runs the date tables once per zone, tests/CMakeLists.txt) and skips
  // with NotHere in the others.
  static bool Runs(const char* zone) {
#ifdef _WIN32
    const char* tz = std::getenv("TZ");
    return RunningUnderWine() && tz != nullptr && std::string(tz) == zone;
#else
    (void)zone;
    return true;
#endif
  }
  static std::string NotHere(const char* zone) {
    return std::string(kNotOnWindows) + ": this case runs under wine in the process started with TZ=" + zone;
  }

  explicit ScopedTimeZone(const char* zone) {
    if (!Applies()) return;
    if (const char* old = std::getenv("TZ")) old_ = old, hadOld_ = true;
    SetVariable("TZ", zone);
    platform::ReloadTimeZone();
  }
  ~ScopedTimeZone() {
    if (!Applies()) return;
    SetVariable("TZ", hadOld_ ? old_.c_str() : nullptr);
    platform::ReloadTimeZone();
  }

 private:
  std::string old_;
  bool hadOld_ = false;
};

}  // namespace tamberlo::test
