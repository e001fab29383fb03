#include "shell/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "window/Tmbrl.h"
#include "window/dialogs.h"

namespace tamberlo::shell {
namespace {

// The handler only writes a byte; the window closes when the event loop
// reads it.
int signalPipe[2] = {-1, -1};

void OnSignal(int) {
  const int saved = errno;
  char byte = 1;
  (void)!::write(signalPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> answerBoxes, std::function<void()> close)
    : answerBoxes_(std::move(answerBoxes)), close_(std::move(close)) {
  if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    received_ = true;
    // A box up now (the start-up error, the end report, the continue
    // question) runs a loop of its own: it is answered, so that the handler
    // that showed it goes on and the close is not lost behind it.
    if (answerBoxes_) answerBoxes_();
    if (started_ && close_) close_();
  });
  struct sigaction action{};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
}

bool TerminationSignals::Start() {
  started_ = true;
  if (!received_) return false;
  if (close_) close_();
  return true;
}

TerminationSignals::~TerminationSignals() {
  struct sigaction action{};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
}

std::unique_ptr<TerminationSignals> CloseOnTermination(window::QtDialogs& dialogs, window::TFrmTmbrl& window) {
  return std::make_unique<TerminationSignals>([&dialogs] { dialogs.AnswerByDefault(); }, [&window] { window.close(); });
}

}  // namespace tamberlo::shell
