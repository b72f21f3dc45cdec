// The program's one connection to the session bus and the names it is known
// by there. Everything the program offers on the bus (the scripting
// interface, and whatever else comes later) hangs on the one object Root()
// as a QDBusAbstractAdaptor child, added before Export(); watchers of other
// services use Connection(). Session bus only: no system bus, no TCP.
#pragma once
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "scripting/bus_names.h"

// The object the adaptors hang on. Qt gives the call being answered to an
// adaptor's parent, not to the adaptor: adaptors answer through this one
// (calledFromDBus, sendErrorReply), on the window's thread, one call at a time.
class BusRoot : public QObject, public QDBusContext {
  Q_OBJECT
};

// org.freedesktop.DBus.Properties of Root(), answered here instead of by
// QtDBus: QtDBus answers every Set of a writable property with success and
// runs the setter without the call's context, so a setter could neither fail
// nor say why. Here a Set reaches the adaptor's setter as a method call
// does: a setter that cannot keep the value answers the caller with an error
// through Root() (sendErrorReply), and the property keeps its value. Get and
// GetAll read the adaptors' properties as QtDBus would. Made by SessionBus.
class BusProperties : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.Properties")
  // QtDBus already describes this interface in every object's introspection.
  Q_CLASSINFO("D-Bus Introspection", "")

 public:
  explicit BusProperties(BusRoot* root);

 public slots:
  QDBusVariant Get(const QString& interface, const QString& name);
  QVariantMap GetAll(const QString& interface);
  void Set(const QString& interface, const QString& name, const QDBusVariant& value);

 private:
  // The adaptor of `interface` that has `property` (any adaptor's when
  // `interface` is empty); null after answering the call with the error.
  QDBusAbstractAdaptor* Find(const QString& interface, const QString& property);

  BusRoot* m_root;
};

class SessionBus {
 public:
  SessionBus();
  ~SessionBus();  // takes the object off the bus; the name goes with the process
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  // False when there is no session bus (then nothing is offered on it and
  // the program runs as before).
  bool IsConnected() const;
  QDBusConnection Connection() const { return m_connection; }
  // The object at kBusObjectPath; adaptors are made as its children.
  BusRoot* Root() { return &m_root; }
  // Puts Root() and its adaptors on the bus, then takes kBusServiceName (in
  // that order: whoever sees the name finds the object). False (and a
  // warning) when the name is taken by another connection.
  bool Export();
  // org.freedesktop.DBus.Properties.PropertiesChanged of `interface` on
  // Root()'s path.
  void EmitPropertiesChanged(const QString& interface, const QVariantMap& changed);

 private:
  QDBusConnection m_connection;
  BusRoot m_root;
  bool m_exported = false;
  bool m_named = false;
};
