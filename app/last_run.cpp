#include "app/last_run.h"

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <map>

#include "platform/paths.h"
#include "platform/settings_folders.h"
#include "platform/whole_file.h"

namespace tamberlo::app {
namespace {

namespace fs = std::filesystem;

// One line per pair: seconds, TAB, source, TAB, destination. Bytes that
// would break a line or a field ('%', TAB, CR, LF) are written as %XX.
std::string Escaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '%' || c == '\t' || c == '\r' || c == '\n') {
      static const char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Folder(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(platform::PathOfUtf8(path), ec), ec);
  if (ec) p = fs::absolute(platform::PathOfUtf8(path), ec).lexically_normal();
  std::string text = platform::Utf8OfPath(p);
  while (text.size() > 1 && text.back() == platform::kPathSeparator) text.pop_back();
  return text;
}

// The records: the pair's key -> the line's seconds.
std::map<std::string, std::int64_t> ReadRecords(const std::string& file) {
  std::map<std::string, std::int64_t> records;
  std::string bytes;
  if (platform::ReadWholeFile(file, bytes) != 0) return records;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    const std::string_view line(bytes.data() + at, end - at);
    at = end + 1;
    const std::size_t tab = line.find('\t');
    std::int64_t seconds = 0;
    if (tab == std::string_view::npos) continue;
    auto [ptr, ec] = std::from_chars(line.data(), line.data() + tab, seconds);
    if (ec != std::errc() || ptr != line.data() + tab) continue;  // not ours: left out
    records[std::string(line.substr(tab + 1))] = seconds;
  }
  return records;
}

}  // namespace

std::string RunPairKey(const std::string& source, const std::string& destination) {
  return Escaped(Folder(source)) + '\t' + Escaped(Folder(destination));
}

std::optional<std::int64_t> LastSuccessfulRun(const std::string& recordFile, const std::string& source,
                                              const std::string& destination) {
  const auto records = ReadRecords(recordFile);
  const auto found = records.find(RunPairKey(source, destination));
  if (found == records.end()) return std::nullopt;
  return found->second;
}

int RecordSuccessfulRun(const std::string& recordFile, const std::string& source, const std::string& destination,
                        std::int64_t startSeconds) {
  auto records = ReadRecords(recordFile);
  records[RunPairKey(source, destination)] = startSeconds;
  std::string bytes;
  for (const auto& [key, seconds] : records) bytes += std::to_string(seconds) + '\t' + key + '\n';
  platform::MakeFolders(platform::ParentFolder(recordFile));
  return platform::WriteWholeFile(recordFile, bytes, 0600);
}

std::optional<platform::LocalDateTime> DayOfRun(std::int64_t seconds) {
  const auto local = platform::ToLocal(platform::Timespec{seconds, 0});
  if (!local) return std::nullopt;
  return platform::LocalDay(local->year, local->month, local->day);
}

}  // namespace tamberlo::app
