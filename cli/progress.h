// The headless front end's progress line and end summary.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace tamberlo::cli {

// What one progress line shows.
struct ProgressState {
  bool counting = false;  // the counting walk before the copy
  bool check = false;     // a capacity check: selected, not copied
  std::uint64_t files = 0, bytes = 0;  // done so far
  bool haveTotal = false;
  std::uint64_t totalFiles = 0, totalBytes = 0;
  double fraction = -1;       // of the work done, below 0: not known
  double bytesPerSecond = 0;  // 0: not known yet
  double secondsLeft = -1;    // below 0: not known
  std::string current;        // the file in hand, as bytes of its path
  int langNum = 1;            // 0: Japanese
};

// "1,234,567"
std::string GroupedNumber(std::uint64_t n);
// "0 B", "999 B", "56.7 KiB", "1.2 GiB"
std::string HumanBytes(double bytes);
// "0:05", "12:34", "1:02:03"
std::string ClockDuration(double seconds);
// Columns |utf8| takes on a terminal: wide East Asian characters take two,
// combining marks none.
int DisplayWidth(std::string_view utf8);
// |text| (bytes of a path or a line naming one) as it may be written to a
// terminal: UTF-8 (names in the legacy code page decoded), each control
// character (C0, DEL and C1) written as an escape ("\x1B", "\u009B"), so
// that no name can move the cursor, clear the screen or retitle the
// terminal. Files and pipes get the bytes themselves.
std::string TerminalText(std::string_view text);
// TerminalText when |file| is a terminal, else |text| itself.
std::string ForStream(std::FILE* file, std::string_view text);

// printf to |file| through platform::WriteText: a Windows console is given
// the text as characters, anything else the UTF-8 bytes.
void Print(std::FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
// |text| (bytes of a path) made fit for one terminal line of at most
// |columns| columns: shown as UTF-8, control characters (C0, DEL, C1) as
// '?', and when it is too wide, its beginning replaced by "…" so the file's
// name stays.
std::string FitPath(std::string_view text, int columns);

// "1 file", "2 files" ("%1 ファイル"), |number| as it is shown.
std::string FileCount(std::uint64_t n, const std::string& number, int langNum);

// One progress line, at most |columns| - 1 columns wide (the last column is
// left free, so no terminal wraps the line).
std::string FormatProgress(const ProgressState& state, int columns);

// The end summary, one line.
struct SummaryFacts {
  bool check = false, aborted = false;
  std::uint64_t files = 0, bytes = 0, problems = 0;
  double seconds = 0;
  std::string problemsPath;  // empty: not written; "-": standard output
  bool skipSame = false;           // --skip-same: the count below is shown, 0 too
  std::uint64_t alreadyThere = 0;  // left as they were, not in |files| and |bytes|
  int langNum = 1;                 // 0: Japanese
  bool doesNotFit = false;         // --fit: the selection does not fit the destination
};
std::string FormatSummary(const SummaryFacts& facts);

// Follows a run and redraws the progress line on |out|, at most ten times a
// second. The clock and the terminal width are passed in, so tests can
// drive it.
class ProgressMeter {
 public:
  using Clock = std::function<std::uint64_t()>;  // milliseconds, monotonic
  using Width = std::function<int()>;            // terminal columns
  ProgressMeter(std::FILE* out, Clock clock, Width width);

  // The counting walk's selected files.
  void Counted(std::string_view path, std::uint64_t size);
  // The run proper starts; with |haveTotal|, the counting walk's totals.
  void Start(bool check, bool haveTotal);
  // A selected file: the one before it is done, this one begins.
  void FileStarted(std::string_view path, std::uint64_t size);
  // One chunk of the file in hand is written (|chunkBytes| each).
  void ChunkDone();
  // A chance to redraw (called after every entry).
  void Tick();
  // Shows |text| in place of the progress line (once per text).
  void Say(std::string_view text);
  // Clears the line before something else is written to the terminal; the
  // next Tick after the redraw interval draws it again.
  void Clear();
  // Clears the line if one was drawn.
  void Finish();

  void SetLangNum(int langNum) { state_.langNum = langNum; }
  const ProgressState& State() const { return state_; }
  std::uint64_t Draws() const { return draws_; }

  static constexpr std::uint64_t kChunkBytes = 8u << 20;
  static constexpr std::uint64_t kRedrawMs = 100;

 private:
  void Draw(std::uint64_t now);

  std::FILE* out_;
  Clock clock_;
  Width width_;
  ProgressState state_;
  std::uint64_t completeBytes_ = 0;  // of the files before the one in hand
  std::uint64_t currentSize_ = 0, currentDone_ = 0;
  std::uint64_t startMs_ = 0, lastDrawMs_ = 0, draws_ = 0;
  // The rate over the last few seconds: an older sample and the newest.
  std::uint64_t sampleMs_[2] = {0, 0};
  double sampleWork_[2] = {0, 0}, sampleBytes_[2] = {0, 0};
  bool drawn_ = false;
  bool cleared_ = false;  // drawn, then cleared for other output
  std::string said_;
};

// Columns of the terminal behind |file| (COLUMNS, else 80 when unknown).
int TerminalColumns(std::FILE* file);

}  // namespace tamberlo::cli
