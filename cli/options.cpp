#include "cli/options.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/codepage.h"

namespace tamberlo::cli {

std::string_view UsageText() {
  return "usage: tamberlo-cli [options] SOURCE DESTINATION\n"
         "Copies the files of SOURCE's tree selected by date into DESTINATION,\n"
         "mirroring every folder and keeping folder times.\n"
         "\n"
         "  --access-since YYYY-MM-DD     select by last-access date, on or after that day\n"
         "  --modified-since YYYY-MM-DD   select by modified date\n"
         "  --created-since YYYY-MM-DD    select by created (birth) date\n"
         "  --any                         any ticked condition suffices (default: all)\n"
         "  --skip-exe                    leave out names whose extension contains .exe\n"
         "  --skip-temp                   leave out extensions containing .~ or .$\n"
         "  --keep-thumbs                 do not leave out Thumbs.db\n"
         "  --check                       capacity check: walk, select and total, write nothing\n"
         "  --lang ja|en                  language of messages (default: from the locale)\n"
         "  --code-page 932|1252          legacy code page (default: 932 for a Japanese locale)\n"
         "  --list FILE                   write the processed list, one path per line\n"
         "  --problems FILE               write the long-name list (legacy code page, CR LF)\n"
         "  --help                        show this text\n"
         "\n"
         "Exit status: 0 done, 1 done with problems, 2 usage error or folder check failed,\n"
         "130 aborted (Ctrl-C finishes the current entry, then stops; a second Ctrl-C\n"
         "also stops the file being copied and removes its partial copy).\n";
}

std::optional<platform::LocalDateTime> ParseDay(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto number = [&](std::size_t at, std::size_t length) {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  if (year < 1601 || month < 0 || day < 0 || !platform::IsValidDate(year, month, day)) return std::nullopt;
  return platform::LocalDay(year, month, day);
}

int DefaultLangNum() {
  return platform::DefaultLegacyCodePage() == platform::kCodePageShiftJis ? 0 : 1;
}

std::optional<std::string> ParseOptions(int argc, const char* const* argv, Options& out) {
  out.conditions.langNum = DefaultLangNum();
  std::vector<std::string> positional;
  for (int i = 0; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&](std::string& into) -> std::optional<std::string> {
      if (i + 1 >= argc) return std::string(arg) + " needs a value";
      into = argv[++i];
      return std::nullopt;
    };
    auto date = [&](engine::DateCondition& condition) -> std::optional<std::string> {
      std::string text;
      if (auto err = value(text)) return err;
      auto day = ParseDay(text);
      if (!day) return std::string(arg) + ": \"" + text + "\" is not a date YYYY-MM-DD from 1601-01-01 on";
      condition.checked = true;
      condition.since = *day;
      return std::nullopt;
    };
    std::optional<std::string> err;
    if (arg == "--access-since") err = date(out.conditions.dates.access);
    else if (arg == "--modified-since") err = date(out.conditions.dates.modified);
    else if (arg == "--created-since") err = date(out.conditions.dates.created);
    else if (arg == "--any") out.conditions.dates.combineIndex = 1;
    else if (arg == "--skip-exe") out.conditions.skipExecutables = true;
    else if (arg == "--skip-temp") out.conditions.skipTemporaryNames = true;
    else if (arg == "--keep-thumbs") out.conditions.skipThumbnailCaches = false;
    else if (arg == "--check") out.conditions.capacityCheck = true;
    else if (arg == "--help" || arg == "-h") out.help = true;
    else if (arg == "--list") err = value(out.listPath);
    else if (arg == "--problems") err = value(out.problemsPath);
    else if (arg == "--lang") {
      std::string text;
      err = value(text);
      if (!err && text == "ja") out.conditions.langNum = 0;
      else if (!err && text == "en") out.conditions.langNum = 1;
      else if (!err) err = "--lang takes ja or en";
    } else if (arg == "--code-page") {
      std::string text;
      err = value(text);
      if (!err && text == "932") out.codePage = platform::kCodePageShiftJis;
      else if (!err && text == "1252") out.codePage = platform::kCodePageWestern;
      else if (!err) err = "--code-page takes 932 or 1252";
    } else if (arg == "--") {
      for (++i; i < argc; ++i) positional.emplace_back(argv[i]);
    } else if (arg.size() > 1 && arg[0] == '-') {
      err = "unknown option " + std::string(arg);
    } else {
      positional.emplace_back(arg);
    }
    if (err) return err;
  }
  if (out.help) return std::nullopt;
  if (positional.size() != 2) return std::string("give exactly two folders: SOURCE DESTINATION");
  out.source = positional[0];
  out.destination = positional[1];
  return std::nullopt;
}

}  // namespace tamberlo::cli
