// Paths as the system spells them: the separator, joining, and where one
// folder stands relative to another.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tamberlo::platform {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// |path| as this system spells it: on Windows, where either separator is
// accepted, every '/' becomes '\\'; elsewhere unchanged.
std::string NativeSeparators(std::string path);

// A UTF-8 path as std::filesystem takes it, and back: a narrow string alone
// would be read in the ANSI code page on Windows.
std::filesystem::path PathOfUtf8(std::string_view utf8);
std::string Utf8OfPath(const std::filesystem::path& path);

// |folder| and |name| with one separator between them.
std::string JoinPath(std::string_view folder, std::string_view name);

// Appends a separator unless |path| already ends with one; true when it
// appended one.
bool AppendSeparator(std::string& path);

// |path| without a final separator (a root keeps its own).
std::string WithoutFinalSeparator(const std::string& path);

// True when folder |inner| is folder |outer| or is shown anywhere below it,
// decided by identity (links, mount points and bind mounts resolved; see
// FolderSubtree). |same| tells whether they are one folder. False also when
// either cannot be opened.
bool FolderIsAtOrBelow(const std::string& outer, const std::string& inner, bool* same);

}  // namespace tamberlo::platform
