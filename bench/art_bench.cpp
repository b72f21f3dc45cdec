// Cost of loading a skin image from the embedded resources, as every control
// does at each paint: the window background (360 x 695), the slider track
// (360 x 49) and a small knob (32 x 32).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include "bench/qt_bench_main.h"
#include "resources/skin_ids.h"

static void BM_LoadSkinImage(benchmark::State& state) {
  const QString path = skin::SkinPath(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    QImage img(path);
    benchmark::DoNotOptimize(img.constBits());
  }
}
BENCHMARK(BM_LoadSkinImage)
    ->Arg(skin::kBackground)
    ->Arg(skin::kSliderTrack)
    ->Arg(skin::kSliderKnobEnabled)
    ->Arg(skin::kLedFrame)
    ->Unit(benchmark::kMicrosecond);

LUMORA_QT_BENCHMARK_MAIN()
