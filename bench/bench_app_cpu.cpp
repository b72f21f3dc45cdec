// CPU use of the running program (offscreen, simulated pad): both zones in
// Breathe at Interval 0 (the preview repaints at every 10 ms tick), and music
// mode on at a steady level (a frame every 30 ms). Prints the share of one
// core over each run.
//
//   QT_QPA_PLATFORM=offscreen bench_app_cpu [seconds per run, default 20]
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include "accepted_ids.h"
#include "app/CLumora20Dlg.h"
#include "platform/sim_audio.h"
#include "platform/sim_pad.h"

namespace {

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop for `seconds` and returns the process's CPU use as a
// percentage of one core.
double MeasureCpu(int seconds) {
  const double cpu0 = ProcessCpuSeconds();
  QElapsedTimer wall;
  wall.start();
  QTest::qWait(seconds * 1000);
  const double cpu = ProcessCpuSeconds() - cpu0;
  return 100.0 * cpu / (wall.nsecsElapsed() / 1e9);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
  plat::SimHid hid;
  plat::SimPad& pad = hid.AddPad(static_cast<uint16_t>(lumora::config::kVendorA),
                                 static_cast<uint16_t>(lumora::config::kProductA1));
  plat::SimAudio audio;
  audio.SetPeaks({0.5f});
  LumoraBackends backends;
  backends.hid = &hid;
  backends.createMeter = audio.Factory();
  CLumora20Dlg window(backends);
  SetMainWindowHandler(&window);
  window.Initialise();
  window.show();
  if (!QTest::qWaitFor([&] { return window.m_deviceReady == 1; }, 5000)) {
    std::fprintf(stderr, "the simulated pad never became ready\n");
    return 1;
  }
  QTest::qWait(300);

  // Both zones in Breathe at Interval 0: one step per tick, the preview
  // repainted at every tick.
  window.m_captureSwitch.m_on = 0;
  window.m_leftMode = window.m_rightMode = 3;
  window.m_leftInterval = window.m_rightInterval = 0;
  window.m_leftColor = {255, 0, 0};
  window.m_rightColor = {0, 0, 255};
  const double breathe = MeasureCpu(seconds);

  // Music mode at a steady level: a frame (two reports, one preview repaint)
  // every 30 ms; the preview timer idles.
  window.m_captureSwitch.m_on = 1;
  window.StartMusicTimer();
  pad.ClearOutputs();
  const double music = MeasureCpu(seconds);
  const std::size_t frames = pad.Outputs().size() / 2;
  window.StopMusicTimer();

  std::printf("CPU of the running program over %d s each (percent of one core):\n", seconds);
  std::printf("  both zones Breathe, Interval 0 : %6.2f %%  (goal <= 5 %%)\n", breathe);
  std::printf("  music mode, steady level       : %6.2f %%  (goal <= 3 %%), %zu frames\n", music,
              frames);
  window.close();
  SetMainWindowHandler(nullptr);
  return 0;
}
