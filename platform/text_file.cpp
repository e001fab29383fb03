/*
 * Turns a text file's bytes into valid UTF-8, choosing the decoding by its byte-order mark or,
 * when there is none, by the caller's choice of legacy code page or UTF-8, and cuts text into
 * lines. The two functions do not call each other.
 */
#include "platform/text_file.h"

#include "platform/codepage.h"

namespace tamberlo::platform {
namespace {

// Pairs bytes into 16-bit units in the given order; a final odd byte is dropped. Little-endian 41
// 00 gives unit 0x0041.
std::string Utf16ToUtf8Bytes(std::string_view bytes, bool bigEndian) {
  std::u16string wide;
  wide.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    wide.push_back(static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
  }
  return Utf16ToUtf8(wide);
}

}  // namespace

DecodedText DecodeTextFile(std::string_view bytes, bool noMarkIsLegacy) {
  DecodedText out;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    out.encoding = TextEncoding::kUtf8Bom;
    bytes.remove_prefix(3);
    out.utf8 = IsValidUtf8(bytes) ? std::string(bytes) : Utf16ToUtf8(Utf8ToUtf16(bytes));
  } else if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
    // Only the first byte differs between the two marks, so it alone tells the order.
    const bool big = bytes[0] == '\xFE';
    out.encoding = big ? TextEncoding::kUtf16Be : TextEncoding::kUtf16Le;
    out.utf8 = Utf16ToUtf8Bytes(bytes.substr(2), big);
  } else if (noMarkIsLegacy) {
    out.utf8 = FromLegacyText(bytes);
  } else {
    out.utf8 = IsValidUtf8(bytes) ? std::string(bytes) : Utf16ToUtf8(Utf8ToUtf16(bytes));
  }
  return out;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    // CR then LF is one line end. "a\r\nb" gives "a" and "b"; "a\n" gives only "a", because the
    // loop ends at the text's end.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

}  // namespace tamberlo::platform
