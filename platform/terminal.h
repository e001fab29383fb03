// Standard streams and the terminal (console) they may be.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tamberlo::platform {

// True when |file| is a terminal or console a person reads.
bool IsTerminal(std::FILE* file);

// Columns of the terminal |file| shows in; 0 when it does not say.
int TerminalColumns(std::FILE* file);

// Opens |path| for writing a list from its start (OpenOutputFile's rules)
// as a stream. Null with |error| set (an errno value) when it cannot.
std::FILE* OpenOutputStream(const std::string& path, int& error);

// Writes UTF-8 |text| to |file|: as characters to a console (which then
// shows any script whatever its code page), as bytes to anything else.
void WriteText(std::FILE* file, std::string_view text);

}  // namespace tamberlo::platform
