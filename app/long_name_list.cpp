/*
 * Encodes the long-name list as file bytes. One pass picks the legacy code page when every line
 * round-trips through it, and UTF-8 with a byte-order mark otherwise. Each line is then converted
 * and ended with CRLF.
 */
#include "app/long_name_list.h"

#include "platform/codepage.h"
#include "platform/whole_file.h"

namespace tamberlo::app {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// True when the legacy code page holds |line| as it shows: ASCII always; a
// name's own (non-UTF-8) bytes already are in that code page.
bool SurvivesLegacy(std::string_view line) {
  if (platform::IsAscii(line)) return true;
  // A non-ASCII line survives when converting it to the legacy code page and back gives its
  // display text.
  return platform::FromLegacyText(platform::ToLegacy(line)) == platform::DisplayText(line);
}

}  // namespace

LongNameListEncoding ChooseLongNameListEncoding(const std::vector<std::string_view>& lines) {
  for (std::string_view line : lines) {
    // A single line that does not survive switches the whole file to UTF-8.
    if (!SurvivesLegacy(line)) return LongNameListEncoding::kUtf8Bom;
  }
  return LongNameListEncoding::kLegacy;
}

std::string LongNameListLine(std::string_view line, LongNameListEncoding encoding) {
  std::string out = encoding == LongNameListEncoding::kLegacy ? platform::ToLegacy(line) : platform::DisplayText(line);
  out += "\r\n";
  return out;
}

std::string EncodeLongNameList(const std::vector<std::string_view>& lines) {
  std::string out;
  // An empty list gives no bytes and no mark.
  if (lines.empty()) return out;
  const LongNameListEncoding encoding = ChooseLongNameListEncoding(lines);
  if (encoding == LongNameListEncoding::kUtf8Bom) out += kUtf8Mark;
  for (std::string_view line : lines) out += LongNameListLine(line, encoding);
  return out;
}

std::string EncodeLongNameList(std::string_view text) {
  std::vector<std::string_view> lines;
  if (text.empty()) return {};
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    // A trailing newline yields a final empty line, so "a\nb\n" is written as three CRLF lines.
    lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return EncodeLongNameList(lines);
}

int SaveLongNameList(const std::string& path, std::string_view bytes) { return platform::WriteWholeFile(path, bytes); }

}  // namespace tamberlo::app
