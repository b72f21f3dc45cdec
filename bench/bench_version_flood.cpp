// The longest stall of the main window's event loop while a simulated pad
// sends 50 version reports at once (goal: under 20 ms). Each version report
// starts the pad's 200 ms settle; a settle that slept on the window's thread
// held the loop that long for every report.
//
//   QT_QPA_PLATFORM=offscreen bench_version_flood [seconds to watch, default 3]
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "accepted_ids.h"
#include "app/CLumora20Dlg.h"
#include "platform/sim_pad.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int watchMs = argc > 1 ? std::atoi(argv[1]) * 1000 : 3000;
  plat::SimHid hid;
  plat::SimPad& pad = hid.AddPad(static_cast<uint16_t>(lumora::config::kVendorA),
                                 static_cast<uint16_t>(lumora::config::kProductA1));
  LumoraBackends backends;
  backends.hid = &hid;
  auto window = std::make_unique<CLumora20Dlg>(backends);
  window->Initialise();
  window->show();
  if (!QTest::qWaitFor([&] { return window->m_deviceReady == 1; }, 5000)) {
    std::fprintf(stderr, "the simulated pad never became ready\n");
    return 1;
  }
  QTest::qWait(300);  // the settle of the start exchange's version report

  // A 1 ms timer: the longest gap between two of its ticks is the longest
  // time the loop could not run (minus the 1 ms period).
  QElapsedTimer clock;
  qint64 last = 0, longest = 0;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    if (last != 0 && now - last > longest) longest = now - last;
    last = now;
  });
  clock.start();
  tick.start(1);
  QTest::qWait(200);
  const qint64 idle = longest;
  longest = 0;
  for (int i = 0; i < 50; ++i) pad.QueueVersionReport();
  QTest::qWait(watchMs);
  tick.stop();
  std::printf(
      "longest event-loop gap: idle %.2f ms, during 50 version reports %.2f ms (over %d ms)\n",
      static_cast<double>(idle) / 1e6, static_cast<double>(longest) / 1e6, watchMs);
  window.reset();
  return 0;
}
