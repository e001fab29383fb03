// Runs the command line's front end in the test's process and captures
// what it writes (GoogleTest).
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cli/run.h"

namespace tamberlo::test {

struct Captured {
  int status;
  std::string out, err;
};

inline Captured RunCli(std::vector<const char*> args) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Captured c;
  c.status = cli::Run(static_cast<int>(args.size()), args.data(), out, err);
  for (auto [file, text] : {std::pair{out, &c.out}, std::pair{err, &c.err}}) {
    std::rewind(file);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text->append(buffer, n);
    std::fclose(file);
  }
  return c;
}

}  // namespace tamberlo::test
