// tamberlo-cli: the headless front end of the copy engine.
#include <csignal>
#include <cstdio>

#include "cli/run.h"
#include "engine/run_stop.h"
#include "platform/stdio_guard.h"

namespace {
tamberlo::engine::RunStop runStop;

// The first Ctrl-C (or SIGTERM, or SIGHUP when the terminal goes away)
// stops the walk after its current entry; a second one also stops the file
// being copied (its partial copy is removed).
void RaiseAbort(int) {
  runStop.RaiseAgain();
}
}  // namespace

int main(int argc, char** argv) {
  tamberlo::platform::EnsureStandardDescriptors();
  struct sigaction action{};
  action.sa_handler = RaiseAbort;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  // A reader of standard output that goes away (| head) must not end the
  // copy: a write then fails with EPIPE, which the run reports.
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  return tamberlo::cli::Run(argc - 1, argv + 1, stdout, stderr, runStop);
}
