#include "desktop/session_bus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QMetaProperty>
#include <QStringList>

#include "platform/qt/log_categories.h"

namespace {
QString InterfaceOf(const QObject* adaptor) {
  const QMetaObject* meta = adaptor->metaObject();
  const int index = meta->indexOfClassInfo("D-Bus Interface");
  return index < 0 ? QString() : QString::fromLatin1(meta->classInfo(index).value());
}

// The property `name` of `object` that the bus may see, or an invalid one.
QMetaProperty BusProperty(const QObject* object, const QString& name) {
  const QMetaObject* meta = object->metaObject();
  const int index = meta->indexOfProperty(name.toLatin1().constData());
  if (index < QObject::staticMetaObject.propertyCount()) return {};
  const QMetaProperty property = meta->property(index);
  return QDBusMetaType::typeToSignature(property.metaType()) ? property : QMetaProperty();
}
}  // namespace

BusProperties::BusProperties(BusRoot* root) : QDBusAbstractAdaptor(root), m_root(root) {}

QDBusAbstractAdaptor* BusProperties::Find(const QString& interface, const QString& name) {
  bool interfaceFound = false;
  for (QObject* child : m_root->children()) {
    auto* adaptor = qobject_cast<QDBusAbstractAdaptor*>(child);
    if (!adaptor || adaptor == this) continue;
    if (!interface.isEmpty() && InterfaceOf(adaptor) != interface) continue;
    interfaceFound = true;
    if (BusProperty(adaptor, name).isValid()) return adaptor;
  }
  if (!interfaceFound) {
    m_root->sendErrorReply(QDBusError::UnknownInterface,
                           QStringLiteral("no interface '%1' here").arg(interface));
  } else {
    m_root->sendErrorReply(QDBusError::UnknownProperty,
                           QStringLiteral("no property '%1' here").arg(name));
  }
  return nullptr;
}

QDBusVariant BusProperties::Get(const QString& interface, const QString& name) {
  QDBusAbstractAdaptor* adaptor = Find(interface, name);
  if (!adaptor) return {};
  return QDBusVariant(BusProperty(adaptor, name).read(adaptor));
}

QVariantMap BusProperties::GetAll(const QString& interface) {
  QVariantMap all;
  bool interfaceFound = false;
  for (QObject* child : m_root->children()) {
    auto* adaptor = qobject_cast<QDBusAbstractAdaptor*>(child);
    if (!adaptor || adaptor == this) continue;
    if (!interface.isEmpty() && InterfaceOf(adaptor) != interface) continue;
    interfaceFound = true;
    const QMetaObject* meta = adaptor->metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
      const QMetaProperty property =
          BusProperty(adaptor, QString::fromLatin1(meta->property(i).name()));
      if (property.isValid() && property.isReadable()) {
        all.insert(QString::fromLatin1(property.name()), property.read(adaptor));
      }
    }
  }
  if (!interfaceFound) {
    m_root->sendErrorReply(QDBusError::UnknownInterface,
                           QStringLiteral("no interface '%1' here").arg(interface));
  }
  return all;
}

void BusProperties::Set(const QString& interface, const QString& name, const QDBusVariant& value) {
  QDBusAbstractAdaptor* adaptor = Find(interface, name);
  if (!adaptor) return;
  const QMetaProperty property = BusProperty(adaptor, name);
  if (!property.isWritable()) {
    m_root->sendErrorReply(QDBusError::PropertyReadOnly,
                           QStringLiteral("the property '%1' is read-only").arg(name));
    return;
  }
  // The bus's types are exact: a boolean property takes a "b", nothing else.
  const QVariant v = value.variant();
  if (v.metaType() != property.metaType()) {
    m_root->sendErrorReply(
        QDBusError::InvalidArgs,
        QStringLiteral("the property '%1' takes a '%2'")
            .arg(name, QString::fromLatin1(QDBusMetaType::typeToSignature(property.metaType()))));
    return;
  }
  // The setter answers the call itself when it cannot keep the value;
  // otherwise QtDBus sends the empty reply.
  property.write(adaptor, v);
}

SessionBus::SessionBus() : m_connection(QDBusConnection::sessionBus()) {
  new BusProperties(&m_root);  // a child of the root, as every adaptor
}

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
