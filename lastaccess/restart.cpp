/*
 * Asks logind over the system bus for a restart after first calling CanReboot; each failing step
 * maps to an Outcome that FailureLines turns into text.
 */
#include "lastaccess/restart.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace tamberlo::lastaccess {

IRestarter::Outcome LogindRestarter::Reboot() {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return Outcome::kNoLoginManager;
  QDBusInterface manager(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                         QStringLiteral("org.freedesktop.login1.Manager"), bus);
  if (!manager.isValid()) return Outcome::kNoLoginManager;
  QDBusReply<QString> can = manager.call(QStringLiteral("CanReboot"));
  if (!can.isValid()) return Outcome::kNoLoginManager;
  // "no" and "na" refuse; any other answer goes on to the request.
  if (can.value() == QStringLiteral("no") || can.value() == QStringLiteral("na")) return Outcome::kNotPermitted;
  QDBusReply<void> reply = manager.call(QStringLiteral("Reboot"), true);  // interactive: may ask for rights
  return reply.isValid() ? Outcome::kRequested : Outcome::kRefused;
}

}  // namespace tamberlo::lastaccess
