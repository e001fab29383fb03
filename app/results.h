// Window-free parts of the result area: the status figures, the notes
// file, the status font size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamberlo::app {

// Panel 0's text for |count| entries totalling |totalBytes|: "  files:",
// the count, " / ", the mebibytes as "%-10.2f" with |decimalPoint|, "(MB)".
// Nothing when the total is 0.0 MB (the panel keeps its text then).
std::optional<std::string> StatusFigures(std::size_t count, std::int64_t totalBytes, char decimalPoint);

// The lines of a notes file: a byte-order mark selects UTF-8 or UTF-16
// (LE or BE); a file without one is in the legacy code page. Lines end at
// CR LF, CR or LF. Nothing when the file cannot be opened (|error| says why).
std::optional<std::vector<std::string>> ReadNotesFile(const std::string& path, std::string& error);

// The notes file of language |langNum| in the settings folder.
inline const char* NotesFileName(int langNum) { return langNum == 0 ? "$TmbrlMemo.txt" : "$TmbrlMemo_ENU.txt"; }

// 8 points above 120 dots per inch, 11 otherwise.
int StatusFontSizeFor(int logicalDpiX);

}  // namespace tamberlo::app
