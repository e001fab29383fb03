#include "cli/run.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "cli/options.h"
#include "engine/abort_flag.h"
#include "engine/copy_run.h"
#include "engine/messages.h"
#include "engine/walker.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "platform/localtime.h"

namespace tamberlo::cli {
namespace {

// Line breaks of the window's texts, for a terminal.
std::string Lines(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

class CliSink : public engine::IWalkSink {
 public:
  CliSink(std::FILE* list, std::FILE* problems, std::FILE* progress, int lang)
      : list_(list), problems_(problems), progress_(progress), lang_(lang) {}

  void AddProcessed(std::string_view path, std::uint64_t size) override {
    total_ += size;
    ++files_;
    if (list_) {
      std::fwrite(path.data(), 1, path.size(), list_);
      std::fputc('\n', list_);
    }
  }
  void AddLongName(std::string_view line) override {
    ++longNames_;
    if (problems_) {
      std::string legacy = platform::ToLegacy(line);
      legacy.append("\r\n");
      std::fwrite(legacy.data(), 1, legacy.size(), problems_);
    }
  }
  void SetCaption(std::string_view caption) override {
    if (progress_) caption_.assign(caption);
  }
  void ProcessMessages() override {
    if (!progress_ || (++calls_ & 63) != 0) return;
    std::uint64_t now = platform::TickCountMs();
    if (now - lastShown_ < 200) return;
    lastShown_ = now;
    std::string shown = platform::DisplayText(caption_);
    if (shown.size() > 160) shown = "..." + shown.substr(shown.size() - 157);
    std::fprintf(progress_, "\r\033[K%llu files, %.2f MB  %s", static_cast<unsigned long long>(files_),
                 static_cast<double>(total_) / 1048576.0, shown.c_str());
    std::fflush(progress_);
    shownProgress_ = true;
  }
  void Flushing() override {
    if (!progress_) return;
    const std::string_view text = engine::MessageText(engine::Message::kFlushing, lang_);
    std::fprintf(progress_, "\r\033[K%.*s", static_cast<int>(text.size()), text.data());
    std::fflush(progress_);
    shownProgress_ = true;
  }
  void EndProgress() {
    if (shownProgress_) std::fputs("\r\033[K", progress_);
  }

  std::uint64_t Files() const { return files_; }
  std::uint64_t Total() const { return total_; }
  std::uint64_t LongNames() const { return longNames_; }

 private:
  std::FILE* list_;
  std::FILE* problems_;
  std::FILE* progress_;
  int lang_;
  std::uint64_t files_ = 0, total_ = 0, longNames_ = 0, calls_ = 0, lastShown_ = 0;
  std::string caption_;
  bool shownProgress_ = false;
};

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Closes |file| and reports a failed write of it.
bool Finish(FilePtr& file, const std::string& path, std::FILE* err) {
  if (!file) return true;
  bool ok = std::ferror(file.get()) == 0;
  ok = std::fclose(file.release()) == 0 && ok;
  if (!ok) std::fprintf(err, "tamberlo-cli: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
  return ok;
}

}  // namespace

int Run(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  Options options;
  if (auto problem = ParseOptions(argc, argv, options)) {
    std::fprintf(err, "tamberlo-cli: %s\n%.*s", problem->c_str(), static_cast<int>(UsageText().size()),
                 UsageText().data());
    return kUsage;
  }
  if (options.help) {
    std::fwrite(UsageText().data(), 1, UsageText().size(), out);
    return kDone;
  }
  if (options.codePage) platform::SetLegacyCodePage(options.codePage);
  platform::RaiseOpenFileLimit();
  const int lang = options.conditions.langNum;

  engine::AbortFlag.store(false);
  engine::StopCopyFlag.store(false);
  if (auto message = engine::CheckFolderFields(options.source, options.destination)) {
    std::fprintf(err, "%s\n", Lines(engine::MessageText(*message, lang)).c_str());
    return kUsage;
  }

  FilePtr list, problems;
  if (!options.listPath.empty()) {
    list.reset(std::fopen(options.listPath.c_str(), "wb"));
    if (!list) {
      std::fprintf(err, "tamberlo-cli: cannot write %s: %s\n", options.listPath.c_str(), std::strerror(errno));
      return kUsage;
    }
  }
  if (!options.problemsPath.empty()) {
    problems.reset(std::fopen(options.problemsPath.c_str(), "wb"));
    if (!problems) {
      std::fprintf(err, "tamberlo-cli: cannot write %s: %s\n", options.problemsPath.c_str(), std::strerror(errno));
      return kUsage;
    }
  }

  CliSink sink(list.get(), problems.get(), ::isatty(::fileno(err)) ? err : nullptr, lang);
  engine::CopySubTree(options.source, options.destination, options.conditions, sink);
  sink.EndProgress();

  const bool aborted = engine::AbortFlag.load();
  const bool listed = sink.LongNames() > 0;
  bool written = Finish(list, options.listPath, err);
  written = Finish(problems, options.problemsPath, err) && written;

  engine::Message report = engine::EndReport(options.conditions.capacityCheck, aborted, listed);
  std::fprintf(out, "%s\n", Lines(engine::MessageText(report, lang)).c_str());
  std::fprintf(out, "files: %llu / %.2f (MB)\n", static_cast<unsigned long long>(sink.Files()),
               static_cast<double>(sink.Total()) / 1048576.0);
  std::fflush(out);
  if (aborted) return kAborted;
  return listed || !written ? kDoneWithProblems : kDone;
}

}  // namespace tamberlo::cli
