// SIGTERM and SIGHUP (a logout, a service manager stopping the session)
// close the main window as its close box does: a run stops after its
// current entry, the settings are written, the lock is released.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace tamberlo::shell {

class TerminationSignals : public QObject {
 public:
  // |close| runs on the user-interface thread, once per signal received.
  explicit TerminationSignals(std::function<void()> close);
  ~TerminationSignals() override;

 private:
  std::function<void()> close_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace tamberlo::shell
