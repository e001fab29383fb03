/*
 * Computes the status panel's size text, reads a notes file into lines and picks the status font
 * size.
 */
#include "app/results.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/text_file.h"
#include "platform/whole_file.h"

namespace tamberlo::app {

std::optional<std::string> StatusFigures(std::size_t count, std::int64_t totalBytes, char decimalPoint) {
  // Mebibytes: 3145728 bytes gives 3.0, printed as "3.00" padded to ten columns.
  double mb = static_cast<double>(totalBytes) / 1048576.0;
  // Exactly zero only when totalBytes is 0, since any other count gives a nonzero quotient.
  if (mb == 0.0) return std::nullopt;
  char number[64];
  std::snprintf(number, sizeof number, "%-10.2f", mb);
  // Whatever decimal point the C library's locale put there becomes the
  // user's; the format has no other punctuation.
  for (char* c = number; *c; ++c) {
    if (*c != ' ' && *c != '-' && (*c < '0' || *c > '9')) *c = decimalPoint;
  }
  std::string text = "  files:";
  text += std::to_string(count);
  text += " / ";
  text += number;
  text += "(MB)";
  return text;
}

std::optional<std::vector<std::string>> ReadNotesFile(const std::string& path, std::string& error) {
  std::string bytes;
  if (int err = platform::ReadWholeFile(path, bytes)) {
    error = std::strerror(err);
    return std::nullopt;
  }
  // Decoded with flag true, where the history files pass false.
  return platform::SplitLines(platform::DecodeTextFile(bytes, true).utf8);
}

// 120 itself counts as low and gives 11, while 144 gives 8.
int StatusFontSizeFor(int logicalDpiX) { return logicalDpiX > 120 ? 8 : 11; }

}  // namespace tamberlo::app
