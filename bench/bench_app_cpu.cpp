// What the running program costs while it sits there: the real main window on
// the simulated pad and meter, driven through its own message handlers the
// way the controls drive it, measured over a few seconds per scene:
//
//   idle, no pad          the pad unplugged, both zones in Bright
//   pad attached, Bright  the pad plugged in and ready, both zones in Bright
//   Breathe, Interval 0   both zones breathing at one step per 10 ms tick
//   hidden, breathing     the same with the window hidden (to the tray)
//   minimised, breathing  the same with the window minimised
//   music, steady level   Capture sound on, a steady peak of 0.5
//
// For each scene it prints the process's CPU use (user + system, all
// threads, in percent of one core) and its wakeups per second: how often any
// of its threads was put on a CPU (the run count of /proc/self/task/*/schedstat,
// the third field), and the same for the window's thread alone. The wait
// between the measurements is one timer of the event loop, so the benchmark
// adds no wakeups of its own.
//
//   QT_QPA_PLATFORM=offscreen bench_app_cpu [seconds per scene, default 10]
//       [--only breathe] [--start-at MS]
//   (--only breathe: set up as far as the breathing scene and measure it
//   alone; --start-at: measure from that moment, in milliseconds since the
//   epoch, beside another program started with the same moment)
//   bench/app_cpu.sh build/release/bench/bench_app_cpu   (offscreen and Xvfb)
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "accepted_ids.h"
#include "app/CLumora20Dlg.h"
#include "bench/cpu_usage.h"
#include "platform/sim_audio.h"
#include "platform/sim_pad.h"

namespace {
using namespace lumora_bench;

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
  return QTest::qWaitFor(condition, timeoutMs);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  const Options options = ParseOptions(argc, argv, {"breathe"});
  const int seconds = options.seconds;
  const bool breatheOnly = options.only == "breathe";
  plat::SimHid hid;
  plat::SimPad& pad = hid.AddPad(static_cast<uint16_t>(lumora::config::kVendorA),
                                 static_cast<uint16_t>(lumora::config::kProductA1),
                                 /*plugged=*/false);
  plat::SimAudio audio;
  audio.SetPeaks({0.5f});
  LumoraBackends backends;
  backends.hid = &hid;
  backends.createMeter = audio.Factory();
  backends.publicFolder = [] { return std::string(); };  // no settings file: the defaults
  backends.versionIndex = [] { return 8; };              // music mode allowed
  CLumora20Dlg window(backends);
  window.Initialise();
  window.show();
  (void)QTest::qWaitForWindowExposed(&window);

  std::vector<Result> results;
  const auto print = [&] {
    std::printf("Lumora at rest, platform %s, %d s per scene:\n",
                qPrintable(QGuiApplication::platformName()), seconds);
    std::printf("  %-22s %8s %12s %12s   %s\n", "scene", "CPU %", "wakeups/s", "(window)", "goal");
    for (const Result& r : results) {
      std::printf("  %-22s %8.2f %12.1f %12.1f   %s\n", r.scene, r.cpuPercent, r.wakeupsPerSecond,
                  r.mainWakeupsPerSecond, r.goal);
    }
  };
  if (!breatheOnly) results.push_back(Measure("idle, no pad", "<= 0.1 %, <= 3/s", seconds));

  pad.Plug();
  if (!WaitFor([&] { return window.m_deviceReady == 1; }, 5000)) {
    std::fprintf(stderr, "the simulated pad never became ready\n");
    return 1;
  }
  if (!breatheOnly) results.push_back(Measure("pad attached, Bright", "<= 0.1 %, <= 3/s", seconds));

  // As the user does it: Interval slider to 0, then the Breathe button (both
  // zone switches are on by default).
  window.m_intervalSlider.m_value = 0;
  window.HandleMessage(MSG_SLIDER_MOVED, IDC_INTERVAL_SLIDER, 0);
  window.m_modeButtons[2].m_pressed = 1;
  window.HandleMessage(MSG_BUTTON1_CLICKED, IDC_MODE_BUTTON_FIRST + 2, 0);
  results.push_back(Measure("Breathe, Interval 0", "<= 2.5 %", seconds, options.startAtMs));
  if (breatheOnly) {
    print();
    return 0;
  }

  window.hide();
  results.push_back(Measure("hidden, breathing", "<= 0.2 %", seconds));
  window.show();
  // Minimised once the window is mapped: on Wayland a minimise asked before
  // the compositor has shown the surface is ignored, and the window stays
  // shown (what an earlier run of this benchmark measured as "minimised").
  (void)QTest::qWaitForWindowExposed(&window);
  window.showMinimized();
  results.push_back(Measure("minimised, breathing", "(as hidden)", seconds));
  window.showNormal();
  (void)QTest::qWaitForWindowExposed(&window);

  pad.ClearOutputs();
  window.m_captureSwitch.m_on = 1;  // the switch flips itself before it reports
  window.HandleMessage(MSG_SWITCH2_TOGGLED, IDC_CAPTURE_SWITCH, 1);
  results.push_back(Measure("music, steady level", "<= 1.5 %", seconds));
  const std::size_t frames = pad.Outputs().size() / 2;

  print();
  std::printf("  (music: %zu frames sent)\n", frames);
  std::fflush(stdout);

  window.m_captureSwitch.m_on = 0;
  window.HandleMessage(MSG_SWITCH2_TOGGLED, IDC_CAPTURE_SWITCH, 0);
  return 0;
}
