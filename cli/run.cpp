#include "cli/run.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/audit.h"
#include "app/fit.h"
#include "app/histogram.h"
#include "app/ini_file.h"
#include "app/last_run.h"
#include "app/long_name_list.h"
#include "app/problem_reason.h"
#include "app/settings.h"
#include "app/settings_paths.h"
#include "app/texts.h"
#include "app/tree_copy.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "engine/run_stop.h"
#include "engine/copy_run.h"
#include "engine/messages.h"
#include "engine/walker.h"
#include "lastaccess/machine_store.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "platform/localtime.h"
#include "platform/paths.h"
#include "platform/settings_folders.h"
#include "platform/space.h"
#include "platform/terminal.h"
#include "platform/whole_file.h"
#include "version.h"

namespace tamberlo::cli {
namespace {

namespace texts = app::texts::cli;
using app::Fill;

// "tamberlo-cli: " and |text|, a line on |err|.
void Diagnose(std::FILE* err, std::string_view text) {
  Print(err, "tamberlo-cli: %.*s\n", static_cast<int>(text.size()), text.data());
}

// An output file as a message names it: "-" is standard output.
std::string ShownPath(std::FILE* err, const std::string& path, int lang) {
  if (path == kStandardOutput) return std::string(texts::kStandardOutputName.For(lang));
  return ForStream(err, path);
}

// Line breaks of the window's texts, for a terminal.
std::string Lines(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

bool IsTerminal(std::FILE* file) { return platform::IsTerminal(file); }

class Output;

// Receives the walk: the processed list, the long-name list and the
// progress meter. A list written to a file or a pipe holds the bytes
// themselves; one written to a terminal is shown as text with its control
// characters escaped (a crafted name must not act on the terminal).
class CliSink : public engine::IWalkSink {
 public:
  // |reasons|: each problem also goes to |err| with its reason. A list
  // that cannot be written is said once on |err| and written no more.
  CliSink(Output& list, char listEnd, Output& problems, ProgressMeter& meter, int lang, std::FILE* reasons,
          std::FILE* err, bool check);

  void AddProcessed(std::string_view path, std::uint64_t size) override;
  // The list stays one plain path per line (scripts read it): a file
  // already there is counted, not marked.
  void AlreadyThere(std::string_view) override {
    ++alreadyThere_;
    alreadyThereBytes_ += TakeStartedSize();
  }
  // A file that was processed but not copied counts as a problem only.
  void FileCopied(std::string_view, int error) override {
    const std::uint64_t size = TakeStartedSize();
    if (!error) return;
    ++failed_;
    failedBytes_ += size;
  }
  // Writes the problem list kept for a file (not a terminal): its form
  // depends on every line.
  void WriteProblems();
  void AddLongName(std::string_view line) override;
  void SetCaption(std::string_view) override {}
  void ProcessMessages() override {
    SayReason(0);
    meter_.Tick();
  }
  void BetweenChunks() override { meter_.ChunkDone(); }
  void LastProblemReason(int error) override { SayReason(error); }
  // The problem just added, with its reason (the walk's error, or its form).
  void SayReason(int error) {
    if (!reasons_ || pending_.empty()) return;
    meter_.Clear();
    Print(reasons_, "tamberlo-cli: %s: %s\n", ForStream(reasons_, pending_).c_str(),
                 app::ProblemReason(pending_, error, lang_).c_str());
    pending_.clear();
  }
  void Flushing() override { meter_.Say(engine::MessageText(engine::Message::kFlushing, lang_)); }

  std::uint64_t Files() const { return files_; }
  std::uint64_t Total() const { return total_; }
  std::uint64_t LongNames() const { return longNames_; }
  std::uint64_t AlreadyThereFiles() const { return alreadyThere_; }
  std::uint64_t AlreadyThereBytes() const { return alreadyThereBytes_; }
  std::uint64_t FailedFiles() const { return failed_; }
  std::uint64_t FailedBytes() const { return failedBytes_; }

 private:
  Output& list_;
  char listEnd_;
  Output& problems_;
  ProgressMeter& meter_;
  int lang_;
  bool listShown_, problemsShown_;
  std::FILE* reasons_;
  std::FILE* err_;
  std::string pending_;  // a problem whose reason may follow
  std::vector<std::string> problemLines_;
  std::uint64_t files_ = 0, total_ = 0, longNames_ = 0;
  std::uint64_t alreadyThere_ = 0, alreadyThereBytes_ = 0;
  std::uint64_t failed_ = 0, failedBytes_ = 0;
  bool check_;
  std::deque<std::uint64_t> startedSizes_;  // of the files listed whose outcome has not come yet

  std::uint64_t TakeStartedSize() {
    if (startedSizes_.empty()) return 0;
    const std::uint64_t size = startedSizes_.front();
    startedSizes_.pop_front();
    return size;
  }
};

// The counting walk: a capacity check that only feeds the meter's totals.
class CountSink : public engine::IWalkSink {
 public:
  explicit CountSink(ProgressMeter& meter) : meter_(meter) {}
  void AddProcessed(std::string_view path, std::uint64_t size) override { meter_.Counted(path, size); }
  void AddLongName(std::string_view) override {}
  void SetCaption(std::string_view) override {}
  void ProcessMessages() override { meter_.Tick(); }

 private:
  ProgressMeter& meter_;
};

// An output file named on the command line; "-" is standard output, which
// is flushed but not closed. A file takes its name only when finished
// (platform::OutputStream); a device or pipe is written as it comes.
class Output {
 public:
  // False (with the reason in errno) when the file cannot be created.
  bool Open(const std::string& path, std::FILE* standardOutput) {
    path_ = path;
    if (path.empty()) return true;
    if (path == kStandardOutput) {
      file_ = standardOutput;
      return true;
    }
    if (int error = stream_.Open(path)) {
      errno = error;
      return false;
    }
    file_ = stream_.File();
    owned_ = true;
    return true;
  }
  std::FILE* get() const { return file_; }
  // The file while writing it has not failed.
  std::FILE* Writable() const { return failed_ ? nullptr : file_; }

  // After a write: when it failed (a reader that went away, a full disk),
  // says so once on |err|; the file is written no more, and the run goes on.
  void Check(std::FILE* err, int lang) {
    if (failed_ || !file_ || !std::ferror(file_)) return;
    Fail(err, lang, errno);
  }

  // Ends (or flushes) the file and reports a failed write of it, unless
  // that was said already. False when the file is not whole (a file
  // replaced whole keeps what it held).
  bool Finish(std::FILE* err, int lang) {
    if (!file_) return !failed_;
    int reason = 0;
    if (owned_) {
      reason = stream_.Finish();
    } else if (errno = 0; std::fflush(file_) != 0 || std::ferror(file_)) {
      reason = errno ? errno : EIO;
    }
    file_ = nullptr;
    owned_ = false;
    if (reason && !failed_) Fail(err, lang, reason);
    return !failed_;
  }

 private:
  void Fail(std::FILE* err, int lang, int reason) {
    failed_ = true;
    // The path is shown before isatty (in ForStream) can change errno.
    Diagnose(err, Fill(texts::kCannotWrite.For(lang), {ShownPath(err, path_, lang), std::strerror(reason)}));
  }

  std::string path_;
  std::FILE* file_ = nullptr;
  bool owned_ = false;
  bool failed_ = false;
  platform::OutputStream stream_;
};

CliSink::CliSink(Output& list, char listEnd, Output& problems, ProgressMeter& meter, int lang, std::FILE* reasons,
                 std::FILE* err, bool check)
    : list_(list),
      listEnd_(listEnd),
      problems_(problems),
      meter_(meter),
      lang_(lang),
      listShown_(IsTerminal(list.get())),
      problemsShown_(IsTerminal(problems.get())),
      reasons_(reasons),
      err_(err),
      check_(check) {}

void CliSink::AddProcessed(std::string_view path, std::uint64_t size) {
  total_ += size;
  ++files_;
  if (std::FILE* list = list_.Writable()) {
    const std::string shown = listShown_ ? TerminalText(path) : std::string();
    const std::string_view line = listShown_ ? std::string_view(shown) : path;
    if (listShown_) meter_.Clear();  // no progress fragment is left in the line
    platform::WriteText(list, line);
    std::fputc(listEnd_, list);
    if (listShown_) std::fflush(list);
    list_.Check(err_, lang_);
  }
  meter_.FileStarted(path, size);
  // Its outcome follows later (other files' lines may come between where
  // several are copied at once), in the same order.
  if (!check_) startedSizes_.push_back(size);
}

void CliSink::WriteProblems() {
  std::FILE* problems = problems_.Writable();
  if (!problems || problemLines_.empty()) return;
  platform::WriteText(problems,
                      app::EncodeLongNameList(std::vector<std::string_view>(problemLines_.begin(), problemLines_.end())));
  problems_.Check(err_, lang_);
  problemLines_.clear();
}

void CliSink::AddLongName(std::string_view line) {
  SayReason(0);
  if (reasons_) pending_.assign(line);
  ++longNames_;
  if (!problemsShown_) {
    // A file takes the list's form, which depends on every line.
    if (problems_.Writable()) problemLines_.emplace_back(line);
  } else if (std::FILE* problems = problems_.Writable()) {
    meter_.Clear();
    platform::WriteText(problems, TerminalText(line) + "\n");
    problems_.Check(err_, lang_);
  }
}

// --mkdir: creates |path| and its missing parents, and can remove again
// the folders it made (when the folder checks refuse the run).
class MadeDestination {
 public:
  // The reason (an errno value) when the folder cannot be made, else 0.
  int Make(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == platform::kPathSeparator)) path.pop_back();
    path_ = std::move(path);
    return platform::MakeFolderPath(path_, top_);
  }
  // Removes the folders Make created, deepest first, while they are empty.
  void Undo() {
    if (top_.empty()) return;
    for (std::string p = path_; !p.empty(); p = platform::ParentFolder(p)) {
      if (platform::RemoveEmptyFolder(p) != 0 || p == top_) break;
    }
  }

 private:
  std::string path_, top_;
};

// Nobody can answer on a command line (a script, a scheduled job): the
// continue question counts as No, as a user who is done answers it, and
// messages and errors go to standard error.
class CliAsk : public app::IAskUser {
 public:
  explicit CliAsk(std::FILE* err) : err_(err) {}
  void ShowMessage(std::string_view text) override { Print(err_, "%s\n", Lines(text).c_str()); }
  bool Confirm(std::string_view) override { return false; }
  void ShowError(std::string_view text) override { Print(err_, "tamberlo-cli: %s\n", Lines(text).c_str()); }

 private:
  std::FILE* err_;
};

// The initial value of the last-access setting that the window keeps, from
// its per-user (else system-wide) settings file; neither is ever created.
std::optional<std::uint32_t> WindowInitialValue() {
  const app::SettingsFolderCandidates candidates = app::DefaultCandidates(std::string());
  for (const std::string& folder : {candidates.perUser, candidates.systemWide}) {
    if (!platform::IsExistingFolder(folder)) continue;
    return app::ReadSettings(app::IniFile(app::IniFilePathFor(folder, "tamberlo"))).settings.initialValue;
  }
  return std::nullopt;
}

// A folder check's failure as a diagnostic: its text, with the folder it
// is about after its first line ('' for one left empty, "is not a folder"
// where something else stands at the name).
std::string CheckFailureLine(std::FILE* err, std::string_view text, const std::string& source,
                             const std::string& destination, int lang) {
  using engine::Message;
  const std::string* folder = nullptr;
  for (auto [message, named] : {std::pair{Message::kSetSourceFolder, &source},
                                std::pair{Message::kSetDestinationFolder, &destination},
                                std::pair{Message::kSameFolder, &source},
                                std::pair{Message::kNoDestinationFolder, &destination},
                                std::pair{Message::kNoSourceFolder, &source},
                                std::pair{Message::kDestinationInsideSource, &destination}}) {
    if (engine::MessageText(message, lang) == text) folder = named;
  }
  const std::size_t lineEnd = std::min(text.find("\r\n"), text.size());
  std::string line(text.substr(0, lineEnd));
  if (folder && folder->empty()) {
    line += texts::kEmptyFolderName.For(lang);
  } else if (folder) {
    platform::PathKind kind;
    platform::ProbePath(*folder, true, kind);  // a name that cannot be looked at is named as it is
    const bool other = kind == platform::PathKind::kOther;
    line += Fill((other ? texts::kNotAFolder : texts::kFolderNamed).For(lang), {ForStream(err, *folder)});
  }
  return line + Lines(text.substr(lineEnd));
}

// What the command line shows of the Tree Copy command.
class CliView : public app::ITreeCopyView {
 public:
  CliView(const Options& options, const app::RunRequest& request, std::FILE* out, std::FILE* err,
          MadeDestination& made, app::LastAccessState& state)
      : options_(options),
        request_(request),
        state_(state),
        out_(out),
        err_(err),
        made_(made),
        showProgress_(options.progress == ProgressMode::kOn ||
                      (options.progress == ProgressMode::kAuto && !options.quiet && IsTerminal(err))),
        meter_(showProgress_ ? err : nullptr, platform::TickCountMs, [err] { return TerminalColumns(err); }) {
    meter_.SetLangNum(options.conditions.langNum);
  }

  int status = kDone;
  bool ShowsProgress() const { return showProgress_; }
  app::SelectionAudit auditRows;
  // The run's stop, raised by the signal handler.
  const engine::RunStop* stop = nullptr;

  void ShowSinceLastNotice(std::string_view text, bool refused) override {
    // A refusal is always said; a notice only without --quiet.
    if (refused || !options_.quiet) Diagnose(err_, ForStream(err_, text));
    if (!refused) return;
    made_.Undo();
    status = kUsage;
  }
  // The last-access state matters only to a run by access date: the
  // initial value the window keeps, the start value from the store.
  void DatesResolved(const engine::DateConditions& dates) override {
    if (!dates.access.checked) return;
    state_.TakeStoredInitialValue(WindowInitialValue());
    state_.ForgetStartValue();
    const app::AccessClass found = state_.Refresh(false);
    // Where the record is not available (or unreadable) there is nothing to
    // restore, and no restart to announce.
    restoreAfterRun_ = found == app::AccessClass::kBlocked || found == app::AccessClass::kReady;
  }
  void BeginCommand() override {}
  void ShowCheckFailure(std::string_view text) override {
    made_.Undo();
    Diagnose(err_, CheckFailureLine(err_, text, request_.source, request_.destination, Lang()));
    status = kUsage;
  }
  bool BeginWalk() override {
    for (auto [output, path] : {std::pair{&list_, &options_.listPath}, std::pair{&problems_, &options_.problemsPath}}) {
      if (!output->Open(*path, out_)) {
        const int reason = errno;  // before isatty, which sets it
        Diagnose(err_, Fill(texts::kCannotWrite.For(Lang()), {ShownPath(err_, *path, Lang()), std::strerror(reason)}));
        status = kUsage;
        return false;
      }
    }
    // With a list on standard output, the reports go to standard error.
    report_ = list_.get() == out_ || problems_.get() == out_ || options_.auditPath == kStandardOutput ? err_ : out_;
    if (!options_.auditPath.empty()) OpenAudit();
    return true;
  }
  // The counting walk gives the progress line its totals.
  engine::IWalkSink* CountingSink() override {
    if (!showProgress_) return nullptr;
    return &countSink_.emplace(meter_);
  }
  engine::IWalkSink& WalkSink(bool counted) override {
    const bool check = options_.conditions.capacityCheck;
    meter_.Start(check, counted);
    started_ = platform::TickCountMs();
    return sink_.emplace(list_, options_.listEnd, problems_, meter_, Lang(), options_.reasons ? err_ : nullptr, err_,
                         check);
  }
  bool GoOnWithoutFreeSpace(int reason) override {
    Diagnose(err_, Fill(texts::kCannotReadFreeSpace.For(Lang()),
                        {ForStream(err_, request_.destination), std::strerror(reason)}));
    status = kDoneWithProblems;
    return false;
  }
  void ShowFit(const app::FitReport& report) override { fit_ = report; }
  void EndWalk() override {
    sink_->SayReason(0);
    meter_.Finish();
    seconds_ = static_cast<double>(platform::TickCountMs() - started_) / 1000.0;
  }
  bool CloseRequested() const override { return false; }
  bool CapacityCheck() const override { return options_.conditions.capacityCheck; }
  bool AccessDateTicked() const override { return restoreAfterRun_; }
  bool LongNameListEmpty() const override { return sink_->LongNames() == 0; }
  void ShowEndReport(std::string_view text) override {
    bool written = list_.Finish(err_, Lang());
    sink_->WriteProblems();
    written = problems_.Finish(err_, Lang()) && written;
    if (!options_.auditPath.empty()) written = WriteAudit() && written;
    const bool aborted = stop->Raised();
    const std::optional<app::FitReport>& fit = fit_;
    // A selection that does not fit fails the check, so a script can test it.
    const bool fits = !fit || fit->fits;
    status = aborted ? kAborted : sink_->LongNames() > 0 || !written || !fits ? kDoneWithProblems : kDone;
    // --quiet: a run with nothing wrong says nothing (cron mails every line).
    if (options_.quiet && status == kDone) return;
    Print(report_, "%s\n", Lines(text).c_str());
    Print(report_, "files: %llu / %.2f (MB)\n", static_cast<unsigned long long>(sink_->Files()),
                 static_cast<double>(sink_->Total()) / 1048576.0);
    if (fit) ReportFit(*fit);
    if ((std::fflush(report_) != 0 || std::ferror(report_)) && report_ == out_) {
      // Standard output that went away: the run is done, its report lost.
      Diagnose(err_, Fill(texts::kCannotWrite.For(Lang()),
                          {std::string(texts::kStandardOutputName.For(Lang())), std::strerror(errno)}));
      if (status == kDone) status = kDoneWithProblems;
    }
    // The summary counts what was written: files that failed are among the
    // problems.
    SummaryFacts facts{options_.conditions.capacityCheck,
                       aborted,
                       sink_->Files() - sink_->FailedFiles(),
                       sink_->Total() - sink_->FailedBytes(),
                       sink_->LongNames(),
                       seconds_,
                       options_.problemsPath};
    facts.langNum = Lang();
    facts.doesNotFit = !fits;
    if (options_.conditions.skipSame) {
      facts.skipSame = true;
      facts.alreadyThere = sink_->AlreadyThereFiles();
      facts.files -= facts.alreadyThere;
      facts.bytes -= sink_->AlreadyThereBytes();
    }
    Print(err_, "%s\n", FormatSummary(facts).c_str());
  }
  void SetIdleCaption(std::string_view) override {}
  void FinishRun() override {}
  bool OutputsFailed() const override { return status != kDone; }
  void ShowRecordFailure(const std::string& file, int reason) override {
    Diagnose(err_, Fill(texts::kCannotWrite.For(Lang()), {ForStream(err_, file), std::strerror(reason)}));
    status = kDoneWithProblems;
  }

 private:
  // The selection's record is written as the walk goes: into the file's
  // temporary file (it takes the name at the end), straight into a device
  // or pipe, or onto standard output. Where standard output also takes a
  // list, it goes to a scratch file first and follows the lists at the
  // end. A file that cannot be opened is said at the end (a problem; the
  // run goes on).
  void OpenAudit() {
    std::FILE* out = nullptr;
    const bool shared = list_.get() == out_ || problems_.get() == out_;
    if (options_.auditPath != kStandardOutput) {
      auditOpenError_ = auditStream_.Open(options_.auditPath);
      out = auditOpenError_ ? nullptr : auditStream_.File();
    } else if (shared) {
      auditScratch_.reset(platform::OpenScratchFile(auditOpenError_));
      out = auditScratch_.get();
    } else {
      out = out_;
    }
    auditRows.Start(out);
  }

  // Ends the selection's record, also of a run that was stopped.
  bool WriteAudit() {
    int reason = auditRows.Finish();
    if (auditOpenError_) reason = auditOpenError_;
    if (!reason && auditScratch_) reason = CopyScratch(auditScratch_.get(), out_);
    if (!reason && options_.auditPath != kStandardOutput) reason = auditStream_.Finish();
    if (reason) {
      Diagnose(err_, Fill(texts::kCannotWrite.For(Lang()),
                          {ShownPath(err_, options_.auditPath, Lang()), std::strerror(reason)}));
    }
    return reason == 0;
  }

  // Copies the whole of |scratch| to |out|. Returns 0 or an errno value.
  static int CopyScratch(std::FILE* scratch, std::FILE* out) {
    if (std::fseek(scratch, 0, SEEK_SET) != 0) return errno;
    char chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, scratch)) > 0) {
      errno = 0;
      if (std::fwrite(chunk, 1, got, out) != got) return errno ? errno : EIO;
    }
    if (std::ferror(scratch)) return EIO;
    errno = 0;
    if (std::fflush(out) != 0 || std::ferror(out)) return errno ? errno : EIO;
    return 0;
  }

  int Lang() const { return options_.conditions.langNum; }

  // The free-space line, and when the selection does not fit, the day to
  // give instead.
  void ReportFit(const app::FitReport& report) {
    Print(report_, "%s\n", app::FitLine(report).c_str());
    if (report.fits || !report.kind) return;
    if (!report.suggestion) {
      Print(report_, "fit: no cut-off day fits\n");
      return;
    }
    const std::string_view kind = app::DateKindName(*report.kind);
    Print(report_, "fit: --%.*s-since %s\n", static_cast<int>(kind.size()), kind.data(),
                 app::DayText(*report.suggestion).c_str());
  }

  const Options& options_;
  const app::RunRequest& request_;  // the folders
  app::LastAccessState& state_;
  bool restoreAfterRun_ = false;
  std::FILE* out_;
  std::FILE* err_;
  MadeDestination& made_;
  bool showProgress_;
  ProgressMeter meter_;
  Output list_, problems_;
  std::FILE* report_ = nullptr;
  std::optional<CountSink> countSink_;
  std::optional<CliSink> sink_;
  std::optional<app::FitReport> fit_;
  platform::OutputStream auditStream_;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> auditScratch_{nullptr, std::fclose};
  int auditOpenError_ = 0;
  std::uint64_t started_ = 0;
  double seconds_ = 0;
};

// --histogram: the source's table on |out| instead of a run. Exit status 1
// when files could not be read (the table leaves them out), 130 when
// stopped.
int RunHistogram(const Options& options, std::FILE* out, std::FILE* err, engine::RunStop& stop) {
  const int lang = options.conditions.langNum;
  if (!platform::IsExistingFolder(options.source)) {
    Diagnose(err, CheckFailureLine(err, engine::MessageText(engine::Message::kNoSourceFolder, lang), options.source,
                                   options.destination, lang));
    return kUsage;
  }
  const app::Histogram histogram =
      app::BuildHistogram(options.source, options.destination, options.conditions, *options.histogram, stop);
  const std::string table = app::HistogramTable(histogram);
  platform::WriteText(out, table);
  if (std::fflush(out) != 0 || std::ferror(out)) {
    Diagnose(err, Fill(texts::kCannotWriteTable.For(lang), {std::strerror(errno)}));
    return kDoneWithProblems;
  }
  if (histogram.aborted) return kAborted;
  if (histogram.unreadable > 0) {
    Diagnose(err, Fill(texts::kUnreadableNotCounted.For(lang), {std::to_string(histogram.unreadable)}));
    return kDoneWithProblems;
  }
  return kDone;
}

}  // namespace

int Run(int argc, const char* const* argv, std::FILE* out, std::FILE* err, engine::RunStop& stop) {
  Options options;
  std::optional<std::string> problem = ParseOptions(argc, argv, options);
  if (!problem) problem = MissingSelection(options);
  const int lang = options.conditions.langNum;  // known also when the options were refused
  if (problem) {
    Diagnose(err, ForStream(err, *problem));
    Print(err, "%s\n", std::string(texts::kTryHelp.For(lang)).c_str());
    return kUsage;
  }
  if (options.help) {
    platform::WriteText(out, UsageText(lang));
    return kDone;
  }
  if (options.version) {
    platform::WriteText(out, VersionText(lang));
    return kDone;
  }
  if (options.codePage) platform::SetLegacyCodePage(options.codePage);
  platform::RaiseOpenFileLimit();

  stop.Clear();
  if (options.histogram) return RunHistogram(options, out, err, stop);
  // The folders as typed: --mkdir, the folder checks, their failure lines,
  // the free-space message and the run all use these.
  app::RunRequest request;
  request.source = options.source;
  request.destination = options.destination;
  MadeDestination made;
  if (options.makeDestination) {
    if (const int reason = made.Make(request.destination)) {
      Diagnose(err, Fill(texts::kCannotCreate.For(lang), {ForStream(err, request.destination), std::strerror(reason)}));
      return kUsage;
    }
  }

  // --since-last-run: the pair's record in the settings folder decides the
  // dates, and a run that completes with no problem is recorded.
  if (options.sinceLastRun) {
    const std::string folder = app::DefaultCandidates(std::string()).perUser;
    if (folder.empty()) {
      Diagnose(err, texts::kNoSettingsFolder.For(lang));
      return kUsage;
    }
    request.recordFile = platform::JoinPath(folder, app::kLastRunFile);
    request.sinceLastRun = true;
  }

  const std::unique_ptr<lastaccess::ILastAccessStore> store = lastaccess::MakeMachineStore();
  CliAsk ask(err);
  app::LastAccessState state(*store, ask);
  CliView view(options, request, out, err, made, state);
  view.stop = &stop;
  request.conditions = &options.conditions;
  request.options = options.conditions;
  request.weighFreeSpace = options.fit;
  if (!options.auditPath.empty()) request.audit = &view.auditRows;
  request.countFirst = view.ShowsProgress() && options.count;
  request.stop = &stop;
  app::RunTreeCopy(request, view, ask, state);
  return view.status;
}

int Run(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  engine::RunStop stop;
  return Run(argc, argv, out, err, stop);
}

}  // namespace tamberlo::cli
