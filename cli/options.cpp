#include "cli/options.h"

#include <getopt.h>

#include <chrono>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/texts.h"
#include "engine/copy_workers.h"
#include "platform/codepage.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "version.h"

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
  kLinks,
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
    {"links", required_argument, nullptr, kLinks},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};
// Leading ':' makes a missing value its own answer. Options may follow the
// folders, as with the GNU tools; "--" ends them.
constexpr const char* kShortOptions = ":hqV";

namespace texts = app::texts::cli;
using app::Fill;

// The text of an option as the user wrote it, without any "=value".
std::string Spelled(const char* arg) {
  std::string text = arg ? arg : "";
  if (auto eq = text.find('='); text.rfind("--", 0) == 0 && eq != std::string::npos) text.resize(eq);
  return text;
}

// Why getopt_long refused a long option: no such option, several options
// begin with the abbreviation, or a value given to an option that takes none.
std::string LongOptionProblem(const char* arg, int lang) {
  const std::string spelled = Spelled(arg);
  const std::string name = spelled.substr(2);
  int prefixOf = 0;
  const option* match = nullptr;
  for (const option* o = kLongOptions; o->name; ++o) {
    if (name == o->name) return Fill(texts::kTakesNoValue.For(lang), {"--" + name});
    if (std::strncmp(o->name, name.c_str(), name.size()) == 0) {
      ++prefixOf;
      match = o;
    }
  }
  if (prefixOf > 1) return Fill(texts::kAmbiguous.For(lang), {spelled});
  if (match) return Fill(texts::kTakesNoValue.For(lang), {"--" + std::string(match->name)});
  return Fill(texts::kUnknownOption.For(lang), {spelled});
}

// An argument taken for an option that names something on disk: a folder
// whose name begins with '-'. Says how to give it.
std::string NameHint(const char* word, int lang) {
  platform::PathKind kind = platform::PathKind::kNothing;
  if (word) platform::ProbePath(word, false, kind);
  if (kind == platform::PathKind::kNothing) return {};
  return Fill(texts::kNameHint.For(lang), {word});
}

// The language of the messages: --lang's value when it is given before a
// "--" (the last one counts), else the locale's. Read before the options
// are taken, so that an error met before --lang speaks its language too.
int MessageLangNum(int argc, const char* const* argv) {
  int lang = DefaultLangNum();
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    std::string_view value;
    if (arg == "--lang" && i + 1 < argc) value = argv[++i];
    else if (arg.rfind("--lang=", 0) == 0) value = arg.substr(7);
    if (value == "ja") lang = 0;
    else if (value == "en") lang = 1;
  }
  return lang;
}

}  // namespace

std::string_view UsageText(int langNum) { return texts::kUsage.For(langNum); }

std::string VersionText(int langNum) {
  return std::string("tamberlo-cli (Tamberlo) ") + kVersion + "\n" + std::string(texts::kVersionNotice.For(langNum));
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

std::optional<std::string> MissingSelection(const Options& options) {
  // Without a date condition the walk would select nothing and only mirror
  // the folders: a run that can copy nothing is a mistake in the command.
  const engine::DateConditions& dates = options.conditions.dates;
  if (options.help || options.version || options.histogram || options.sinceLastRun || dates.access.checked ||
      dates.modified.checked || dates.created.checked) {
    return std::nullopt;
  }
  return std::string(texts::kNoDateCondition.For(options.conditions.langNum));
}

std::optional<platform::LocalDateTime> ParseDay(std::string_view text) { return ParseDay(text, platform::Today()); }

int DefaultLangNum() {
  return platform::DefaultLegacyCodePage() == platform::kCodePageShiftJis ? 0 : 1;
}

std::optional<std::string> ParseOptions(int argc, const char* const* argv, Options& out) {
  int lang = MessageLangNum(argc, argv);
  out.conditions.langNum = lang;
  out.conditions.jobs = 0;  // chosen by the walk for its destination
  // A link whose target is gone is named where it stands: its destination
  // path would name nothing the user has.
  out.conditions.danglingLinkBySource = true;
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
      if (!day) return Fill(texts::kNotADay.For(lang), {given, value});
      condition.checked = true;
      condition.since = *day;
      return std::nullopt;
    };
    auto list = [&](char end) -> std::optional<std::string> {
      if (!listOption.empty() && listOption != given) return std::string(texts::kListOrList0.For(lang));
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
      case kAny: out.conditions.dates.combine = engine::Combine::kOr; break;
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
          err = Fill(texts::kHistogramTakes.For(lang), {value});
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
      case kLinks:
        if (value == "follow") out.conditions.links = engine::SourceLinks::kFollow;
        else if (value == "skip") out.conditions.links = engine::SourceLinks::kSkip;
        else err = Fill(texts::kLinksTakes.For(lang), {value});
        break;
      case 'q': out.quiet = true; break;
      case 'h': out.help = true; break;
      case 'V': out.version = true; break;
      case kLang:
        if (value == "ja") out.conditions.langNum = lang = 0;
        else if (value == "en") out.conditions.langNum = lang = 1;
        else err = Fill(texts::kLangTakes.For(lang), {value});
        break;
      case kJobs: {
        char* end = nullptr;
        errno = 0;
        const unsigned long n = std::strtoul(value.c_str(), &end, 10);
        if (value.empty() || *end != 0 || value[0] == '-' || errno != 0 || n < 1 || n > kMaxJobs) {
          err = Fill(texts::kJobsTakes.For(lang), {std::to_string(kMaxJobs), value});
        } else {
          out.conditions.jobs = static_cast<unsigned>(n);
        }
        break;
      }
      case kCodePage:
        if (value == "932") out.codePage = platform::kCodePageShiftJis;
        else if (value == "1252") out.codePage = platform::kCodePageWestern;
        else err = Fill(texts::kCodePageTakes.For(lang), {value});
        break;
      case ':': err = Fill(texts::kNeedsValue.For(lang), {given}); break;
      default: {  // '?'
        // The word the option came from: getopt_long has stepped past it
        // unless the option was not its last letter.
        const char* word = args[optind - 1];
        if (given.rfind("--", 0) == 0) {
          err = LongOptionProblem(word, lang) + NameHint(word, lang);
          break;
        }
        if (optind < count && args[optind][0] == '-' && std::strchr(args[optind] + 1, optopt)) word = args[optind];
        err = Fill(texts::kUnknownOption.For(lang), {"-" + std::string(1, static_cast<char>(optopt))}) +
              NameHint(word, lang);
        break;
      }
    }
    if (err) return err;
  }
  if (out.help || out.version) return std::nullopt;
  if (out.histogram && !out.auditPath.empty()) return std::string(texts::kAuditHistogram.For(lang));
  const int operands = count - optind;
  if (out.histogram && operands == 1) {
    out.source = platform::NativeSeparators(args[optind]);
    return std::nullopt;
  }
  if (operands < 2) return std::string(texts::kTwoFolders.For(lang));
  if (operands > 2) return Fill(texts::kFolderTooMany.For(lang), {args[optind + 2]});
  out.source = platform::NativeSeparators(args[optind]);
  out.destination = platform::NativeSeparators(args[optind + 1]);
  return std::nullopt;
}

}  // namespace tamberlo::cli
