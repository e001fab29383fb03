// The long-name list as a file, the one form for the window's Save and the
// headless front end's --problems: every line in the legacy code page
// followed by CR LF, no byte-order mark.
#pragma once

#include <string>
#include <string_view>

namespace tamberlo::app {

// One line (UTF-8 or the name's own bytes) in the file's form, CR LF
// included.
std::string LongNameListLine(std::string_view line);

// A whole list: |text| is UTF-8 with "\n" between lines; an empty text is
// an empty file.
std::string EncodeLongNameList(std::string_view text);

// Writes the encoded |bytes| as the whole new content of |path|, which
// takes its name only when it is complete (a link at the name is refused).
// Returns 0 or an errno value.
int SaveLongNameList(const std::string& path, std::string_view bytes);

}  // namespace tamberlo::app
