/*
 * Reads and edits a settings file held as a vector of UTF-8 lines. Load decodes the bytes once and
 * remembers their encoding, and Find locates a key in the first section of a given name. The Read
 * functions parse the found value, while the Write functions change or insert one line and call
 * Store. Store re-encodes every line in the remembered encoding. It switches a legacy file to
 * UTF-8 with a mark when the code page cannot hold the text, and throws IniWriteError when the
 * write fails.
 */
#include "app/ini_file.h"


#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/codepage.h"
#include "platform/text_file.h"
#include "platform/whole_file.h"

namespace tamberlo::app {
namespace {

// A cap in UTF-16 code units, applied by ReadString.
constexpr std::size_t kMaxValue = 2047;

std::string Trim(const std::string& s) {
  // Only spaces and tabs are trimmed; an all-blank line gives npos and so an empty result.
  std::size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // ASCII-only folding; bytes of multibyte UTF-8 sequences compare exactly.
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// "[name]" -> name; empty optional-like flag through |ok|.
bool SectionName(const std::string& line, std::string& name) {
  std::string t = Trim(line);
  // Text after ']' is ignored, so "[a] x" names section a, while "[a" with no ']' is no header.
  if (t.size() < 2 || t.front() != '[') return false;
  std::size_t close = t.find(']');
  if (close == std::string::npos) return false;
  name = Trim(t.substr(1, close - 1));
  return true;
}

bool KeyOf(const std::string& line, std::string& key, std::string& value) {
  std::string t = Trim(line);
  // After trimming, a ';' line is a comment, and a line starting with '[' is never a key even if
  // it holds '='.
  if (t.empty() || t[0] == ';' || t[0] == '[') return false;
  std::size_t eq = t.find('=');
  // Only the first '=' splits, so "a=b=c" gives key a and value b=c.
  if (eq == std::string::npos) return false;
  key = Trim(t.substr(0, eq));
  value = Trim(t.substr(eq + 1));
  return true;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {
  std::string bytes;
  // A missing or unreadable file leaves no lines: reads give their fallback and the first write
  // appends the section.
  if (platform::ReadWholeFile(path_, bytes) != 0) return;
  Load(bytes);
}

IniFile::IniFile(std::string path, std::string_view contents) : path_(std::move(path)) {
  Load(std::string(contents));
}

void IniFile::Load(const std::string& bytes) {
  platform::DecodedText decoded = platform::DecodeTextFile(bytes, true);
  switch (decoded.encoding) {
    case platform::TextEncoding::kNoMark: encoding_ = Encoding::kLegacy; break;
    case platform::TextEncoding::kUtf8Bom: encoding_ = Encoding::kUtf8Bom; break;
    case platform::TextEncoding::kUtf16Le: encoding_ = Encoding::kUtf16Le; break;
    case platform::TextEncoding::kUtf16Be: encoding_ = Encoding::kUtf16Be; break;
  }
  lines_ = platform::SplitLines(decoded.utf8);
}

long IniFile::Find(const std::string& section, const std::string& key, long* sectionEnd) const {
  bool inSection = false;
  long end = -1;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    std::string name, k, v;
    if (SectionName(lines_[i], name)) {
      // The search stops after the first matching section, so a later section of the same name is
      // never searched or extended.
      if (inSection) break;  // the first section of that name only
      inSection = EqualNoCase(name, section);
      // A new key goes right after the header until a non-blank line moves |end|; trailing blank
      // lines stay after an inserted key.
      if (inSection) end = static_cast<long>(i) + 1;
      continue;
    }
    if (!inSection) continue;
    if (KeyOf(lines_[i], k, v)) {
      if (EqualNoCase(k, key)) return static_cast<long>(i);
      end = static_cast<long>(i) + 1;
    } else if (!Trim(lines_[i]).empty()) {
      end = static_cast<long>(i) + 1;
    }
  }
  // Set only on a miss; a found key returns earlier and leaves *sectionEnd untouched.
  if (sectionEnd) *sectionEnd = end;
  return -1;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& fallback) const {
  long at = Find(section, key, nullptr);
  if (at < 0) return fallback;
  std::string k, v;
  KeyOf(lines_[static_cast<std::size_t>(at)], k, v);
  // One matching pair of quotes is stripped; a lone quote stays.
  if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\''))) {
    v = v.substr(1, v.size() - 2);
  }
  if (v.size() > kMaxValue) {
    // Cut at 2047 characters, not bytes.
    std::u16string wide = platform::Utf8ToUtf16(v);
    // The cut counts UTF-16 units: 3000 ASCII characters keep 2047, while 1500 two-byte characters
    // (3000 bytes) stay whole.
    if (wide.size() > kMaxValue) v = platform::Utf16ToUtf8(wide.substr(0, kMaxValue));
  }
  return v;
}

bool IniFile::ParseInteger(const std::string& raw, std::int32_t& value) {
  std::string text = Trim(raw);
  // The "0x" form is rewritten to "$" so both use the hex branch. The test looks only at the first
  // two characters, so "-0x10" is rejected while "-$10" gives -16.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text = "$" + text.substr(2);
  bool negative = false;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i >= text.size()) return false;
  unsigned long long n = 0;
  if (text[i] == '$') {
    if (++i >= text.size()) return false;
    for (; i < text.size(); ++i) {
      char c = text[i];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      n = n * 16 + static_cast<unsigned>(d);
      // Hex accepts up to 32 bits, so "$FFFFFFFF" becomes -1 as a signed value.
      if (n > 0xFFFFFFFFull) return false;
    }
    auto bits = static_cast<std::uint32_t>(n);
    // The negation is unsigned: "-$1" gives 0xFFFFFFFF, which reads as -1.
    value = static_cast<std::int32_t>(negative ? 0u - bits : bits);
    return true;
  }
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    n = n * 10 + static_cast<unsigned>(text[i] - '0');
    // Stopping at 2147483648 keeps |n| bounded and still admits the magnitude of the minimum with
    // a minus sign.
    if (n > 2147483648ull) return false;
  }
  // 2147483648 is accepted only when negative.
  if (!negative && n > 2147483647ull) return false;
  value = static_cast<std::int32_t>(negative ? -static_cast<long long>(n) : static_cast<long long>(n));
  return true;
}

std::int32_t IniFile::ReadInteger(const std::string& section, const std::string& key, std::int32_t fallback) const {
  std::int32_t value;
  // A missing key reads as empty, which fails to parse and gives the fallback.
  return ParseInteger(ReadString(section, key, std::string()), value) ? value : fallback;
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool fallback) const {
  // Any nonzero integer is true; text such as "yes" gives the fallback.
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  long sectionEnd = -1;
  long at = Find(section, key, &sectionEnd);
  // The caller's key spelling is written with no spaces around '=', replacing the whole old line.
  std::string line = key + "=" + value;
  if (at >= 0) {
    lines_[static_cast<std::size_t>(at)] = line;
  } else if (sectionEnd >= 0) {
    lines_.insert(lines_.begin() + sectionEnd, line);
  } else {
    // A missing section is appended at the end of the file with the key as its only line.
    lines_.push_back("[" + section + "]");
    lines_.push_back(line);
  }
  Store();
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::Store() {
  std::string text;
  // Every line, the last included, ends with CR LF.
  for (const std::string& line : lines_) text += line + "\r\n";
  std::string bytes;
  if (encoding_ == Encoding::kLegacy) {
    bytes = platform::ToLegacy(text);
    // A value the legacy code page cannot hold would come back as "?": the
    // file is written as UTF-8 with a byte-order mark from now on instead.
    if (platform::FromLegacyText(bytes) != text) encoding_ = Encoding::kUtf8Bom;
  }
  switch (encoding_) {
    case Encoding::kLegacy: break;
    case Encoding::kUtf8Bom: bytes = "\xEF\xBB\xBF" + text; break;
    case Encoding::kUtf16Le:
    case Encoding::kUtf16Be: {
      std::u16string wide = platform::Utf8ToUtf16(text);
      bytes = encoding_ == Encoding::kUtf16Le ? "\xFF\xFE" : "\xFE\xFF";
      for (char16_t c : wide) {
        // Each UTF-16 unit is split into low and high bytes and written in the order of the file's
        // mark.
        char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
        if (encoding_ == Encoding::kUtf16Le) bytes += {lo, hi};
        else bytes += {hi, lo};
      }
      break;
    }
  }
  int err = platform::WriteWholeFile(path_, bytes);
  if (err) {
    // |lines_| already holds the change, so a later successful write stores it too.
    throw IniWriteError("Cannot write \"" + path_ + "\": " + std::strerror(err));
  }
}

}  // namespace tamberlo::app
