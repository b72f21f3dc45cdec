// The scripting interface's cost, measured through a real bus: a client on
// its own connection (another thread, as another program would be) calls
// org.lumora.Lumora1.SetColor on the window (offscreen, on a ready simulated
// pad), and the time is taken from just before the call to the moment the
// simulated pad received the report.
//   1. round trip: sequential calls, each waiting for its reply; median and
//      99th percentile;
//   2. burst: 1,000 calls sent without waiting; every report must reach the
//      pad, in order, none lost; the window thread's CPU time for the burst.
// Needs a session bus of its own:
//   dbus-run-session -- bench_bus [round-trip calls, default 1000]
#include <pthread.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

#include "accepted_ids.h"
#include "app/CLumora20Dlg.h"
#include "desktop/bus_interface.h"
#include "desktop/session_bus.h"
#include "platform/sim_pad.h"
#include "scripting/remote_values.h"

namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double ThreadCpuMs(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// A distinct colour per call, so that order and loss show in the reports.
Rgb ColorOf(int i) { return Rgb{i & 0xFF, (i >> 8) & 0xFF, 0x55}; }

QDBusMessage SetColorCall(int i) {
  QDBusMessage m = QDBusMessage::createMethodCall(
      QString::fromLatin1(kBusServiceName), QString::fromLatin1(kBusObjectPath),
      QString::fromLatin1(kBusInterfaceName), QStringLiteral("SetColor"));
  m << QString::fromStdString(remote::FormatColor(ColorOf(i))) << QString();
  return m;
}

bool ReportCarries(const plat::SimOutputReport& r, int i) {
  const Rgb c = ColorOf(i);
  // 00 01 (Bright) 00 (both) 05 red green blue ...
  return r.length > 6 && r.bytes[1] == 1 && r.bytes[4] == c.r && r.bytes[5] == c.g &&
         r.bytes[6] == c.b;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
  constexpr int kBurst = 1000;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  plat::SimHid hid;
  plat::SimPad& pad = hid.AddPad(static_cast<uint16_t>(lumora::config::kVendorA),
                                 static_cast<uint16_t>(lumora::config::kProductA1));
  LumoraBackends backends;
  backends.hid = &hid;
  backends.publicFolder = [] { return std::string(); };  // no settings file
  CLumora20Dlg window(backends);
  SessionBus bus;
  BusInterface busInterface(bus, window.Control());
  if (!bus.Export()) {
    std::fprintf(stderr, "no session bus of its own: run under dbus-run-session\n");
    return 2;
  }
  window.Initialise();
  window.show();
  window.m_captureSwitch.m_on = 0;
  if (!QTest::qWaitFor([&] { return window.m_deviceReady == 1; }, 5000)) {
    std::fprintf(stderr, "the simulated pad never became ready\n");
    return 1;
  }
  QTest::qWait(100);  // the state report and its acknowledgement

  clockid_t windowClock{};
  pthread_getcpuclockid(pthread_self(), &windowClock);
  std::atomic<bool> done{false};
  int status = 0;
  std::thread client([&] {
    QDBusConnection c = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "bench-client");
    // 1. Round trips.
    std::vector<double> trips;
    for (int i = 0; i < rounds && status == 0; ++i) {
      pad.ClearOutputs();
      const Clock::time_point start = Clock::now();
      const QDBusMessage reply = c.call(SetColorCall(i));
      if (reply.type() == QDBusMessage::ErrorMessage || !pad.WaitForOutputs(1, 2000)) {
        std::fprintf(stderr, "call %d: %s\n", i, qPrintable(reply.errorMessage()));
        status = 1;
        break;
      }
      trips.push_back(Micros(pad.Outputs().front().time - start));
    }
    if (status == 0) {
      std::sort(trips.begin(), trips.end());
      std::printf("SetColor round trip, client to the report at the pad (%d calls):\n", rounds);
      std::printf("  median %.0f us, 99th percentile %.0f us, max %.0f us\n",
                  trips[trips.size() / 2], trips[trips.size() * 99 / 100], trips.back());
    }
    // 2. A burst.
    pad.ClearOutputs();
    const double cpuBefore = ThreadCpuMs(windowClock);
    const Clock::time_point start = Clock::now();
    std::vector<QDBusPendingCall> pending;
    pending.reserve(kBurst);
    for (int i = 0; i < kBurst && status == 0; ++i) pending.push_back(c.asyncCall(SetColorCall(i)));
    int errors = 0;
    for (QDBusPendingCall& p : pending) {
      p.waitForFinished();
      if (p.isError()) ++errors;
    }
    const bool all = pad.WaitForOutputs(kBurst, 10000);
    const double wallMs = Micros(Clock::now() - start) / 1e3;
    const double cpuMs = ThreadCpuMs(windowClock) - cpuBefore;
    const auto outputs = pad.Outputs();
    int inOrder = 0;
    for (std::size_t i = 0; i < outputs.size() && i < kBurst; ++i) {
      if (ReportCarries(outputs[i], static_cast<int>(i))) ++inOrder;
    }
    std::printf("burst of %d SetColor calls: %zu reports at the pad, %d in order, %d errors\n",
                kBurst, outputs.size(), inOrder, errors);
    std::printf("  %.0f ms until the last report; window thread CPU %.0f ms (%.0f us a call)\n",
                wallMs, cpuMs, cpuMs * 1e3 / kBurst);
    if (!all || inOrder != kBurst || errors != 0 || outputs.size() != kBurst) status = 1;
    done = true;
  });
  while (!done) QTest::qWait(5);  // the window's thread handles the calls meanwhile
  client.join();
  return status;
}
