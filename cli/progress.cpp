/*
 * Formats the command line's progress line and end-of-run summary, and keeps the progress state
 * behind them. Terminal text has its control characters escaped or replaced, and it is measured
 * and cut in display columns, not bytes. ProgressMeter runs in two phases: Counted builds the
 * totals during the counting walk, and Start turns them into totals and resets the counters for
 * the copy. After that, FileStarted and ChunkDone advance the byte count, Tick rate-limits the
 * redraws, and Draw works out the share done, the speed and the time left before printing. Say,
 * Clear and Finish share the drawn state with Draw, so the line is only erased when something is
 * on screen.
 */
#include "cli/progress.h"


#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>

#include "app/texts.h"
#include "platform/codepage.h"
#include "platform/terminal.h"

namespace tamberlo::cli {
namespace {

// Each file weighs as this many bytes more in the share of the work done
// and the time left: with many small files the time goes to opening,
// creating and stamping them, not to their bytes.
constexpr double kFileWork = 64 * 1024;

namespace texts = app::texts::cli;
using app::Fill;

// Characters a terminal acts on instead of showing: C0, DEL and C1.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Columns of one code point.
int CodePointWidth(char32_t c) {
  // Counted as one column, the width of the '?' that FitPath puts in its place.
  if (IsControl(c)) return 1;  // shown as '?'
  return platform::CodePointColumns(c);
}

struct CodePoint {
  std::int32_t begin, end;
  int width;
  std::int32_t c;  // below 0: a malformed sequence
};

// The code points of valid UTF-8 |text| with their widths.
std::vector<CodePoint> CodePoints(std::string_view text) {
  std::vector<CodePoint> points;
  for (const platform::CodePoint& point : platform::DecodeUtf8(text)) {
    const auto c = point.value;
    points.push_back({static_cast<std::int32_t>(point.begin), static_cast<std::int32_t>(point.end),
                      c < 0 ? 1 : CodePointWidth(static_cast<char32_t>(c)), c});
  }
  return points;
}

// |text| as UTF-8 with every control character replaced by what |shown|
// makes of it.
template <typename Shown>
std::string WithoutControls(std::string_view text, Shown shown) {
  const std::string utf8 = platform::DisplayText(text);
  std::string out;
  out.reserve(utf8.size());
  for (const CodePoint& p : CodePoints(utf8)) {
    if (p.c < 0) out += "\uFFFD";  // never a lone byte a terminal could take for C1
    else if (IsControl(p.c)) out += shown(p.c);
    else out.append(utf8, static_cast<std::size_t>(p.begin), static_cast<std::size_t>(p.end - p.begin));
  }
  return out;
}

}  // namespace

std::string GroupedNumber(std::uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit that has a multiple of three digits after it: 1234567 has
    // seven digits, so commas land before index 1 and index 4, giving "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string HumanBytes(double bytes) {
  static const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB"};
  int unit = 0;
  // Stops at PiB however large the value; 1536 becomes "1.5 KiB", and anything under 1024 prints
  // as whole bytes with no decimals.
  while (bytes >= 1024 && unit < 5) {
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  if (unit == 0) std::snprintf(text, sizeof text, "%.0f B", bytes);
  else std::snprintf(text, sizeof text, "%.1f %s", bytes, units[unit]);
  return text;
}

std::string ClockDuration(double seconds) {
  // Rounded to whole seconds, and negatives are clamped to zero: 59.6 gives "1:00" and 3725 gives
  // "1:02:05"; hours appear only from one hour up.
  const auto whole = static_cast<long long>(std::max(0.0, std::round(seconds)));
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}

int DisplayWidth(std::string_view utf8) {
  int width = 0;
  for (const CodePoint& p : CodePoints(utf8)) width += p.width;
  return width;
}

std::string TerminalText(std::string_view text) {
  return WithoutControls(text, [](std::int32_t c) {
    char escape[8];
    std::snprintf(escape, sizeof escape, c < 0x80 ? "\\x%02X" : "\\u%04X", static_cast<unsigned>(c));
    return std::string(escape);
  });
}

void Print(std::FILE* file, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  // The first vsnprintf only measures and uses up |args|, so the copy made before it feeds the
  // real formatting; a size of zero or a failure writes nothing.
  const int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (size > 0) {
    // One extra byte for the terminator vsnprintf writes, popped off before the text goes out.
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    text.pop_back();
    platform::WriteText(file, text);
  }
  va_end(again);
}

std::string ForStream(std::FILE* file, std::string_view text) {
  // Escapes only reach a terminal; redirected output gets the text unchanged.
  return platform::IsTerminal(file) ? TerminalText(text) : std::string(text);
}

std::string FitPath(std::string_view text, int columns) {
  const std::string shown = WithoutControls(text, [](std::int32_t) { return std::string("?"); });
  if (columns <= 0) return {};
  std::vector<CodePoint> points = CodePoints(shown);
  int width = 0;
  for (const CodePoint& p : points) width += p.width;
  if (width <= columns) return shown;
  // Keep the longest tail that fits after "…" (one column).
  int room = columns - 1;
  std::size_t from = points.size();
  while (from > 0 && points[from - 1].width <= room) {
    room -= points[from - 1].width;
    --from;
  }
  // When not even the last character fits, only the ellipsis remains.
  return "\u2026" + (from < points.size() ? shown.substr(static_cast<std::size_t>(points[from].begin)) : "");
}

std::string FileCount(std::uint64_t n, const std::string& number, int langNum) {
  return Fill((n == 1 ? texts::kOneFile : texts::kFiles).For(langNum), {number});
}

std::string FormatProgress(const ProgressState& s, int columns) {
  std::string line;
  const int lang = s.langNum;
  const auto bytes = [](std::uint64_t n) { return HumanBytes(static_cast<double>(n)); };
  if (s.counting) {
    line = Fill(texts::kProgressCounting.For(lang), {FileCount(s.files, GroupedNumber(s.files), lang), bytes(s.bytes)});
  } else {
    if (s.fraction >= 0) {
      char percent[8];
      // Capped at 100%; a negative fraction means no share is known, and the percent is left out.
      std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(std::min(s.fraction, 1.0) * 100));
      line = std::string(percent) + "  ";
    }
    // "1/1 file", "1/2 files": the number last shown decides.
    std::string files = GroupedNumber(s.files);
    if (s.haveTotal) files += "/" + GroupedNumber(s.totalFiles);
    line += FileCount(s.haveTotal ? s.totalFiles : s.files, files, lang) + "  " + bytes(s.bytes);
    if (s.haveTotal) line += "/" + bytes(s.totalBytes);
    if (s.check) line += texts::kProgressSelected.For(lang);
    if (s.bytesPerSecond > 0) line += "  " + HumanBytes(s.bytesPerSecond) + "/s";
    if (s.secondsLeft >= 0) line += "  " + Fill(texts::kProgressLeft.For(lang), {ClockDuration(s.secondsLeft)});
  }
  // The last column is kept free. An over-long line is cut at a character boundary and gets no
  // path.
  const int room = columns - 1;
  const int width = DisplayWidth(line);
  if (width > room) {  // cut at a whole character
    std::string cut;
    int used = 0;
    for (const CodePoint& p : CodePoints(line)) {
      if (used + p.width > room) break;
      used += p.width;
      cut.append(line, static_cast<std::size_t>(p.begin), static_cast<std::size_t>(p.end - p.begin));
    }
    return cut;
  }
  // The file in hand takes what is left, when that is enough to be useful.
  const int left = room - width - 2;
  if (!s.current.empty() && left >= 12) line += "  " + FitPath(s.current, left);
  return line;
}

std::string FormatSummary(const SummaryFacts& f) {
  const int lang = f.langNum;
  const app::Text& head = f.check ? (f.aborted ? texts::kSummaryCheckStopped : texts::kSummaryChecked)
                                  : (f.aborted ? texts::kSummaryStopped : texts::kSummaryCopied);
  std::string line = Fill(head.For(lang),
                          {FileCount(f.files, GroupedNumber(f.files), lang), HumanBytes(static_cast<double>(f.bytes))});
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", f.seconds);
  line += Fill(texts::kSummarySeconds.For(lang), {seconds});
  // A speed is shown only for a copy, and only when time has passed, so there is no division by
  // zero.
  if (!f.check && f.seconds > 0) line += " (" + HumanBytes(static_cast<double>(f.bytes) / f.seconds) + "/s)";
  if (f.skipSame && !f.check) line += Fill(texts::kSummaryAlreadyThere.For(lang), {GroupedNumber(f.alreadyThere)});
  if (f.doesNotFit) line += texts::kSummaryDoesNotFit.For(lang);
  if (f.problems == 0) return line + std::string(texts::kSummaryNoProblems.For(lang));
  line += Fill((f.problems == 1 ? texts::kSummaryOneProblem : texts::kSummaryProblems).For(lang),
               {GroupedNumber(f.problems)});
  if (f.problemsPath.empty()) return line + std::string(texts::kSummarySaveThem.For(lang));
  // "-" is the name output files take for standard output.
  if (f.problemsPath == "-") return line + std::string(texts::kSummaryOnStandardOutput.For(lang));
  return line + Fill(texts::kSummaryListedIn.For(lang), {TerminalText(f.problemsPath)});
}

ProgressMeter::ProgressMeter(std::FILE* out, Clock clock, Width width)
    : out_(out), clock_(std::move(clock)), width_(std::move(width)) {
  // A new meter is in the counting phase until Start is called.
  state_.counting = true;
}

void ProgressMeter::Counted(std::string_view path, std::uint64_t size) {
  ++state_.files;
  state_.bytes += size;
  state_.current.assign(path);
}

void ProgressMeter::Start(bool check, bool haveTotal) {
  state_.counting = false;
  state_.check = check;
  state_.haveTotal = haveTotal;
  // Totals come from what Counted added up, but only when the caller says the count is complete;
  // the counters then restart from zero for the copy itself.
  state_.totalFiles = haveTotal ? state_.files : 0;
  state_.totalBytes = haveTotal ? state_.bytes : 0;
  state_.files = state_.bytes = 0;
  state_.current.clear();
  completeBytes_ = currentSize_ = currentDone_ = 0;
  startMs_ = clock_();
  sampleMs_[0] = sampleMs_[1] = startMs_;
  sampleWork_[0] = sampleWork_[1] = sampleBytes_[0] = sampleBytes_[1] = 0;
}

void ProgressMeter::FileStarted(std::string_view path, std::uint64_t size) {
  // The previous file now counts whole, even if its chunks did not reach its size.
  completeBytes_ += currentSize_;
  currentSize_ = size;
  // A capacity check reads no data: the file counts whole at once.
  currentDone_ = state_.check ? size : 0;
  ++state_.files;
  state_.bytes = completeBytes_ + currentDone_;
  if (out_) state_.current.assign(path);  // only ever drawn
}

void ProgressMeter::ChunkDone() {
  // Capped at the file's size, because the last chunk is usually short.
  currentDone_ = std::min(currentSize_, currentDone_ + kChunkBytes);
  state_.bytes = completeBytes_ + currentDone_;
  Tick();
}

void ProgressMeter::Tick() {
  if (!out_) return;
  const std::uint64_t now = clock_();
  // The first draw happens at once; after that, whether the line was drawn or cleared, redraws
  // wait kRedrawMs from the last draw.
  if ((drawn_ || cleared_) && now - lastDrawMs_ < kRedrawMs) return;
  Draw(now);
}

void ProgressMeter::Draw(std::uint64_t now) {
  if (!state_.counting) {
    // Work done: bytes, and each file begun counts as kFileWork more.
    const double work = static_cast<double>(state_.bytes) + kFileWork * static_cast<double>(state_.files);
    if (state_.haveTotal) {
      const double total =
          static_cast<double>(state_.totalBytes) + kFileWork * static_cast<double>(state_.totalFiles);
      // Nothing to do counts as all done.
      state_.fraction = total > 0 ? std::min(1.0, work / total) : 1.0;
    }
    // Rates over the last few seconds: from the older sample to now; the
    // newer sample becomes the older one every 2.5 s.
    if (now - sampleMs_[1] >= 2500) {
      sampleMs_[0] = sampleMs_[1];
      sampleWork_[0] = sampleWork_[1];
      sampleBytes_[0] = sampleBytes_[1];
      sampleMs_[1] = now;
      sampleWork_[1] = work;
      sampleBytes_[1] = static_cast<double>(state_.bytes);
    }
    const double span = static_cast<double>(now - sampleMs_[0]) / 1000.0;
    // No rate is shown in the first second, and a zero span is skipped to avoid dividing by it.
    if (now - startMs_ >= 1000 && span > 0) {
      state_.bytesPerSecond = (static_cast<double>(state_.bytes) - sampleBytes_[0]) / span;
      const double workRate = (work - sampleWork_[0]) / span;
      if (state_.haveTotal && workRate > 0) {
        const double total =
            static_cast<double>(state_.totalBytes) + kFileWork * static_cast<double>(state_.totalFiles);
        // The time left comes from the work rate, not bytes alone, so many small files still left
        // lengthen the estimate.
        state_.secondsLeft = std::max(0.0, total - work) / workRate;
      }
    }
  }
  std::string line = FormatProgress(state_, width_());
  // "\r" returns to the start of the line, and "ESC [K" erases whatever the longer old line left
  // behind.
  Print(out_, "\r%s\033[K", line.c_str());
  std::fflush(out_);
  lastDrawMs_ = now;
  drawn_ = true;
  ++draws_;
}

void ProgressMeter::Say(std::string_view text) {
  // Text the same as the last text said is printed once.
  if (!out_ || text == said_) return;
  said_.assign(text);
  Print(out_, "\r%.*s\033[K", static_cast<int>(text.size()), text.data());
  std::fflush(out_);
  drawn_ = true;
}

void ProgressMeter::Clear() {
  // Erases only when something is on screen.
  if (!drawn_ || !out_) return;
  platform::WriteText(out_, "\r\033[K");
  std::fflush(out_);
  drawn_ = false;
  cleared_ = true;
}

void ProgressMeter::Finish() {
  // Resetting cleared_ lets the next Tick draw at once instead of waiting out the redraw interval.
  Clear();
  cleared_ = false;
}

int TerminalColumns(std::FILE* file) {
  // Falls back to a positive COLUMNS value, then to 80 columns.
  if (int columns = platform::TerminalColumns(file); columns > 0) return columns;
  if (const char* columns = std::getenv("COLUMNS")) {
    if (int n = std::atoi(columns); n > 0) return n;
  }
  return 80;
}

}  // namespace tamberlo::cli
