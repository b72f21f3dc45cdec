#include "desktop/session_bus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>

#include "platform/qt/log_categories.h"

SessionBus::SessionBus() : m_connection(QDBusConnection::sessionBus()) {}

SessionBus::~SessionBus() {
  // The name stays until the process's connection closes at its very end,
  // after the one-copy lock is given back: a script that waits for the name
  // to go (`lumora quit`) may start a new copy at once.
  if (m_exported) m_connection.unregisterObject(QString::fromLatin1(kBusObjectPath));
}

bool SessionBus::IsConnected() const { return m_connection.isConnected(); }

bool SessionBus::Export() {
  if (!IsConnected()) return false;
  m_exported = m_connection.registerObject(QString::fromLatin1(kBusObjectPath), &m_root,
                                           QDBusConnection::ExportAdaptors);
  if (!m_exported) return false;
  // Never queued behind another owner and never taken over: with the
  // one-copy rule a second owner is another user's mistake, not ours to fix.
  const auto reply = m_connection.interface()->registerService(
      QString::fromLatin1(kBusServiceName), QDBusConnectionInterface::DontQueueService,
      QDBusConnectionInterface::DontAllowReplacement);
  m_named = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
  if (!m_named) {
    qCWarning(lcBus, "the session bus name %s is taken; the program is not scriptable now",
              kBusServiceName);
  }
  return m_named;
}

void SessionBus::EmitPropertiesChanged(const QString& interface, const QVariantMap& changed) {
  if (!m_exported || changed.isEmpty()) return;
  QDBusMessage signal = QDBusMessage::createSignal(
      QString::fromLatin1(kBusObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
      QStringLiteral("PropertiesChanged"));
  signal << interface << changed << QStringList();
  m_connection.send(signal);
}
