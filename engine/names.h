// Name handling of the walker: the exclusions by name and the conversion of
// Japanese names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tamberlo::engine {

// The part of |name| from its last "." to the end, the dot included; empty
// when there is no dot.
std::string_view ExtensionOf(std::string_view name);

// Case-insensitive containment: both sides upper-cased by Unicode simple
// case mapping (code point by code point), then a substring search. Bytes
// that are not UTF-8 are compared as they are, ASCII letters upper-cased.
bool ContainsIgnoringCase(std::string_view haystack, std::string_view needle);

struct Exclusions {
  bool executables = false;      // extension contains ".exe"
  bool temporaryNames = false;   // extension contains ".~" or ".$"
  bool thumbnailCaches = false;  // name contains "Thumbs.db"
};

// True when one of the ticked exclusions drops the file |name|.
bool IsExcludedName(std::string_view name, const Exclusions& exclusions);

// The destination name of a file whose name looks like Shift-JIS text:
// "/" -> "_", U+2013 -> "-", and every character whose simple upper-case
// form is an ASCII letter becomes that letter in lower case. UTF-16 code
// units in, the same number out.
std::u16string ConvertJapaneseName(std::u16string_view name);

// The same on a UTF-8 name. A name that is not valid UTF-8 is returned
// unchanged: such names are copied byte for byte under their own name.
std::string ConvertJapaneseName(std::string_view name);

// A key two names share whenever a file system that folds names may take
// them for one entry: by case (ASCII and Unicode), width and other
// compatibility forms, composed or decomposed marks, trailing dots and
// blanks. Two names with different keys are two entries on every such file
// system. Nothing when that cannot be told: a tilde in a name of the 8.3
// form (it may be another file's short name), text that is not UTF-8, or a
// character beyond ASCII whose folding is the file system's own (a letter
// with case, a combining accent, a format character). The characters beyond
// ASCII that a key keeps are caseless: kana, ideographs, Hangul syllables
// and punctuation.
std::optional<std::string> FoldedNameKey(std::string_view name);

}  // namespace tamberlo::engine
