// Presets' cost:
//   1. ApplyPreset through a real bus: a client on its own connection (another
//      thread, as another program would be) applies two presets in turn on
//      the window (offscreen, on a ready simulated pad); the time runs from
//      just before the call to the last report the pad received for it
//      (taken once no further report came for 30 ms); median and 99th
//      percentile;
//   2. reading a presets file of 100 presets with 64-character names (the
//      largest there is), from the disk's cache: median and 99th percentile.
// Needs a session bus of its own:
//   dbus-run-session -- bench_presets [apply calls, default 300]
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "accepted_ids.h"
#include "app/CLumora20Dlg.h"
#include "desktop/bus_interface.h"
#include "desktop/presets.h"
#include "desktop/session_bus.h"
#include "platform/sim_pad.h"
#include "settings/presets_file.h"

namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

QDBusMessage ApplyCall(const QString& name) {
  QDBusMessage m = QDBusMessage::createMethodCall(
      QString::fromLatin1(kBusServiceName), QString::fromLatin1(kBusObjectPath),
      QString::fromLatin1(kBusInterfaceName), QStringLiteral("ApplyPreset"));
  m << name;
  return m;
}

void Report(const char* what, std::vector<double> us) {
  std::sort(us.begin(), us.end());
  std::printf("%s (%zu runs):\n  median %.0f us, 99th percentile %.0f us, max %.0f us\n", what,
              us.size(), us[us.size() / 2], us[us.size() * 99 / 100], us.back());
}

int LoadBench(const std::string& folder) {
  std::vector<Preset> presets;
  for (int i = 0; i < static_cast<int>(kMaxPresets); ++i) {
    // 64 code points, with bytes that are escaped ("|", "=") and ones of 4 bytes.
    std::string name = std::to_string(1000 + i) + " a=b|c ";
    while (name.size() < 40) name += "x";
    for (int k = 0; k < 64 - 40; ++k) name += "\xF0\x9F\x8C\x99";
    Lighting l;
    l.wheel.hue = 123.456f + static_cast<float>(i);
    l.brightness = i;
    presets.push_back({name, l});
  }
  const std::string path = folder + "/" + kPresetsFileName;
  if (WritePresetsFile(path, presets) != 0) return 1;
  std::vector<double> times;
  for (int run = 0; run < 1000; ++run) {
    const Clock::time_point start = Clock::now();
    const PresetsRead read = ReadPresetsFile(path);
    times.push_back(Micros(Clock::now() - start));
    if (read.presets != presets || !read.ignored.empty()) return 1;
  }
  std::printf("presets file of %zu bytes\n", FormatPresets(presets).size());
  Report("reading a file of 100 presets (64-character names)", times);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir folder;
  if (!folder.isValid()) return 2;
  if (LoadBench(folder.path().toStdString()) != 0) {
    std::fprintf(stderr, "the presets file did not read back\n");
    return 1;
  }

  plat::SimHid hid;
  plat::SimPad& pad = hid.AddPad(static_cast<uint16_t>(lumora::config::kVendorA),
                                 static_cast<uint16_t>(lumora::config::kProductA1));
  LumoraBackends backends;
  backends.hid = &hid;
  backends.publicFolder = [] { return std::string(); };  // no settings file
  CLumora20Dlg window(backends);
  SessionBus bus;
  BusInterface busInterface(bus, window.Control());
  Presets presets(window.Control(), folder.path().toStdString(), "bench.conf");
  busInterface.SetPresets(&presets);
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
  // Two lightings that differ in every field a click reaches.
  WindowControl& c = window.Control();
  c.PickColor({0, 200, 0}, kZoneMaskLeft);
  c.ClickMode(kModeBreathe);
  c.MoveInterval(90);
  presets.Save(QStringLiteral("a"));
  c.PickColor({200, 0, 100}, kZoneMaskBoth);
  c.ClickMode(kModeAuto2);
  c.MoveBrightness(40);
  presets.Save(QStringLiteral("b"));

  std::atomic<bool> done{false};
  int status = 0;
  std::thread client([&] {
    QDBusConnection bc = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "bench-client");
    std::vector<double> trips;
    std::size_t reports = 0;
    for (int i = 0; i < rounds && status == 0; ++i) {
      pad.ClearOutputs();
      const Clock::time_point start = Clock::now();
      const QDBusMessage reply =
          bc.call(ApplyCall(i % 2 ? QStringLiteral("b") : QStringLiteral("a")));
      if (reply.type() == QDBusMessage::ErrorMessage || !pad.WaitForOutputs(1, 2000)) {
        std::fprintf(stderr, "call %d: %s\n", i, qPrintable(reply.errorMessage()));
        status = 1;
        break;
      }
      // The last report of this apply: none more for 30 ms.
      std::size_t seen = 0;
      while (pad.Outputs().size() != seen) {
        seen = pad.Outputs().size();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
      }
      reports += seen;
      trips.push_back(Micros(pad.Outputs().back().time - start));
    }
    if (status == 0) {
      Report("ApplyPreset, client to the last report at the pad", trips);
      std::printf("  %.1f reports an apply\n", static_cast<double>(reports) / rounds);
    }
    done = true;
  });
  while (!done) QTest::qWait(5);  // the window's thread handles the calls meanwhile
  client.join();
  return status;
}
