// tamberlo-cli: the headless front end of the copy engine.
#include <csignal>
#include <cstdio>

#include "cli/run.h"
#include "engine/abort_flag.h"

namespace {
void RaiseAbort(int) { tamberlo::engine::AbortFlag.store(true); }
}  // namespace

int main(int argc, char** argv) {
  struct sigaction action{};
  action.sa_handler = RaiseAbort;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  return tamberlo::cli::Run(argc - 1, argv + 1, stdout, stderr);
}
