#include "cli/options.h"

#include <getopt.h>

#include <chrono>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/copy_workers.h"
#include "platform/codepage.h"
#include "platform/paths.h"

namespace tamberlo::cli {
namespace {

enum OptionId {
  kAccessSince = 256,
  kModifiedSince,
  kCreatedSince,
  kAny,
  kSkipExe,
  kSkipTemp,
  kKeepThumbs,
  kCheck,
  kMkdir,
  kLang,
  kCodePage,
  kList,
  kList0,
  kProblems,
  kProgress,
  kNoProgress,
  kNoCount,
  kJobs,
  kHistogram,
  kFit,
  kSinceLastRun,
  kReasons,
  kSkipSame,
  kVerify,
  kAudit,
};

constexpr option kLongOptions[] = {
    {"access-since", required_argument, nullptr, kAccessSince},
    {"modified-since", required_argument, nullptr, kModifiedSince},
    {"created-since", required_argument, nullptr, kCreatedSince},
    {"any", no_argument, nullptr, kAny},
    {"skip-exe", no_argument, nullptr, kSkipExe},
    {"skip-temp", no_argument, nullptr, kSkipTemp},
    {"keep-thumbs", no_argument, nullptr, kKeepThumbs},
    {"check", no_argument, nullptr, kCheck},
    {"mkdir", no_argument, nullptr, kMkdir},
    {"lang", required_argument, nullptr, kLang},
    {"code-page", required_argument, nullptr, kCodePage},
    {"list", required_argument, nullptr, kList},
    {"list0", required_argument, nullptr, kList0},
    {"problems", required_argument, nullptr, kProblems},
    {"progress", no_argument, nullptr, kProgress},
    {"no-progress", no_argument, nullptr, kNoProgress},
    {"no-count", no_argument, nullptr, kNoCount},
    {"jobs", required_argument, nullptr, kJobs},
    {"histogram", required_argument, nullptr, kHistogram},
    {"fit", no_argument, nullptr, kFit},
    {"since-last-run", no_argument, nullptr, kSinceLastRun},
    {"reasons", no_argument, nullptr, kReasons},
    {"skip-same", no_argument, nullptr, kSkipSame},
    {"verify", no_argument, nullptr, kVerify},
    {"audit", required_argument, nullptr, kAudit},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};
// Leading ':' makes a missing value its own answer. Options may follow the
// folders, as with the GNU tools; "--" ends them.
constexpr const char* kShortOptions = ":hV";

// The text of an option as the user wrote it, without any "=value".
std::string Spelled(const char* arg) {
  std::string text = arg ? arg : "";
  if (auto eq = text.find('='); text.rfind("--", 0) == 0 && eq != std::string::npos) text.resize(eq);
  return text;
}

// Why getopt_long refused a long option: no such option, several options
// begin with the abbreviation, or a value given to an option that takes none.
std::string LongOptionProblem(const char* arg) {
  const std::string spelled = Spelled(arg);
  const std::string name = spelled.substr(2);
  int prefixOf = 0;
  const option* match = nullptr;
  for (const option* o = kLongOptions; o->name; ++o) {
    if (name == o->name) return "option '--" + name + "' takes no value";
    if (std::strncmp(o->name, name.c_str(), name.size()) == 0) {
      ++prefixOf;
      match = o;
    }
  }
  if (prefixOf > 1) return "option '" + spelled + "' is ambiguous";
  if (match) return "option '--" + std::string(match->name) + "' takes no value";
  return "unknown option '" + spelled + "'";
}

// An argument taken for an option that names something on disk: a folder
// whose name begins with '-'. Says how to give it.
std::string NameHint(const char* word) {
  std::error_code ec;
  if (!word || !std::filesystem::exists(std::filesystem::symlink_status(word, ec))) return {};
  return std::string("; to name '") + word + "', put -- before the folders (-- " + word + ")";
}

}  // namespace

std::string_view UsageText() {
  return "Usage: tamberlo-cli [OPTION]... SOURCE DESTINATION\n"
         "Copies the files of SOURCE's tree selected by date into DESTINATION,\n"
         "mirroring every folder and keeping folder times.\n"
         "\n"
         "Selection (DAY is YYYY-MM-DD, today, or Nd for N days before today):\n"
         "  --access-since DAY     select by last-access date, on or after DAY\n"
         "  --modified-since DAY   select by modified date\n"
         "  --created-since DAY    select by created (birth) date\n"
         "  --any                  any given date condition suffices (default: all)\n"
         "  --skip-exe             leave out names whose extension contains .exe\n"
         "  --skip-temp            leave out extensions containing .~ or .$\n"
         "  --keep-thumbs          do not leave out Thumbs.db\n"
         "\n"
         "Run:\n"
         "  --check                capacity check: walk, select and total, write nothing\n"
         "  --mkdir                create DESTINATION and its missing parents first\n"
         "  --lang ja|en           language of messages (default: from the locale)\n"
         "  --code-page 932|1252   legacy code page (default: 932 for a Japanese locale)\n"
         "  --jobs N               files copied at once (default: the processors, at least 2;\n"
         "                         1 copies one file after another; a capacity check\n"
         "                         reads attributes on 2 processors unless it is 1)\n"
         "  --skip-same            leave a file whose copy is already there (same size and\n"
         "                         last-write time, as the destination keeps times) as it is\n"
         "  --verify               read each copy back from the destination and compare it\n"
         "                         with its source (content and last-write time); with\n"
         "                         --skip-same a file left in place is read back too, and\n"
         "                         copied anew when it differs\n"
         "\n"
         "Output (a FILE of - is standard output):\n"
         "  --list FILE            write the processed list, one path per line\n"
         "  --list0 FILE           the same with a NUL byte after each path (xargs -0)\n"
         "  --problems FILE        write the long-name list (legacy code page, CR LF)\n"
         "  --progress             draw the progress line on standard error\n"
         "  --no-progress          do not (default: only when it is a terminal)\n"
         "  --no-count             no counting walk first: progress without a total\n"
         "\n"
         "Extras:\n"
         "  --histogram day|week|month\n"
         "                         print files and bytes per day, week or month of each\n"
         "                         date (kind, date, files, bytes, bytes on or after it)\n"
         "                         instead of copying; DESTINATION may be left out\n"
         "  --fit                  capacity check that also reports the destination's\n"
         "                         free space (free: X (MB), fits / does not fit by X (MB))\n"
         "                         counting whole clusters and the temporary twin of a\n"
         "                         replaced file, and when it does not fit, the earliest\n"
         "                         cut-off day whose selection fits\n"
         "  --since-last-run       select files modified or created on or after the day\n"
         "                         of the last run of this pair that completed with no\n"
         "                         problem (instead of the other date conditions); such a\n"
         "                         run is recorded in the settings folder\n"
         "  --reasons              print each problem as it happens on standard error,\n"
         "                         with its reason (cannot copy: No space left on device)\n"
         "  --audit FILE           write a CSV row for each file judged: its size and times,\n"
         "                         the conditions they met, selected or left out and why,\n"
         "                         and what became of its copy (UTF-8, for a spreadsheet)\n"
         "\n"
         "  -h, --help             show this text and exit\n"
         "  -V, --version          show the version and exit\n"
         "\n"
         "Exit status: 0 done, 1 done with problems, 2 usage error or folder check failed,\n"
         "130 aborted (Ctrl-C finishes the current entry, then stops; a second Ctrl-C\n"
         "also stops the file being copied and removes its partial copy).\n";
}

std::optional<platform::LocalDateTime> ParseDay(std::string_view text, const platform::LocalDateTime& today) {
  namespace chrono = std::chrono;
  std::optional<chrono::year_month_day> day;
  if (text == "today") {
    day = chrono::year{today.year} / today.month / today.day;
  } else if (text.size() >= 2 && text.back() == 'd' && text.front() >= '0' && text.front() <= '9') {
    // "Nd": N whole days back, counted on the calendar (not in hours, so a
    // daylight-saving change in between does not matter).
    unsigned back = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size() - 1, back);
    if (ec != std::errc() || end != text.data() + text.size() - 1 || back > 1000000) return std::nullopt;
    day = chrono::year_month_day(chrono::sys_days(chrono::year{today.year} / today.month / today.day) -
                                 chrono::days(back));
  } else {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    auto number = [&](std::size_t at, std::size_t length) {
      int value = 0;
      for (std::size_t i = at; i < at + length; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
      }
      return value;
    };
    int year = number(0, 4), month = number(5, 2), dayOfMonth = number(8, 2);
    if (month < 0 || dayOfMonth < 0) return std::nullopt;
    day = chrono::year{year} / month / dayOfMonth;
  }
  const int year = static_cast<int>(day->year());
  const int month = static_cast<int>(static_cast<unsigned>(day->month()));
  const int dayOfMonth = static_cast<int>(static_cast<unsigned>(day->day()));
  if (year < 1601 || !platform::IsValidDate(year, month, dayOfMonth)) return std::nullopt;
  return platform::LocalDay(year, month, dayOfMonth);
}

std::optional<platform::LocalDateTime> ParseDay(std::string_view text) { return ParseDay(text, platform::Today()); }

int DefaultLangNum() {
  return platform::DefaultLegacyCodePage() == platform::kCodePageShiftJis ? 0 : 1;
}

std::optional<std::string> ParseOptions(int argc, const char* const* argv, Options& out) {
  out.conditions.langNum = DefaultLangNum();
  out.conditions.jobs = engine::DefaultCopyJobs();
  // getopt_long may reorder the array it is given, and wants a program name.
  std::vector<char*> args;
  args.push_back(const_cast<char*>("tamberlo-cli"));
  for (int i = 0; i < argc; ++i) args.push_back(const_cast<char*>(argv[i]));
  args.push_back(nullptr);
  const int count = static_cast<int>(args.size()) - 1;

  const platform::LocalDateTime today = platform::Today();
  std::string listOption;  // which of --list and --list0 was given
  optind = 0;              // a fresh scan (glibc), also when called again
  opterr = 0;              // the messages are ours
  int id;
  int index = -1;
  while ((id = getopt_long(count, args.data(), kShortOptions, kLongOptions, &index)) != -1) {
    const std::string value = optarg ? optarg : "";
    // The option as given: the long one just matched, or the argument that
    // getopt_long stopped at.
    const std::string given = index >= 0 ? std::string("--") + kLongOptions[index].name : Spelled(args[optind - 1]);
    index = -1;
    auto date = [&](engine::DateCondition& condition) -> std::optional<std::string> {
      auto day = ParseDay(value, today);
      if (!day) return given + ": '" + value + "' is not a day (YYYY-MM-DD from 1601-01-01 on, today, or Nd)";
      condition.checked = true;
      condition.since = *day;
      return std::nullopt;
    };
    auto list = [&](char end) -> std::optional<std::string> {
      if (!listOption.empty() && listOption != given) return "give --list or --list0, not both";
      listOption = given;
      out.listPath = value;
      out.listEnd = end;
      return std::nullopt;
    };
    std::optional<std::string> err;
    switch (id) {
      case kAccessSince: err = date(out.conditions.dates.access); break;
      case kModifiedSince: err = date(out.conditions.dates.modified); break;
      case kCreatedSince: err = date(out.conditions.dates.created); break;
      case kAny: out.conditions.dates.combineIndex = 1; break;
      case kSkipExe: out.conditions.skipExecutables = true; break;
      case kSkipTemp: out.conditions.skipTemporaryNames = true; break;
      case kKeepThumbs: out.conditions.skipThumbnailCaches = false; break;
      case kCheck: out.conditions.capacityCheck = true; break;
      case kMkdir: out.makeDestination = true; break;
      case kList: err = list('\n'); break;
      case kList0: err = list('\0'); break;
      case kProblems: out.problemsPath = value; break;
      case kProgress: out.progress = ProgressMode::kOn; break;
      case kNoProgress: out.progress = ProgressMode::kOff; break;
      case kNoCount: out.count = false; break;
      case kHistogram: {
        app::HistogramStep step;
        if (!app::ParseHistogramStep(value, step))
          err = "--histogram takes day, week or month, not '" + value + "'";
        else
          out.histogram = step;
        break;
      }
      case kFit:
        out.fit = true;
        out.conditions.capacityCheck = true;
        break;
      case kSinceLastRun: out.sinceLastRun = true; break;
      case kReasons: out.reasons = true; break;
      case kSkipSame: out.conditions.skipSame = true; break;
      case kVerify: out.conditions.verify = true; break;
      case kAudit: out.auditPath = value; break;
      case 'h': out.help = true; break;
      case 'V': out.version = true; break;
      case kLang:
        if (value == "ja") out.conditions.langNum = 0;
        else if (value == "en") out.conditions.langNum = 1;
        else err = "--lang takes ja or en, not '" + value + "'";
        break;
      case kJobs: {
        char* end = nullptr;
        errno = 0;
        const unsigned long n = std::strtoul(value.c_str(), &end, 10);
        if (value.empty() || *end != 0 || value[0] == '-' || errno != 0 || n < 1 || n > kMaxJobs) {
          err = "--jobs takes a number from 1 to " + std::to_string(kMaxJobs) + ", not '" + value + "'";
        } else {
          out.conditions.jobs = static_cast<unsigned>(n);
        }
        break;
      }
      case kCodePage:
        if (value == "932") out.codePage = platform::kCodePageShiftJis;
        else if (value == "1252") out.codePage = platform::kCodePageWestern;
        else err = "--code-page takes 932 or 1252, not '" + value + "'";
        break;
      case ':': err = "option '" + given + "' needs a value"; break;
      default: {  // '?'
        // The word the option came from: getopt_long has stepped past it
        // unless the option was not its last letter.
        const char* word = args[optind - 1];
        if (given.rfind("--", 0) == 0) {
          err = LongOptionProblem(word) + NameHint(word);
          break;
        }
        if (optind < count && args[optind][0] == '-' && std::strchr(args[optind] + 1, optopt)) word = args[optind];
        err = "unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'" + NameHint(word);
        break;
      }
    }
    if (err) return err;
  }
  if (out.help || out.version) return std::nullopt;
  if (out.histogram && !out.auditPath.empty()) return std::string("--audit records a run, and --histogram makes none");
  const int operands = count - optind;
  if (out.histogram && operands == 1) {
    out.source = platform::NativeSeparators(args[optind]);
    return std::nullopt;
  }
  if (operands < 2) return std::string("give two folders: SOURCE DESTINATION");
  if (operands > 2) return "one folder too many: '" + std::string(args[optind + 2]) + "'";
  out.source = platform::NativeSeparators(args[optind]);
  out.destination = platform::NativeSeparators(args[optind + 1]);
  return std::nullopt;
}

}  // namespace tamberlo::cli
