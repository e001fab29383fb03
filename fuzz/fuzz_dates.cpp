// The headless front end's date and option parsing on any text: a date it
// accepts is a real day from 1601 on.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/options.h"
#include "platform/localtime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tamberlo;
  std::string text(reinterpret_cast<const char*>(data), size);
  if (auto day = cli::ParseDay(text)) {
    if (day->year < 1601 || !platform::IsValidDate(day->year, day->month, day->day)) std::abort();
  }
  // The same bytes as a command line, split at NUL bytes.
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == '\0') {
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  words.push_back(word);
  std::vector<const char*> argv;
  for (const auto& w : words) argv.push_back(w.c_str());
  cli::Options options;
  cli::ParseOptions(static_cast<int>(argv.size()), argv.data(), options);
  return 0;
}
