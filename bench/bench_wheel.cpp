// Paint cost of the colour wheel and the slider, composed off screen exactly
// as a paint does (background copy, then the layers). Variants:
//   AllArcs          every arc drawn at every paint (the layers as listed)
//   CachedHueChange  ring cache, the hue changing at every paint (a hue drag:
//                    the saturation ring is redrawn each time)
//   CachedSameHue    ring cache, only the saturation changing (a saturation drag)
//   Grab             the whole widget paint through Qt (cached, hue changing)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cstring>

#include "bench/qt_bench_main.h"
#include "controls/ColorPicker.h"
#include "controls/MySlider3.h"

namespace {

// Exposes the composing step of a paint.
class BenchPicker : public ColorPicker {
 public:
  void Compose(QImage& compose, const QImage& background) {
    std::memcpy(compose.bits(), background.constBits(),
                static_cast<size_t>(background.sizeInBytes()));
    DrawLayers(compose);
  }
};

class BenchSlider : public MySlider3 {
 public:
  void Compose(QImage& compose, const QImage& background) {
    std::memcpy(compose.bits(), background.constBits(),
                static_cast<size_t>(background.sizeInBytes()));
    DrawLayers(compose);
  }
};

QImage Background(int w, int h) {
  QImage bg(w, h, QImage::Format_ARGB32_Premultiplied);
  bg.fill(qRgb(40, 36, 36));
  return bg;
}

void WheelPaint(benchmark::State& state, bool cache, bool hueChanges) {
  BenchPicker picker;
  picker.m_useRingCache = cache;
  picker.SetColor(255, 0, 0);
  const QImage bg = Background(360, 283);
  QImage compose = bg.copy();
  int step = 0;
  for (auto _ : state) {
    if (hueChanges) {
      picker.PickHue(115, (step % 200) - 100);  // a hue drag along the right half
    } else {
      picker.PickSaturation(-115, (step % 200) - 100);
    }
    ++step;
    picker.Compose(compose, bg);
    benchmark::DoNotOptimize(compose.constBits());
  }
}

void BM_WheelPaint_AllArcs(benchmark::State& s) { WheelPaint(s, false, true); }
void BM_WheelPaint_CachedHueChange(benchmark::State& s) { WheelPaint(s, true, true); }
void BM_WheelPaint_CachedSameHue(benchmark::State& s) { WheelPaint(s, true, false); }

void BM_WheelPaint_Grab(benchmark::State& state) {
  QWidget window;
  window.resize(360, 695);
  auto* picker = new ColorPicker;
  picker->Create(QRect(0, 38, 360, 283), &window, 241);
  int step = 0;
  for (auto _ : state) {
    picker->PickHue(115, (step++ % 200) - 100);
    QPixmap p = picker->grab();
    benchmark::DoNotOptimize(p.cacheKey());
  }
}

void BM_SliderPaint(benchmark::State& state) {
  BenchSlider slider;
  slider.m_max = 255;
  const QImage bg = Background(360, 49);
  QImage compose = bg.copy();
  int step = 0;
  for (auto _ : state) {
    slider.m_value = step++ % 256;
    slider.m_dragging = 1;
    slider.PlaceKnob();
    slider.Compose(compose, bg);
    benchmark::DoNotOptimize(compose.constBits());
  }
}

}  // namespace

BENCHMARK(BM_WheelPaint_AllArcs)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_WheelPaint_CachedHueChange)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_WheelPaint_CachedSameHue)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_WheelPaint_Grab)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SliderPaint)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

LUMORA_QT_BENCHMARK_MAIN()
