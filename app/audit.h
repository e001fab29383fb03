// The record of a walk's selection: one row per file judged, with its size
// and times, the date conditions its times met, whether it was selected or
// left out and why, and what became of its copy. Written as CSV (RFC 4180,
// UTF-8 with a byte-order mark, CRLF line ends) that a spreadsheet opens as
// it is.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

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
  // rows held share one buffer, so a row costs no allocation of its own).
  std::uint64_t pathAt = 0;
  std::uint32_t pathLength = 0;
  std::uint64_t size = 0;
  // The file's times in seconds since 1970, as the audit shows them (to
  // the second).
  std::int64_t access = 0, modified = 0, created = 0;
  bool timesRead = false;  // false for a file whose attributes could not be read
  bool hasCreation = false;
  bool waiting = false;  // selected in a copy run: what becomes of its copy is still to come
  std::uint8_t checked = 0, held = 0;  // engine::ConditionBit masks
  AuditChoice choice = AuditChoice::kStopped;
  AuditOutcome outcome = AuditOutcome::kNone;
  int error = 0;  // why it could not be read or copied
};

// The rows of a walk's selection, written as CSV as the walk goes: each row
// in the order its file was judged, as soon as nothing can change it any
// more, and then forgotten. What is held is the rows from the oldest file
// whose copy is still under way to the one judged last: a few rows in a
// walk of one file at a time, about the walk's files in flight with
// several.
class SelectionAudit {
 public:
  // Writes the byte-order mark and the header line to |out| at once. |out|
  // stays the caller's; without it the rows are counted only.
  explicit SelectionAudit(std::FILE* out) { Start(out); }
  // An audit whose output is known only later: Start gives it, before the
  // first row.
  SelectionAudit() = default;
  void Start(std::FILE* out);
  SelectionAudit(const SelectionAudit&) = delete;
  SelectionAudit& operator=(const SelectionAudit&) = delete;

  // A new row for the file |path|; the rows before it that nothing can
  // change any more are written first.
  AuditRow& Add(std::string_view path);
  // The same for the file |name| in |folder| (a path ending in a separator).
  AuditRow& Add(std::string_view folder, std::string_view name);
  std::string PathOf(const AuditRow& row) const { return std::string(PathView(row)); }
  bool PathIs(const AuditRow& row, std::string_view path) const { return PathView(row) == path; }

  // Row |number| (rows are numbered from 0 in the order they were added)
  // while it is held: one that is waiting, or any after it.
  AuditRow& Row(std::size_t number) { return rows_[number - first_]; }
  AuditRow& Last() { return rows_.back(); }
  std::size_t Added() const { return first_ + rows_.size(); }
  // The rows not written yet.
  std::size_t Held() const { return rows_.size() - front_; }

  // Writes the rows at the front that nothing can change any more (not
  // waiting, and not the last one, which its selection may still mark).
  void WriteDone() { Write(false); }
  // The walk is over: writes every row left and flushes |out|. Returns 0
  // or the errno value of the first write that failed.
  int Finish();

 private:
  std::string_view PathView(const AuditRow& row) const {
    return std::string_view(paths_).substr(row.pathAt - pathsBase_, row.pathLength);
  }
  AuditRow& Append(std::string_view folder, std::string_view name);
  void Write(bool all);
  void Put(std::string_view bytes);
  void Drain();

  std::FILE* out_ = nullptr;
  std::vector<AuditRow> rows_;  // rows_[i] is row first_ + i
  std::size_t first_ = 0;
  std::size_t front_ = 0;  // rows_ before it are written
  std::string paths_;      // the paths of rows_, paths_[0] at pathsBase_
  std::uint64_t pathsBase_ = 0;
  std::string text_;  // CSV text not passed to |out| yet
  int error_ = 0;
};

// A run's audit kept for saving later (the window's "Save selection
// audit"): its CSV in a scratch file (platform::OpenScratchFile), on disk
// rather than in memory, gone when this is destroyed or replaced.
class KeptAudit {
 public:
  KeptAudit() = default;
  KeptAudit(KeptAudit&& other) noexcept;
  KeptAudit& operator=(KeptAudit&& other) noexcept;
  ~KeptAudit();

  // Opens a new scratch file. Returns 0 or an errno value (kept: Save
  // returns it).
  int Open();
  // Where SelectionAudit writes; nullptr when Open failed.
  std::FILE* File() const { return file_; }
  // Takes the end of |audit|, which wrote to File().
  void Finish(SelectionAudit& audit);
  // No row is kept (no run, or one that judged no file).
  bool Empty() const { return rows_ == 0; }
  // Writes the CSV as the whole new content of |path| (a complete file or
  // none). Returns 0 or an errno value.
  int Save(const std::string& path) const;

 private:
  std::FILE* file_ = nullptr;
  std::size_t rows_ = 0;
  int error_ = 0;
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
