#pragma once

#include <cstdio>

namespace tamberlo::cli {

enum ExitStatus { kDone = 0, kDoneWithProblems = 1, kUsage = 2, kAborted = 130 };

// Runs the headless front end: parse, check the folders, walk, report.
// Reports go to |out|, errors and progress to |err|.
int Run(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace tamberlo::cli
