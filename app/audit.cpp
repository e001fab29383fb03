/*
 * Turns the walk's notices into CSV rows. AuditSink adds a row to SelectionAudit when a file is
 * judged, marks the row waiting when a copy run selects the file, and fills in the outcome once
 * the copy is listed and done. SelectionAudit keeps rows and their paths in two buffers and writes
 * each row in judged order once it is neither waiting nor the last. It gathers the text for large
 * writes and then drops what it wrote. KeptAudit owns the scratch file such an audit writes to,
 * and later copies it whole to the path the user saves to.
 */
#include "app/audit.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/problem_reason.h"
#include "engine/judge.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "platform/terminal.h"
#include "platform/whole_file.h"

namespace tamberlo::app {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kHeader =
    "path,size,accessed,modified,created,conditions met,selection,why left out,outcome,reason";

std::string_view ChoiceText(AuditChoice choice) {
  switch (choice) {
    // Empty for a selected file, because the selection column already says "selected" and this
    // column only gives why a file was left out.
    case AuditChoice::kSelected: return "";
    case AuditChoice::kDate: return "date";
    case AuditChoice::kExcludedName: return "excluded name";
    case AuditChoice::kUnreadable: return "unreadable time";
    case AuditChoice::kStopped: return "stopped";
  }
  return "";
}

std::string_view OutcomeText(AuditOutcome outcome) {
  switch (outcome) {
    case AuditOutcome::kNone: return "";
    case AuditOutcome::kCopied: return "copied";
    case AuditOutcome::kAlreadyThere: return "already there";
    case AuditOutcome::kFailed: return "failed";
    case AuditOutcome::kNotCopied: return "not copied (stopped)";
  }
  return "";
}

// The ticked conditions the file's times met: "accessed modified".
std::string ConditionsMet(std::uint8_t held) {
  std::string out;
  for (auto [bit, name] : {std::pair{engine::kAccessBit, "accessed"}, std::pair{engine::kModifiedBit, "modified"},
                           std::pair{engine::kCreatedBit, "created"}}) {
    // The bits are tested in a fixed order, so a mask holding the access and created bits always
    // gives "accessed created".
    if (!(held & bit)) continue;
    if (!out.empty()) out.push_back(' ');
    out.append(name);
  }
  return out;
}

// The walk's verdict as the audit names it.
AuditChoice ChoiceOf(engine::Verdict verdict) {
  switch (verdict) {
    case engine::Verdict::kSelected: return AuditChoice::kSelected;
    case engine::Verdict::kDate: return AuditChoice::kDate;
    case engine::Verdict::kExcludedName: return AuditChoice::kExcludedName;
    case engine::Verdict::kUnreadable: return AuditChoice::kUnreadable;
    case engine::Verdict::kStopped: return AuditChoice::kStopped;
  }
  return AuditChoice::kStopped;
}

}  // namespace

std::string CsvField(std::string_view text) {
  // For example, a,b becomes "a,b" with quotes, and He said "hi" becomes "He said ""hi""". Text
  // without any of the four characters is returned unchanged.
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string IsoLocalTime(const platform::Timespec& time) {
  const auto local = platform::ToLocal(time);
  if (!local) return {};
  // Written digit by digit: a large tree has three of these per file.
  char text[32];
  char* at = text;
  auto put = [&at](long value, int digits) {
    // Fills the next |digits| characters from the right, one decimal digit each, so 7 with 2
    // digits gives "07". Only the lowest |digits| digits of the value are kept.
    for (int i = digits - 1; i >= 0; --i, value /= 10) at[i] = static_cast<char>('0' + value % 10);
    at += digits;
  };
  put(local->year, 4);
  *at++ = '-';
  put(local->month, 2);
  *at++ = '-';
  put(local->day, 2);
  *at++ = 'T';
  put(local->hour, 2);
  *at++ = ':';
  put(local->minute, 2);
  *at++ = ':';
  put(local->second, 2);
  // The offset is in seconds: 32400 gives 540 minutes and "+09:00", and -16200 gives 270 minutes
  // and "-04:30". The sign is split off so that the hours and minutes stay positive.
  const long minutes = std::labs(local->utcOffset) / 60;
  *at++ = local->utcOffset < 0 ? '-' : '+';
  put(minutes / 60, 2);
  *at++ = ':';
  put(minutes % 60, 2);
  return std::string(text, at);
}

namespace {

// One row of the CSV file, its line end included.
void AppendRow(std::string& out, const AuditRow& row, std::string_view path) {
  // Valid UTF-8 whatever the name's bytes: a name in a legacy code page is
  // decoded from it.
  out.append(CsvField(platform::DisplayText(path)));
  out.push_back(',');
  if (row.timesRead) {
    out.append(std::to_string(row.size));
    out.push_back(',');
    out.append(IsoLocalTime({row.access, 0}));
    out.push_back(',');
    out.append(IsoLocalTime({row.modified, 0}));
    out.push_back(',');
    if (row.hasCreation) out.append(IsoLocalTime({row.created, 0}));
    out.push_back(',');
    out.append(ConditionsMet(row.held));
  } else {
    // Four commas leave the size, the three times and the conditions met empty, so the row still
    // has ten fields.
    out.append(",,,,");
  }
  out.push_back(',');
  out.append(row.choice == AuditChoice::kSelected ? "selected" : "left out");
  out.push_back(',');
  out.append(ChoiceText(row.choice));
  out.push_back(',');
  out.append(OutcomeText(row.outcome));
  out.push_back(',');
  if (row.error) out.append(CsvField(ErrorText(row.error, 1)));  // English, as the system says errors
  out.append("\r\n");
}

// CSV text gathered before it is passed on: few, large writes.
constexpr std::size_t kWriteBytes = 64 * 1024;
// Held rows and paths are moved to the front of their buffers once this
// many rows before them are written (and they are at least half).
constexpr std::size_t kCompactRows = 4096;

}  // namespace

void SelectionAudit::Start(std::FILE* out) {
  out_ = out;
  text_.append(kByteOrderMark);
  text_.append(kHeader);
  text_.append("\r\n");
  Drain();
}

AuditRow& SelectionAudit::Add(std::string_view path) {
  // Split after the last separator of either system, as the walk joins them.
  std::size_t cut = path.size();
  while (cut > 0 && path[cut - 1] != '/' && path[cut - 1] != '\\') --cut;
  return Append(path.substr(0, cut), path.substr(cut));
}

AuditRow& SelectionAudit::Add(std::string_view folder, std::string_view name) { return Append(folder, name); }

AuditRow& SelectionAudit::Append(std::string_view folder, std::string_view name) {
  Write(true);  // the last row is no longer the last
  AuditRow& row = rows_.emplace_back();
  // The offset counts every path byte appended since the start, so it stays valid after the front
  // of paths_ is erased. PathView subtracts pathsBase_ to find it.
  row.pathAt = pathsBase_ + paths_.size();
  row.pathLength = static_cast<std::uint32_t>(folder.size() + name.size());
  paths_.append(folder).append(name);
  return row;
}

void SelectionAudit::Write(bool all) {
  // Without |all|, the last row is held back because FileSelected may still mark it waiting.
  const std::size_t end = all || rows_.empty() ? rows_.size() : rows_.size() - 1;
  // Stopping at the first waiting row keeps rows in judged order, even when a later row is already
  // complete.
  while (front_ < end && !rows_[front_].waiting) {
    const AuditRow& row = rows_[front_];
    AppendRow(text_, row, PathView(row));
    ++front_;
  }
  if (text_.size() >= kWriteBytes) Drain();
  // What is written is forgotten: the buffers keep only what is held.
  if (front_ == rows_.size()) {
    first_ += rows_.size();
    rows_.clear();
    front_ = 0;
    pathsBase_ += paths_.size();
    paths_.clear();
  } else if (front_ >= kCompactRows && front_ * 2 >= rows_.size()) {
    const std::uint64_t cut = rows_[front_].pathAt - pathsBase_;
    rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(front_));
    first_ += front_;
    front_ = 0;
    paths_.erase(0, cut);
    pathsBase_ += cut;
  }
}

void SelectionAudit::Drain() {
  // After the first failure, error_ stays set and nothing more is written. An errno of zero after
  // a failure is reported as EIO.
  if (out_ && !error_ && !text_.empty() && std::fwrite(text_.data(), 1, text_.size(), out_) != text_.size()) {
    error_ = errno ? errno : EIO;
  }
  // The text is cleared whether it was written or dropped, so without an output the audit only
  // counts rows.
  text_.clear();
}

int SelectionAudit::Finish() {
  Write(true);
  Drain();
  if (out_ && !error_) {
    // errno is cleared first, so a value left by an earlier call is not taken as the cause of a
    // flush failure.
    errno = 0;
    if (std::fflush(out_) != 0 || std::ferror(out_)) error_ = errno ? errno : EIO;
  }
  return error_;
}

KeptAudit::KeptAudit(KeptAudit&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      rows_(std::exchange(other.rows_, 0)),
      error_(std::exchange(other.error_, 0)) {}

KeptAudit& KeptAudit::operator=(KeptAudit&& other) noexcept {
  if (this != &other) {
    if (file_) std::fclose(file_);
    file_ = std::exchange(other.file_, nullptr);
    rows_ = std::exchange(other.rows_, 0);
    error_ = std::exchange(other.error_, 0);
  }
  return *this;
}

KeptAudit::~KeptAudit() {
  if (file_) std::fclose(file_);
}

int KeptAudit::Open() {
  if (file_) std::fclose(file_);
  rows_ = 0;
  error_ = 0;
  file_ = platform::OpenScratchFile(error_);
  return error_;
}

void KeptAudit::Finish(SelectionAudit& audit) {
  const int error = audit.Finish();
  if (!error_) error_ = error;
  // Added counts every row the audit was given, written or not, so Empty is true only for a run
  // that judged no file.
  rows_ = audit.Added();
}

int KeptAudit::Save(const std::string& path) const {
  if (error_) return error_;
  if (!file_) return EBADF;
  platform::OutputFile out;
  if (int err = out.Open(path)) return err;
  // The audit left the position at the end of the scratch file, so it is rewound; a second Save
  // rewinds again.
  if (std::fseek(file_, 0, SEEK_SET) != 0) return errno;
  std::string chunk(kWriteBytes, '\0');
  while (true) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file_);
    if (got > 0) {
      if (int err = out.Write(std::string_view(chunk).substr(0, got))) return err;
    }
    if (got < chunk.size()) break;
  }
  if (std::ferror(file_)) {
    // The error flag is cleared so that a later Save can try again. This return comes before
    // Commit is reached.
    std::clearerr(file_);
    return EIO;
  }
  return out.Commit();
}

AuditSink::AuditSink(engine::IWalkSink& inner, const engine::IRunConditions& conditions, SelectionAudit& audit)
    : RelaySink(inner), audit_(audit), capacityCheck_(conditions.CapacityCheck()) {}

void AuditSink::FileJudged(std::string_view folder, std::string_view name, const platform::FileAttributes& attributes,
                           const engine::JudgeResult& judged, engine::Verdict verdict) {
  AuditRow& row = audit_.Add(folder, name);
  row.choice = ChoiceOf(verdict);
  // For an unreadable file only the error is kept. timesRead stays false, so its size, times and
  // conditions are written empty.
  if (verdict == engine::Verdict::kUnreadable) {
    row.error = judged.error;
  } else {
    row.size = attributes.size;
    row.access = attributes.lastAccess.sec;
    row.modified = attributes.lastWrite.sec;
    row.created = attributes.creation.sec;
    row.timesRead = true;
    row.hasCreation = attributes.hasCreation;
    row.checked = judged.checked;
    row.held = judged.held;
  }
  RelaySink::FileJudged(folder, name, attributes, judged, verdict);
}

void AuditSink::FileSelected(std::string_view folder, std::string_view name, std::uint64_t size) {
  if (audit_.Held() > 0) {
    // The last row belongs to the file just judged, because Write(false) never writes the last
    // row.
    AuditRow& row = audit_.Last();
    // A copy run waits for what becomes of its copy (a capacity check has
    // nothing more to note).
    if (!capacityCheck_) {
      row.outcome = AuditOutcome::kNotCopied;  // until its copy is done
      row.waiting = true;
      waiting_.push_back(audit_.Added() - 1);
    }
  }
  RelaySink::FileSelected(folder, name, size);
}

void AuditSink::AddProcessed(std::string_view sourcePath, std::uint64_t size) {
  // Files dropped by a Stop before their turn are never released: they
  // keep "not copied".
  std::size_t current = kNoRow;
  // Pops rows in selection order up to the one whose path is |sourcePath|, and releases the rows
  // passed over. If none matches, the queue is emptied and current stays kNoRow.
  while (!waiting_.empty()) {
    const std::size_t index = waiting_.front();
    waiting_.pop_front();
    if (audit_.PathIs(audit_.Row(index), sourcePath)) {
      current = index;
      break;
    }
    audit_.Row(index).waiting = false;  // dropped: it stays "not copied"
  }
  // Its outcome comes later, after other files' lines where several are
  // copied at once, but in the same order.
  if (!capacityCheck_) started_.push_back(current);
  audit_.WriteDone();
  RelaySink::AddProcessed(sourcePath, size);
}

std::size_t AuditSink::TakeStarted() {
  // An outcome with nothing queued, as in a capacity check, updates no row.
  if (started_.empty()) return kNoRow;
  const std::size_t index = started_.front();
  started_.pop_front();
  return index;
}

void AuditSink::AlreadyThere(std::string_view sourcePath) {
  const std::size_t index = TakeStarted();
  if (index != kNoRow) {
    AuditRow& row = audit_.Row(index);
    row.outcome = AuditOutcome::kAlreadyThere;
    row.waiting = false;
    audit_.WriteDone();
  }
  RelaySink::AlreadyThere(sourcePath);
}

void AuditSink::FileCopied(std::string_view sourcePath, int error) {
  const std::size_t index = TakeStarted();
  if (index != kNoRow) {
    AuditRow& row = audit_.Row(index);
    row.outcome = error ? AuditOutcome::kFailed : AuditOutcome::kCopied;
    row.error = error;
    row.waiting = false;
    audit_.WriteDone();
  }
  RelaySink::FileCopied(sourcePath, error);
}

}  // namespace tamberlo::app
