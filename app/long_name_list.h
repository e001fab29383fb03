// The long-name list as a file, the one form for the window's Save and the
// headless front end's --problems: every line followed by CR LF, in the
// legacy code page (no byte-order mark) when every line survives it, else
// in UTF-8 with a byte-order mark (outside code page 932 the markers
// "【S】" and "【C】" would come back as "?S?").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tamberlo::app {

enum class LongNameListEncoding { kLegacy, kUtf8Bom };

// The file's form for these lines (UTF-8, or a name's own bytes): the
// legacy code page when each line comes back from it as it shows, else
// UTF-8 with a byte-order mark. The one place that decides.
LongNameListEncoding ChooseLongNameListEncoding(const std::vector<std::string_view>& lines);

// One line in |encoding|, CR LF included (no byte-order mark).
std::string LongNameListLine(std::string_view line, LongNameListEncoding encoding = LongNameListEncoding::kLegacy);

// A whole list: the byte-order mark where its form has one, then each
// line. No line is an empty file.
std::string EncodeLongNameList(const std::vector<std::string_view>& lines);
// The same for |text|, UTF-8 with "\n" between lines.
std::string EncodeLongNameList(std::string_view text);

// Writes the encoded |bytes| as the whole new content of |path|, which
// takes its name only when it is complete (a link at the name is refused).
// Returns 0 or an errno value.
int SaveLongNameList(const std::string& path, std::string_view bytes);

}  // namespace tamberlo::app
