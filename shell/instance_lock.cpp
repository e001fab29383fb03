/*
 * Keeps one instance per executable name with an flock on a lock file in a private folder, and
 * passes show requests between instances over a local socket in that folder. The constructor only
 * chooses the folder. Acquire opens the folder once and keeps its descriptor until destruction,
 * then opens and locks the file through it; it reports kRunning when another process holds the
 * lock. HandOver and Listen do nothing until Acquire has opened the folder. Release drops the
 * server and the lock but keeps the folder open.
 */
#include "shell/instance_lock.h"

#include <unistd.h>

#include <QFile>
#include <QLocalSocket>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/private_folder.h"

namespace tamberlo::shell {

InstanceLock::InstanceLock(QString executableName, QString runtimeFolder)
    : name_(std::move(executableName)), folder_(std::move(runtimeFolder)) {
  if (!folder_.isEmpty()) return;
  // A runtime folder of another user (an environment kept by su or sudo)
  // is none of this user's: the one in /tmp is used instead.
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  uid_t owner = 0;
  // The runtime folder counts only as an absolute path owned by the effective user; it already
  // exists, so create_ is cleared.
  if (runtime.startsWith(QLatin1Char('/')) && platform::OwnerOf(QFile::encodeName(runtime).toStdString(), owner) &&
      owner == ::geteuid()) {
    folder_ = runtime;
    create_ = false;
  } else {
    folder_ = QStringLiteral("/tmp/tamberlo-%1").arg(::geteuid());
  }
}

InstanceLock::~InstanceLock() {
  Release();
  if (dirFd_ >= 0) ::close(dirFd_);
}

QString InstanceLock::LockPath() const { return folder_ + QLatin1Char('/') + name_ + QStringLiteral(".lock"); }
QString InstanceLock::SocketPath() const { return folder_ + QLatin1Char('/') + name_ + QStringLiteral(".socket"); }

QString InstanceLock::ServerName() const {
  const std::string path = platform::PathThroughFolder(
      dirFd_, QFile::encodeName(name_ + QStringLiteral(".socket")).toStdString(), QFile::encodeName(SocketPath()).toStdString());
  return QFile::decodeName(QByteArray::fromStdString(path));
}

bool InstanceLock::OpenFolder() {
  if (dirFd_ >= 0) return true;
  std::string why;
  const int fd = platform::OpenPrivateFolder(QFile::encodeName(folder_).toStdString(), create_, why);
  if (fd < 0) {
    why_ = QStringLiteral("cannot use the instance lock's folder: ") + QFile::decodeName(QByteArray::fromStdString(why));
    return false;
  }
  dirFd_ = fd;
  return true;
}

InstanceLock::Result InstanceLock::Acquire() {
  // Releasing first keeps a repeated Acquire from leaking the previous lock descriptor.
  Release();
  why_.clear();
  if (!OpenFolder()) return Result::kFailed;
  const QByteArray lockName = QFile::encodeName(name_ + QStringLiteral(".lock"));
  fd_ = platform::OpenLockFileAt(dirFd_, lockName.constData());
  if (fd_ < 0) {
    // OpenLockFileAt reports failure as a negated errno, hence strerror(-fd_).
    why_ = QStringLiteral("cannot open %1: %2").arg(LockPath(), QString::fromLocal8Bit(std::strerror(-fd_)));
    fd_ = -1;
    return Result::kFailed;
  }
  const int err = platform::TryLockExclusive(fd_);
  if (err == 0) return Result::kAcquired;
  ::close(fd_);
  fd_ = -1;
  // EWOULDBLOCK means another process holds the lock: a running instance, not an error.
  if (err == EWOULDBLOCK) return Result::kRunning;
  why_ = QStringLiteral("cannot lock %1: %2").arg(LockPath(), QString::fromLocal8Bit(std::strerror(err)));
  return Result::kFailed;
}

bool InstanceLock::HandOver() const {
  if (dirFd_ < 0) return false;
  QLocalSocket socket;
  socket.connectToServer(ServerName());
  // Returns true once connected, even if the write did not finish within its 2000 ms.
  if (!socket.waitForConnected(2000)) return false;
  socket.write("show\n");
  socket.waitForBytesWritten(2000);
  socket.disconnectFromServer();
  return true;
}

void InstanceLock::Listen(std::function<void()> onShow) {
  if (dirFd_ < 0) return;
  const QString server = ServerName();
  QLocalServer::removeServer(server);  // a leftover of a killed instance
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  // UserAccessOption limits the socket to this user. When listening fails, hand-overs simply go
  // unanswered.
  if (!server_.listen(server)) return;
  QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this, onShow] {
    // Each pending connection counts as one show request; what it sent is never read, and the
    // socket deletes itself on disconnect.
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      if (onShow) onShow();
    }
  });
}

void InstanceLock::Release() {
  if (server_.isListening()) server_.close();
  if (fd_ >= 0) {
    platform::Unlock(fd_);
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace tamberlo::shell
