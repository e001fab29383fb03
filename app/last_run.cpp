/*
 * Keeps, for each source and destination pair, the start time of its last successful run in a
 * tab-separated text file, and turns that record into the date conditions of a "since the last
 * run" copy. Every access reads the whole file into a map keyed by RunPairKey. FindLastRun sorts
 * what the map holds for a pair into states. LastRunRecordProblem turns a state into a message,
 * and PlanSinceLastRun weighs it against the dates the user gave. RecordSuccessfulRun rewrites all
 * lines at once, and a file that cannot be read or is beyond the limits is never rewritten.
 */
#include "app/last_run.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <map>

#include "app/texts.h"
#include "platform/fs.h"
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
  // Each escaped byte becomes '%' and two hex digits: a TAB (0x09) gives "%09". Escaping '%'
  // itself keeps this unambiguous, since a literal "%09" in a name is written "%2509".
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
  // weakly_canonical resolves links for the part of the path that exists. If it fails, the path is
  // only made absolute and lexically normalised.
  fs::path p = fs::weakly_canonical(fs::absolute(platform::PathOfUtf8(path), ec), ec);
  if (ec) p = fs::absolute(platform::PathOfUtf8(path), ec).lexically_normal();
  std::string text = platform::Utf8OfPath(p);
  while (text.size() > 1 && text.back() == platform::kPathSeparator) text.pop_back();
  return text;
}

// The records: the pair's key -> the line's seconds. Returns 0 (also when
// there is no file yet) or an errno value: EFBIG for a file or a line beyond
// the limits, which is then not used at all.
int ReadRecords(const std::string& file, std::map<std::string, std::int64_t>& records) {
  records.clear();
  std::string bytes;
  // A missing file counts as no records, so the first record starts a fresh file. Any other error,
  // including one for the size limit, is returned.
  if (int err = platform::ReadWholeFile(file, bytes, kLastRunFileMax)) return err == ENOENT ? 0 : err;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    // One over-long line makes the whole file unusable. The records are cleared so none of them is
    // used or written back.
    if (end - at > kLastRunLineMax) {
      records.clear();
      return EFBIG;
    }
    const std::string_view line(bytes.data() + at, end - at);
    // When the last line has no newline, this steps one past the end and the loop stops.
    at = end + 1;
    const std::size_t tab = line.find('\t');
    std::int64_t seconds = 0;
    if (tab == std::string_view::npos) continue;
    // The field before the first TAB must be an integer in full: "12x" is skipped. Everything
    // after that TAB, including the key's own TAB, is the key. A later line with the same key
    // overwrites an earlier one.
    auto [ptr, ec] = std::from_chars(line.data(), line.data() + tab, seconds);
    if (ec != std::errc() || ptr != line.data() + tab) continue;  // not ours: left out
    records[std::string(line.substr(tab + 1))] = seconds;
  }
  return 0;
}

std::string WithFile(const Text& text, const std::string& file, int langNum) {
  std::string out(text.For(langNum));
  out.replace(out.find("%1"), 2, file);
  return out;
}

}  // namespace

std::string RunPairKey(const std::string& source, const std::string& destination) {
  return Escaped(Folder(source)) + '\t' + Escaped(Folder(destination));
}

std::optional<std::int64_t> LastSuccessfulRun(const std::string& recordFile, const std::string& source,
                                              const std::string& destination) {
  std::map<std::string, std::int64_t> records;
  // A read error or an over-limit file gives the same empty result as a pair with no record.
  if (ReadRecords(recordFile, records) != 0) return std::nullopt;
  const auto found = records.find(RunPairKey(source, destination));
  if (found == records.end()) return std::nullopt;
  return found->second;
}

LastRunRecord FindLastRun(const std::string& recordFile, const std::string& source, const std::string& destination,
                          std::int64_t nowSeconds) {
  LastRunRecord record;
  std::map<std::string, std::int64_t> records;
  if (int err = ReadRecords(recordFile, records)) {
    record.state = LastRunRecord::State::kUnreadable;
    record.error = err;
    return record;
  }
  const auto found = records.find(RunPairKey(source, destination));
  if (found == records.end()) return record;
  record.seconds = found->second;
  // A start later than now was never a run of this clock's: it would select
  // nothing and then be taken for the last success.
  record.future = record.seconds > nowSeconds;
  // A past time that ToLocal cannot convert has no day. That gives kUnusable with future false,
  // which LastRunRecordProblem reports as kRunRecordNoDay.
  record.day = record.future ? std::nullopt : DayOfRun(record.seconds);
  record.state = record.day ? LastRunRecord::State::kUsable : LastRunRecord::State::kUnusable;
  return record;
}

std::string LastRunRecordProblem(const LastRunRecord& record, const std::string& recordFile, int langNum) {
  using State = LastRunRecord::State;
  switch (record.state) {
    case State::kUsable: return std::string();
    case State::kNone: return std::string(texts::kNoRunRecorded.For(langNum));
    case State::kUnusable:
      return WithFile(record.future ? texts::kRunRecordFuture : texts::kRunRecordNoDay, recordFile, langNum);
    case State::kUnreadable: break;
  }
  // EFBIG has its own message. Any other errno value is spelled out by strerror in place of "%2".
  if (record.error == EFBIG) return WithFile(texts::kRunRecordTooLarge, recordFile, langNum);
  std::string text = WithFile(texts::kRunRecordUnreadable, recordFile, langNum);
  text.replace(text.find("%2"), 2, std::strerror(record.error));
  return text;
}

SinceLastRunPlan PlanSinceLastRun(const std::string& recordFile, const std::string& source,
                                  const std::string& destination, const engine::DateConditions& given,
                                  std::int64_t nowSeconds, int langNum) {
  SinceLastRunPlan plan;
  const LastRunRecord record = FindLastRun(recordFile, source, destination, nowSeconds);
  using State = LastRunRecord::State;
  if (record.state == State::kUsable) {
    plan.dates = SinceLastSuccessDates(*record.day, source);
    plan.mayRecord = true;
    return plan;
  }
  plan.message = LastRunRecordProblem(record, recordFile, langNum);
  // Each of the three date boxes counts. If none is ticked, nothing would select, so the run is
  // refused.
  const bool dated = given.access.checked || given.modified.checked || given.created.checked;
  plan.refused = !dated;
  plan.dates = given;
  // The record is replaced only where it was read: one that cannot be read
  // holds the other pairs' records too.
  plan.mayRecord = dated && record.state != State::kUnreadable;
  // Language 0 joins the parts with "。", the others with ": " and "; ". Example: an unreadable
  // file with a modified date given yields the unreadable text, ": ", the other-dates text, "; ",
  // and the not-recorded text.
  plan.message += langNum == 0 ? "。" : ": ";
  plan.message += (!dated ? texts::kSinceLastRefused : texts::kSinceLastOtherDates).For(langNum);
  if (dated && !plan.mayRecord) {
    plan.message += langNum == 0 ? "。" : "; ";
    plan.message += texts::kSinceLastNotRecorded.For(langNum);
  }
  return plan;
}

int RecordSuccessfulRun(const std::string& recordFile, const std::string& source, const std::string& destination,
                        std::int64_t startSeconds) {
  std::map<std::string, std::int64_t> records;
  // The file is read first so the other pairs' lines are kept. A read error returns before
  // anything is written.
  if (int err = ReadRecords(recordFile, records)) return err;
  records[RunPairKey(source, destination)] = startSeconds;
  std::string bytes;
  // The map iterates in key order, so each rewrite lists the pairs sorted by key.
  for (const auto& [key, seconds] : records) bytes += std::to_string(seconds) + '\t' + key + '\n';
  platform::MakeFolders(platform::ParentFolder(recordFile));
  return platform::WriteWholeFile(recordFile, bytes, 0600);
}

engine::DateConditions SinceLastSuccessDates(const platform::LocalDateTime& day, const std::string& source) {
  engine::DateConditions dates;
  dates.modified = {true, day};
  // Created as well where the file system keeps birth times.
  platform::FileAttributes folder;
  // Created is ticked only when the source's attributes can be read and report a creation time.
  // The day is set either way.
  dates.created = {platform::ReadAttributesOfPath(source, folder) == 0 && folder.hasCreation, day};
  dates.combine = engine::Combine::kOr;
  return dates;
}

std::optional<platform::LocalDateTime> DayOfRun(std::int64_t seconds) {
  const auto local = platform::ToLocal(platform::Timespec{seconds, 0});
  // LocalDay keeps only the year, month and day of the converted time.
  if (!local) return std::nullopt;
  return platform::LocalDay(local->year, local->month, local->day);
}

}  // namespace tamberlo::app
