// Code page detection of a short run of bytes (at most 8 are given).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace tamberlo::engine {

// The system's code page detector (MLang on Windows): a code page, or
// nothing when it is missing, fails or finds nothing.
using CodePageDetector = std::function<std::optional<std::int32_t>(const unsigned char*, std::int32_t)>;

// Guesses the Windows code page of |count| bytes:
//  - the answer of |detector| when it gives one;
//  - when it gives none, 932 when they decode as Windows-932 without error
//    (a lead byte cut off at the end allowed) and hold at least one
//    double-byte character; half-width katakana alone do not count, since
//    accented Latin-1 names read as them;
//  - while the guess is still 1252, from the zero bytes of UTF-16 text:
//    zeros only at odd offsets 1200, only at even offsets 1201, else 1252.
std::int32_t DetectCodePage(const unsigned char* bytes, std::int32_t count, const CodePageDetector& detector);

// The same with the system's detector (platform::DetectCodePageBySystem).
std::int32_t DetectCodePage(const unsigned char* bytes, std::int32_t count);

}  // namespace tamberlo::engine
