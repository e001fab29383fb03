// Text files written by other programs: byte-order marks, UTF-16, and the
// three line-end forms.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tamberlo::platform {

enum class TextEncoding { kNoMark, kUtf8Bom, kUtf16Le, kUtf16Be };

struct DecodedText {
  TextEncoding encoding = TextEncoding::kNoMark;
  std::string utf8;  // always valid UTF-8
};

// Decodes by byte-order mark (UTF-8, UTF-16 LE or BE). Text without a mark
// is taken as the legacy code page when |noMarkIsLegacy| (lines that are
// valid UTF-8 stay as they are), else as UTF-8 with undecodable bytes
// replaced by U+FFFD.
DecodedText DecodeTextFile(std::string_view bytes, bool noMarkIsLegacy);

// Lines ended by CR LF, a lone CR or a lone LF; a final line end adds no
// line, empty lines are kept.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace tamberlo::platform
