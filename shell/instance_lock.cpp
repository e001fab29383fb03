#include "shell/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QLocalSocket>

namespace tamberlo::shell {

InstanceLock::InstanceLock(QString executableName, QString runtimeFolder)
    : name_(std::move(executableName)), folder_(std::move(runtimeFolder)) {
  if (folder_.isEmpty()) folder_ = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (folder_.isEmpty()) folder_ = QStringLiteral("/tmp/tamberlo-%1").arg(::getuid());
}

InstanceLock::~InstanceLock() { Release(); }

QString InstanceLock::LockPath() const { return folder_ + QLatin1Char('/') + name_ + QStringLiteral(".lock"); }
QString InstanceLock::SocketPath() const { return folder_ + QLatin1Char('/') + name_ + QStringLiteral(".socket"); }

InstanceLock::Result InstanceLock::Acquire() {
  Release();
  QDir().mkpath(folder_);
  ::chmod(QFile::encodeName(folder_).constData(), 0700);
  fd_ = ::open(QFile::encodeName(LockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return Result::kFailed;
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return Result::kAcquired;
  bool busy = errno == EWOULDBLOCK;
  ::close(fd_);
  fd_ = -1;
  return busy ? Result::kRunning : Result::kFailed;
}

bool InstanceLock::HandOver() const {
  QLocalSocket socket;
  socket.connectToServer(SocketPath());
  if (!socket.waitForConnected(2000)) return false;
  socket.write("show\n");
  socket.waitForBytesWritten(2000);
  socket.disconnectFromServer();
  return true;
}

void InstanceLock::Listen(std::function<void()> onShow) {
  QLocalServer::removeServer(SocketPath());  // a leftover of a killed instance
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_.listen(SocketPath())) return;
  QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this, onShow] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      if (onShow) onShow();
    }
  });
}

void InstanceLock::Release() {
  if (server_.isListening()) server_.close();
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace tamberlo::shell
