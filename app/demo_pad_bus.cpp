/*
 * Bridges the session-bus slots to the simulated pad: Register exports every slot at the object
 * path, and reports cross the bus as hexadecimal text, decoded on the way in and encoded on the
 * way out.
 */
#include "app/demo_pad_bus.h"

#include <QByteArray>
#include <QDBusConnection>
#include <vector>

#include "platform/sim_pad.h"

DemoPadBus::DemoPadBus(plat::SimPad& pad) : m_pad(pad) {}

bool DemoPadBus::Register() {
  return QDBusConnection::sessionBus().registerObject(
      QStringLiteral("/org/lumora/Lumora/SimulatedPad"), this, QDBusConnection::ExportAllSlots);
}

void DemoPadBus::Plug() { m_pad.Plug(); }
void DemoPadBus::Unplug() { m_pad.Unplug(); }

void DemoPadBus::QueueInputReport(const QString& hex) {
  const QByteArray text = hex.toLatin1();
  const QByteArray bytes = QByteArray::fromHex(text);
  // An odd length, a non-hex character (skipped by fromHex, leaving fewer bytes than half the
  // text) or more than kSimReportSize bytes is refused with an error reply.
  if (text.size() % 2 != 0 || bytes.size() * 2 != text.size() ||
      bytes.size() > static_cast<qsizetype>(plat::kSimReportSize)) {
    sendErrorReply(QStringLiteral("org.lumora.Lumora1.Error.InvalidArgument"),
                   QStringLiteral("report: hexadecimal digits of at most 65 bytes"));
    return;
  }
  m_pad.QueueInputReport(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

QStringList DemoPadBus::Outputs() {
  QStringList out;
  for (const plat::SimOutputReport& r : m_pad.Outputs()) {
    // Only each report's first r.length bytes are encoded.
    out << QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(r.bytes.data()), static_cast<qsizetype>(r.length))
            .toHex());
  }
  return out;
}

void DemoPadBus::ClearOutputs() { m_pad.ClearOutputs(); }
