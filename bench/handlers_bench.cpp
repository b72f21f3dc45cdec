// Cost of the control-event handlers on the window's thread, measured up to
// the write to the (simulated) pad and without the deferred repaints: the
// wheel and the sliders send one message per drag move, so a handler must stay
// far below a move's interval. A real window, offscreen, on a ready simulated
// pad.
//
//   QT_QPA_PLATFORM=offscreen bench_handlers
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <cstdio>
#include <memory>

#include "accepted_ids.h"
#include "app/CLumora20Dlg.h"
#include "bench/qt_bench_main.h"
#include "platform/sim_pad.h"

namespace {

plat::SimPad* g_pad = nullptr;
CLumora20Dlg* g_window = nullptr;

// Drops the pad's record of outputs now and then, outside the timing.
void TrimOutputs(benchmark::State& state) {
  state.PauseTiming();
  g_pad->ClearOutputs();
  state.ResumeTiming();
}

// A wheel pick in Bright: colour into both zones, both preview colours, one
// lighting report.
void BM_ColorPickedInBright(benchmark::State& state) {
  g_window->HandleMessage(MSG_BUTTON1_CLICKED, IDC_MODE_BUTTON_FIRST, 0);  // Bright
  int n = 0;
  for (auto _ : state) {
    g_window->m_colorPicker.m_hue = static_cast<float>(n % 360);
    benchmark::DoNotOptimize(g_window->HandleMessage(MSG_COLOR_PICKED, IDC_COLOR_PICKER, 0));
    if (++n % 4096 == 0) TrimOutputs(state);
  }
}
BENCHMARK(BM_ColorPickedInBright);

// A brightness drag move: the wheel's value, the zones' colours, one report.
void BM_BrightnessMoved(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        g_window->HandleMessage(MSG_SLIDER_MOVED, IDC_BRIGHTNESS_SLIDER, n % 101));
    if (++n % 4096 == 0) TrimOutputs(state);
  }
}
BENCHMARK(BM_BrightnessMoved);

// A mode change: restarting both zones' animation and showing the buttons.
void BM_ModeButtonFlashBreathe(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    const WPARAM_T id = IDC_MODE_BUTTON_FIRST + 1 + (n & 1);  // Flash, Breathe in turn
    benchmark::DoNotOptimize(g_window->HandleMessage(MSG_BUTTON1_CLICKED, id, 0));
    if (++n % 4096 == 0) TrimOutputs(state);
  }
}
BENCHMARK(BM_ModeButtonFlashBreathe);

}  // namespace

int main(int argc, char** argv) {
  UseOffscreenUnlessNamed();
  QApplication app(argc, argv);
  plat::SimHid hid;
  g_pad = &hid.AddPad(static_cast<uint16_t>(lumora::config::kVendorA),
                      static_cast<uint16_t>(lumora::config::kProductA1));
  LumoraBackends backends;
  backends.hid = &hid;
  auto window = std::make_unique<CLumora20Dlg>(backends);
  g_window = window.get();
  window->Initialise();
  window->show();
  window->m_captureSwitch.m_on = 0;  // music mode off before the pad's state report
  if (!QTest::qWaitFor([&] { return window->m_deviceReady == 1; }, 5000)) {
    std::fprintf(stderr, "the simulated pad never became ready\n");
    return 1;
  }
  QTest::qWait(100);  // the state report and its acknowledgement
  RunRegisteredBenchmarks(argc, argv);
  window.reset();
  return 0;
}
