#pragma once

#include <cstdio>

#include "engine/run_stop.h"

namespace tamberlo::cli {

enum ExitStatus { kDone = 0, kDoneWithProblems = 1, kUsage = 2, kAborted = 130 };

// Runs the headless front end: parse, check the folders, walk, report.
// Reports go to |out|, errors and progress to |err|.
// |stop| is the run's: the signal handler raises it.
int Run(int argc, const char* const* argv, std::FILE* out, std::FILE* err, engine::RunStop& stop);
// A run nobody stops.
int Run(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace tamberlo::cli
