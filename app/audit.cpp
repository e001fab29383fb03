#include "app/audit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/problem_reason.h"
#include "engine/judge.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "platform/whole_file.h"

namespace tamberlo::app {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kHeader =
    "path,size,accessed,modified,created,conditions met,selection,why left out,outcome,reason";

std::string_view ChoiceText(AuditChoice choice) {
  switch (choice) {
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
  const long minutes = std::labs(local->utcOffset) / 60;
  *at++ = local->utcOffset < 0 ? '-' : '+';
  put(minutes / 60, 2);
  *at++ = ':';
  put(minutes % 60, 2);
  return std::string(text, at);
}

std::string SelectionAudit::ToCsv() const {
  std::string out(kByteOrderMark);
  out.append(kHeader);
  out.append("\r\n");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const AuditRow& row = rows[i];
    // Valid UTF-8 whatever the name's bytes: a name in a legacy code page is
    // decoded from it.
    out.append(CsvField(platform::DisplayText(PathOf(row))));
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
  return out;
}

AuditRow& SelectionAudit::Add(std::string_view path) {
  AuditRow& row = rows.emplace_back();
  row.path = paths.Add(path);
  return row;
}

AuditRow& SelectionAudit::Add(std::string_view folder, std::string_view name) {
  AuditRow& row = rows.emplace_back();
  row.path = paths.Add(folder, name);
  return row;
}

int SelectionAudit::Save(const std::string& path) const { return platform::WriteWholeFile(path, ToCsv()); }

AuditSink::AuditSink(engine::IWalkSink& inner, const engine::IRunConditions& conditions, SelectionAudit& audit)
    : RelaySink(inner), audit_(audit), capacityCheck_(conditions.CapacityCheck()) {}

void AuditSink::FileJudged(std::string_view folder, std::string_view name, const platform::FileAttributes& attributes,
                           const engine::JudgeResult& judged, engine::Verdict verdict) {
  AuditRow& row = audit_.Add(folder, name);
  row.choice = ChoiceOf(verdict);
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
  if (!audit_.rows.empty()) {
    AuditRow& row = audit_.rows.back();
    if (!capacityCheck_) row.outcome = AuditOutcome::kNotCopied;  // until its copy is done
    waiting_.push_back(audit_.rows.size() - 1);
  }
  RelaySink::FileSelected(folder, name, size);
}

void AuditSink::AddProcessed(std::string_view sourcePath, std::uint64_t size) {
  // Files dropped by a Stop before their turn are never released: they
  // keep "not copied".
  std::size_t current = kNoRow;
  while (!waiting_.empty()) {
    const std::size_t index = waiting_.front();
    waiting_.pop_front();
    if (audit_.paths.Equals(audit_.rows[index].path, sourcePath)) {
      current = index;
      break;
    }
  }
  // Its outcome comes later, after other files' lines where several are
  // copied at once, but in the same order.
  if (!capacityCheck_) started_.push_back(current);
  RelaySink::AddProcessed(sourcePath, size);
}

std::size_t AuditSink::TakeStarted() {
  if (started_.empty()) return kNoRow;
  const std::size_t index = started_.front();
  started_.pop_front();
  return index;
}

void AuditSink::AlreadyThere(std::string_view sourcePath) {
  const std::size_t index = TakeStarted();
  if (index != kNoRow) audit_.rows[index].outcome = AuditOutcome::kAlreadyThere;
  RelaySink::AlreadyThere(sourcePath);
}

void AuditSink::FileCopied(std::string_view sourcePath, int error) {
  const std::size_t index = TakeStarted();
  if (index != kNoRow) {
    AuditRow& row = audit_.rows[index];
    row.outcome = error ? AuditOutcome::kFailed : AuditOutcome::kCopied;
    row.error = error;
  }
  RelaySink::FileCopied(sourcePath, error);
}

}  // namespace tamberlo::app
