// One running instance per executable file name. The lock is an flock on a
// file named after the executable in the user's runtime folder, so a lock
// whose owner was killed is free again at once. A second start hands over
// to the running instance through a local socket beside it and ends.
//
// The folder must be the user's own and private (a real folder, owned by
// the user, mode 0700): in /tmp another user could have made it first and
// put links or a socket of theirs in it. Anything else fails the lock, and
// Why() says what was wrong.
#pragma once

#include <QLocalServer>
#include <QString>
#include <functional>

namespace tamberlo::shell {

class InstanceLock {
 public:
  enum class Result { kAcquired, kRunning, kFailed };

  // |runtimeFolder| empty: $XDG_RUNTIME_DIR when it is this user's, else
  // /tmp/tamberlo-UID (made when missing). A given folder is made when
  // missing too.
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
  // Why the lock failed, for standard error; empty when it did not.
  QString Why() const { return why_; }

 private:
  bool OpenFolder();
  // The socket's path, reached through the open folder.
  QString ServerName() const;

  QString name_, folder_, why_;
  bool create_ = true;
  int dirFd_ = -1;
  int fd_ = -1;
  QLocalServer server_;
};

}  // namespace tamberlo::shell
