// The record of a walk's selection: one row per file judged, with its size
// and times, the date conditions its times met, whether it was selected or
// left out and why, and what became of its copy. Written as CSV (RFC 4180,
// UTF-8 with a byte-order mark, CRLF line ends) that a spreadsheet opens as
// it is.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "app/chunked_list.h"
#include "app/text_blocks.h"
#include "engine/conditions.h"
#include "engine/sink.h"
#include "platform/localtime.h"

namespace tamberlo::app {

enum class AuditChoice : std::uint8_t {
  kSelected,
  kDate,          // left out: its dates do not meet the conditions
  kExcludedName,  // left out: an exclusion by name
  kUnreadable,    // left out: its attributes or a needed time could not be read
  kStopped,       // left out: the run was stopped before its turn
};

enum class AuditOutcome : std::uint8_t {
  kNone,  // nothing to copy: left out, or a capacity check
  kCopied,
  kAlreadyThere,  // its copy was there already and was left as it is
  kFailed,
  kNotCopied,  // selected, but the run was stopped before it was copied
};

struct AuditRow {
  // The source file, as the walk names it: PathOf(row) (the paths of the
  // rows share large blocks, so a row costs no allocation of its own).
  TextBlocks::Ref path;
  std::uint64_t size = 0;
  // The file's times in seconds since 1970, as the audit shows them (to
  // the second): a large tree has hundreds of thousands of rows.
  std::int64_t access = 0, modified = 0, created = 0;
  bool timesRead = false;  // false for a file whose attributes could not be read
  bool hasCreation = false;
  std::uint8_t checked = 0, held = 0;  // engine::ConditionBit masks
  AuditChoice choice = AuditChoice::kStopped;
  AuditOutcome outcome = AuditOutcome::kNone;
  int error = 0;  // why it could not be read or copied
};

struct SelectionAudit {
  // Chunks and blocks that are never moved: a large tree's rows grow
  // without copying what is there.
  ChunkedList<AuditRow> rows;
  TextBlocks paths;

  // A new row for the file |path|.
  AuditRow& Add(std::string_view path);
  // The same for the file |name| in |folder| (a path ending in a separator).
  AuditRow& Add(std::string_view folder, std::string_view name);
  std::string PathOf(const AuditRow& row) const { return paths.Text(row.path); }

  // The CSV file's bytes.
  std::string ToCsv() const;
  // Writes the CSV as the whole new content of |path| (a complete file or
  // none). Returns 0 or an errno value.
  int Save(const std::string& path) const;
};

// One field of a CSV row: quoted when it holds a comma, a quote or a line
// break (quotes doubled), otherwise as it is.
std::string CsvField(std::string_view text);

// "2024-06-01T09:30:05+09:00": the local time with the zone's offset then in
// force; empty when the time is outside the calendar's range.
std::string IsoLocalTime(const platform::Timespec& time);

// Passes the walk on to |inner| and notes every file judged in |audit|, with
// the walk's verdict on it. |conditions| tells whether the run is a capacity
// check.
class AuditSink : public engine::RelaySink {
 public:
  AuditSink(engine::IWalkSink& inner, const engine::IRunConditions& conditions, SelectionAudit& audit);

  void FileJudged(std::string_view folder, std::string_view name, const platform::FileAttributes& attributes,
                  const engine::JudgeResult& judged, engine::Verdict verdict) override;
  void FileSelected(std::string_view folder, std::string_view name, std::uint64_t size) override;
  void AddProcessed(std::string_view sourcePath, std::uint64_t size) override;
  void AlreadyThere(std::string_view sourcePath) override;
  void FileCopied(std::string_view sourcePath, int error) override;

 private:
  SelectionAudit& audit_;
  bool capacityCheck_;
  // Selected rows not yet released by the walk, oldest first (the walk
  // releases files in the order it selected them).
  std::deque<std::size_t> waiting_;
  // The rows of the files listed whose outcome has not come yet, oldest
  // first (kNoRow for one not found).
  static constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);
  std::deque<std::size_t> started_;
  std::size_t TakeStarted();
};

}  // namespace tamberlo::app
