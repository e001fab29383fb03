// Code page detection of a short run of bytes (at most 8 are given).
#pragma once

#include <cstdint>

namespace tamberlo::engine {

// Guesses the Windows code page of |count| bytes:
//  - 932 when they decode as Windows-932 without error (a lead byte cut off
//    at the end allowed) and hold at least one double-byte character;
//    half-width katakana alone do not count, since accented Latin-1 names
//    read as them;
//  - otherwise from the zero bytes of UTF-16 text: zeros only at odd
//    offsets 1200, only at even offsets 1201, else 1252.
std::int32_t DetectCodePage(const unsigned char* bytes, std::int32_t count);

}  // namespace tamberlo::engine
