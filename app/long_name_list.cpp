#include "app/long_name_list.h"

#include "platform/codepage.h"
#include "platform/whole_file.h"

namespace tamberlo::app {

std::string LongNameListLine(std::string_view line) {
  std::string out = platform::ToLegacy(line);
  out += "\r\n";
  return out;
}

std::string EncodeLongNameList(std::string_view text) {
  std::string out;
  if (text.empty()) return out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    out += LongNameListLine(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

int SaveLongNameList(const std::string& path, std::string_view bytes) { return platform::WriteWholeFile(path, bytes); }

}  // namespace tamberlo::app
