/*
 * Sends a single Notify call over the session bus and returns at once, so a caller never learns
 * whether a notification appeared.
 */
#include "app/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "app/NVKApplication.h"

void NotifyDesktop(const QString& summary, const QString& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                     "/org/freedesktop/Notifications",
                                                     "org.freedesktop.Notifications", "Notify");
  const QVariantMap hints{{"desktop-entry", QString(DesktopEntryName)}};
  // The C++ types make up the D-Bus signature: the replaced ID must stay unsigned (0u) and the
  // timeout signed (-1).
  call << QString(WindowClassName) << 0u << QString(WindowClassName) << summary << body
       << QStringList() << hints << -1;
  bus.send(call);
}
