// One running instance per executable file name. The lock is an flock on a
// file named after the executable in the user's runtime folder, so a lock
// whose owner was killed is free again at once. A second start hands over
// to the running instance through a local socket beside it and ends.
#pragma once

#include <QLocalServer>
#include <QString>
#include <functional>

namespace tamberlo::shell {

class InstanceLock {
 public:
  enum class Result { kAcquired, kRunning, kFailed };

  // |runtimeFolder| empty: $XDG_RUNTIME_DIR, else /tmp/tamberlo-UID.
  InstanceLock(QString executableName, QString runtimeFolder = QString());
  ~InstanceLock();

  Result Acquire();
  // Asks the running instance to show its main window. False when no
  // instance answered.
  bool HandOver() const;
  // Answers hand-overs by calling |onShow|.
  void Listen(std::function<void()> onShow);
  void Release();

  QString LockPath() const;
  QString SocketPath() const;

 private:
  QString name_, folder_;
  int fd_ = -1;
  QLocalServer server_;
};

}  // namespace tamberlo::shell
