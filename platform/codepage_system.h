// What each system's code page conversions provide to the shared code of
// codepage.cpp (not for use outside platform/).
#pragma once

#include <string>
#include <string_view>

namespace tamberlo::platform {

// Appends UTF-8 |utf8| converted to |codePage|; characters it cannot hold
// become "?".
void AppendLegacyOfUtf8(std::string_view utf8, int codePage, std::string& out);

// Appends |bytes| of |codePage| decoded to UTF-8; undecodable text becomes
// U+FFFD.
void AppendDecodedLegacy(std::string_view bytes, int codePage, std::string& out);

}  // namespace tamberlo::platform
