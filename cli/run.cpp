#include "cli/run.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "cli/options.h"
#include "cli/progress.h"
#include "engine/abort_flag.h"
#include "engine/copy_run.h"
#include "engine/messages.h"
#include "engine/walker.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "platform/localtime.h"
#include "platform/whole_file.h"
#include "version.h"

namespace tamberlo::cli {
namespace {

namespace fs = std::filesystem;

// Line breaks of the window's texts, for a terminal.
std::string Lines(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

bool IsTerminal(std::FILE* file) { return file && ::isatty(::fileno(file)); }

// Receives the walk: the processed list, the long-name list and the
// progress meter. A list written to a file or a pipe holds the bytes
// themselves; one written to a terminal is shown as text with its control
// characters escaped (a crafted name must not act on the terminal).
class CliSink : public engine::IWalkSink {
 public:
  CliSink(std::FILE* list, char listEnd, std::FILE* problems, ProgressMeter& meter, int lang)
      : list_(list), listEnd_(listEnd), problems_(problems), meter_(meter), lang_(lang),
        listShown_(IsTerminal(list)), problemsShown_(IsTerminal(problems)) {}

  void AddProcessed(std::string_view path, std::uint64_t size) override {
    total_ += size;
    ++files_;
    if (list_) {
      const std::string shown = listShown_ ? TerminalText(path) : std::string();
      const std::string_view line = listShown_ ? std::string_view(shown) : path;
      std::fwrite(line.data(), 1, line.size(), list_);
      std::fputc(listEnd_, list_);
    }
    meter_.FileStarted(path, size);
  }
  void AddLongName(std::string_view line) override {
    ++longNames_;
    if (problems_) {
      std::string bytes = problemsShown_ ? TerminalText(line) + "\n" : platform::ToLegacy(line) + "\r\n";
      std::fwrite(bytes.data(), 1, bytes.size(), problems_);
    }
  }
  void SetCaption(std::string_view) override {}
  void ProcessMessages() override { meter_.Tick(); }
  void BetweenChunks() override { meter_.ChunkDone(); }
  void Flushing() override { meter_.Say(engine::MessageText(engine::Message::kFlushing, lang_)); }

  std::uint64_t Files() const { return files_; }
  std::uint64_t Total() const { return total_; }
  std::uint64_t LongNames() const { return longNames_; }

 private:
  std::FILE* list_;
  char listEnd_;
  std::FILE* problems_;
  ProgressMeter& meter_;
  int lang_;
  bool listShown_, problemsShown_;
  std::uint64_t files_ = 0, total_ = 0, longNames_ = 0;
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
// is flushed but not closed.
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
    const int fd = platform::OpenOutputFile(path);
    if (fd < 0) {
      errno = -fd;
      return false;
    }
    file_ = ::fdopen(fd, "wb");
    if (!file_) ::close(fd);
    owned_ = file_ != nullptr;
    return file_ != nullptr;
  }
  ~Output() {
    if (owned_) std::fclose(file_);
  }
  std::FILE* get() const { return file_; }

  // Closes (or flushes) the file and reports a failed write of it.
  bool Finish(std::FILE* err) {
    if (!file_) return true;
    bool ok = std::ferror(file_) == 0;
    ok = (owned_ ? std::fclose(file_) : std::fflush(file_)) == 0 && ok;
    file_ = nullptr;
    owned_ = false;
    if (!ok) {
      const int reason = errno;  // before isatty, which sets it
      std::fprintf(err, "tamberlo-cli: cannot write %s: %s\n", ForStream(err, path_).c_str(), std::strerror(reason));
    }
    return ok;
  }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  bool owned_ = false;
};

// --mkdir: creates |path| and its missing parents, and can remove again
// the folders it made (when the folder checks refuse the run).
class MadeDestination {
 public:
  // The reason when the folder cannot be made.
  std::optional<std::string> Make(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    path_ = path;
    std::error_code ec;
    for (fs::path p = path; !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) top_ = p;
    if (top_.empty()) return std::nullopt;  // it is there already
    fs::create_directories(path, ec);
    if (ec) return ec.message();
    return std::nullopt;
  }
  // Removes the folders Make created, deepest first, while they are empty.
  void Undo() {
    if (top_.empty()) return;
    std::error_code ec;
    for (fs::path p = path_; !p.empty(); p = p.parent_path()) {
      if (!fs::remove(p, ec) || p == top_) break;
    }
  }

 private:
  fs::path path_, top_;
};

}  // namespace

int Run(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  Options options;
  if (auto problem = ParseOptions(argc, argv, options)) {
    std::fprintf(err, "tamberlo-cli: %s\n%.*s\n", ForStream(err, *problem).c_str(), static_cast<int>(kTryHelp.size()),
                 kTryHelp.data());
    return kUsage;
  }
  if (options.help) {
    std::fwrite(UsageText().data(), 1, UsageText().size(), out);
    return kDone;
  }
  if (options.version) {
    std::fprintf(out, "tamberlo-cli %s\n", kVersion);
    return kDone;
  }
  if (options.codePage) platform::SetLegacyCodePage(options.codePage);
  platform::RaiseOpenFileLimit();
  const int lang = options.conditions.langNum;

  engine::AbortFlag.store(false);
  engine::StopCopyFlag.store(false);
  MadeDestination made;
  if (options.makeDestination) {
    if (auto reason = made.Make(options.destination)) {
      std::fprintf(err, "tamberlo-cli: cannot create %s: %s\n", ForStream(err, options.destination).c_str(),
                   reason->c_str());
      return kUsage;
    }
  }
  if (auto message = engine::CheckFolderFields(options.source, options.destination)) {
    made.Undo();
    std::fprintf(err, "%s\n", Lines(engine::MessageText(*message, lang)).c_str());
    return kUsage;
  }

  Output list, problems;
  for (auto [output, path] : {std::pair{&list, &options.listPath}, std::pair{&problems, &options.problemsPath}}) {
    if (!output->Open(*path, out)) {
      const int reason = errno;  // before isatty, which sets it
      std::fprintf(err, "tamberlo-cli: cannot write %s: %s\n", ForStream(err, *path).c_str(), std::strerror(reason));
      return kUsage;
    }
  }
  // With a list on standard output, the reports go to standard error.
  std::FILE* report = list.get() == out || problems.get() == out ? err : out;

  const bool check = options.conditions.capacityCheck;
  const bool showProgress = options.progress == ProgressMode::kOn ||
                            (options.progress == ProgressMode::kAuto && ::isatty(::fileno(err)));
  ProgressMeter meter(showProgress ? err : nullptr, platform::TickCountMs, [err] { return TerminalColumns(err); });
  // The counting walk gives the progress line its totals; a capacity check
  // is such a walk itself.
  bool counted = false;
  if (showProgress && options.count && !check) {
    engine::FixedConditions counting = options.conditions;
    counting.capacityCheck = true;
    CountSink countSink(meter);
    engine::CopySubTree(options.source, options.destination, counting, countSink);
    counted = !engine::AbortFlag.load();
  }
  meter.Start(check, counted);
  const std::uint64_t started = platform::TickCountMs();
  CliSink sink(list.get(), options.listEnd, problems.get(), meter, lang);
  if (!engine::AbortFlag.load()) engine::CopySubTree(options.source, options.destination, options.conditions, sink);
  meter.Finish();
  const double seconds = static_cast<double>(platform::TickCountMs() - started) / 1000.0;

  const bool aborted = engine::AbortFlag.load();
  const bool listed = sink.LongNames() > 0;
  bool written = list.Finish(err);
  written = problems.Finish(err) && written;

  engine::Message endReport = engine::EndReport(check, aborted, listed);
  std::fprintf(report, "%s\n", Lines(engine::MessageText(endReport, lang)).c_str());
  std::fprintf(report, "files: %llu / %.2f (MB)\n", static_cast<unsigned long long>(sink.Files()),
               static_cast<double>(sink.Total()) / 1048576.0);
  std::fflush(report);
  SummaryFacts facts{check, aborted, sink.Files(), sink.Total(), sink.LongNames(), seconds, options.problemsPath};
  std::fprintf(err, "%s\n", FormatSummary(facts).c_str());
  if (aborted) return kAborted;
  return listed || !written ? kDoneWithProblems : kDone;
}

}  // namespace tamberlo::cli
