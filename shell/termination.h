// SIGTERM and SIGHUP (a logout, a service manager stopping the session)
// close the main window as its close box does: a box up is answered by its
// safe default, a run stops after its current entry, the settings are
// written, the lock is released.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace tamberlo::window {
class QtDialogs;
class TFrmTmbrl;
}  // namespace tamberlo::window

namespace tamberlo::shell {

class TerminationSignals : public QObject {
 public:
  // On the user-interface thread, once per signal received: |answerBoxes|
  // at once (nobody will answer a box any more), then |close|. During the
  // start-up |close| waits for Start().
  TerminationSignals(std::function<void()> answerBoxes, std::function<void()> close);
  ~TerminationSignals() override;

  // The start-up is over. A signal that came during it closes now: true
  // then, and the program ends without running its message loop.
  bool Start();
  bool Received() const { return received_; }

 private:
  std::function<void()> answerBoxes_, close_;
  bool started_ = false, received_ = false;
  std::unique_ptr<QSocketNotifier> notifier_;
};

// The program's answer to a termination signal: every box of |dialogs|
// answered by its default from then on, then |window|'s close (which waits
// for the last step of a running Tree Copy).
std::unique_ptr<TerminationSignals> CloseOnTermination(window::QtDialogs& dialogs, window::TFrmTmbrl& window);

}  // namespace tamberlo::shell
