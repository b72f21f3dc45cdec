// The program as the screen-reader test drives it: the real application and
// window on a simulated pad, which writes what reaches the pad to a file, so
// the test sees it.
//   LUMORA_PAD_STATE_FILE=<file> atspi_target
// One line per report the pad received, "report <byte 1> <byte 2> ..." (up
// to byte 8, decimal), and one per change of its lighting state, "state <left
// mode> <left r> <g> <b> <left interval> <right mode> <r> <g> <b> <right
// interval> <zone code>".
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <cstdlib>

#include "accepted_ids.h"
#include "app/CLumora20App.h"
#include "app/product.h"
#include "platform/sim_audio.h"
#include "platform/sim_pad.h"

int main(int argc, char** argv) {
  QApplication qtApp(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(kProductName));
  plat::SimHid hid;
  plat::SimPad& pad = hid.AddPad(static_cast<uint16_t>(lumora::config::kVendorA),
                                 static_cast<uint16_t>(lumora::config::kProductA1));
  plat::SimAudio audio;
  const char* stateFile = std::getenv("LUMORA_PAD_STATE_FILE");
  QTimer watch;
  QString last;
  std::size_t reportsWritten = 0;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!stateFile) return;
    QFile out(QString::fromLocal8Bit(stateFile));
    if (!out.open(QIODevice::Append | QIODevice::Text)) return;
    const auto reports = pad.Outputs();
    for (; reportsWritten < reports.size(); ++reportsWritten) {
      QString line = QStringLiteral("report");
      const auto& bytes = reports[reportsWritten].bytes;
      for (std::size_t i = 1; i < bytes.size() && i <= 8; ++i)
        line += QStringLiteral(" %1").arg(bytes[i]);
      out.write((line + "\n").toUtf8());
    }
    const plat::SimPadState s = pad.State();
    QString line = QStringLiteral("state ");
    for (const plat::SimZone& z : {s.left, s.right})
      line += QStringLiteral("%1 %2 %3 %4 %5 ")
                  .arg(z.mode)
                  .arg(z.red)
                  .arg(z.green)
                  .arg(z.blue)
                  .arg(z.interval);
    line += QString::number(s.zoneCode);
    if (line == last) return;
    last = line;
    out.write((line + "\n").toUtf8());
  });
  watch.start(20);
  LumoraBackends backends;
  backends.hid = &hid;
  backends.createMeter = audio.Factory();
  CLumora20App app(backends);
  app.InitInstance();
  return app.ExitInstance();
}
