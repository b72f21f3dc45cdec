// The demo program's simulated pad on the session bus, for trying scripts
// and for the tests that drive the demo from outside: plug and unplug it,
// let it send an input report, read what the program sent it.
// Interface org.lumora.Lumora1.SimulatedPad at /org/lumora/Lumora/SimulatedPad
// (on the program's own connection; reachable once the program has its name).
#pragma once
#include <QDBusContext>
#include <QObject>
#include <QStringList>

namespace plat {
class SimPad;
}

class DemoPadBus : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.lumora.Lumora1.SimulatedPad")

 public:
  explicit DemoPadBus(plat::SimPad& pad);
  // Puts the object on the session bus; false without one.
  bool Register();

 public slots:
  void Plug();
  void Unplug();
  // One input report as hexadecimal digits (at most 65 bytes, byte 0 the
  // report id, byte 1 the kind 80 or 81), zero-padded.
  void QueueInputReport(const QString& hex);
  // Every output report received, oldest first, as hexadecimal digits.
  QStringList Outputs();
  void ClearOutputs();

 private:
  plat::SimPad& m_pad;
};
