// The preview repaints up to 100 times a second for the program's life.
// Compares drawing its ring directly (360 anti-aliased arcs of width 150)
// with recomposing it from the per-pixel arc table, and times a whole paint
// of the preview widget (ring, keyed outline, copy to the window). Prints
// the medians and their ratio at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/qt_bench_main.h"
#include "controls/LED.h"

namespace {

const QSize kSize(208, 121);
const Rgb kFirst{255, 0, 0}, kSecond{0, 0, 255};

QImage Surface() {
  QImage img(kSize, QImage::Format_ARGB32_Premultiplied);
  img.fill(0xFF000000u);
  return img;
}

void BM_LedRingDirect(benchmark::State& state) {
  QImage img = Surface();
  for (auto _ : state) {
    LED::DrawRingDirect(img, kSize, kFirst, kSecond);
    benchmark::DoNotOptimize(img.constBits());
  }
}
BENCHMARK(BM_LedRingDirect)->Unit(benchmark::kMicrosecond);

void BM_LedRingFast(benchmark::State& state) {
  QImage img = Surface();
  LED::DrawRingFast(img, kSize, kFirst, kSecond);  // builds the table once
  for (auto _ : state) {
    LED::DrawRingFast(img, kSize, kFirst, kSecond);
    benchmark::DoNotOptimize(img.constBits());
  }
}
BENCHMARK(BM_LedRingFast)->Unit(benchmark::kMicrosecond);

void BM_LedTableBuild(benchmark::State& state) {
  int h = 121;
  for (auto _ : state) {
    // A new size each time, so the table is really built (one-off cost at start).
    benchmark::DoNotOptimize(&LedRingTable::For(208, h++));
  }
}
BENCHMARK(BM_LedTableBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

// The preview at its place in a shown window of the main window's size.
struct ShownPreview {
  ShownPreview() {
    window.resize(360, 695);
    led.Create(QRect(152, 574, 208, 121), &window, 241);
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
      QCoreApplication::processEvents();
    led.repaint();  // the first paint builds the surface and the tables
  }
  // One whole paint with a new left colour.
  void PaintOnce() {
    led.SetLeftColor(255, i++ & 0xFF, 0);
    led.repaint();
  }
  QWidget window;
  LED led;
  int i = 0;
};

void BM_LedWidgetPaint(benchmark::State& state) {
  ShownPreview preview;
  for (auto _ : state) preview.PaintOnce();
}
BENCHMARK(BM_LedWidgetPaint)->Unit(benchmark::kMicrosecond);

// The same paint as the running window sees it: between two frames (16 ms)
// the processor's caches have held other work, so the tables and the
// surface come from memory. 16 MB written between paints, outside the timing.
void BM_LedWidgetPaintCold(benchmark::State& state) {
  ShownPreview preview;
  std::vector<char> other(std::size_t{16} << 20);
  for (auto _ : state) {
    state.PauseTiming();
    for (std::size_t i = 0; i < other.size(); i += 64) ++other[i];
    state.ResumeTiming();
    preview.PaintOnce();
  }
  benchmark::DoNotOptimize(other.data());
}
BENCHMARK(BM_LedWidgetPaintCold)->Unit(benchmark::kMicrosecond);

template <typename F>
double MedianMicroseconds(F&& f, int runs = 300) {
  std::vector<double> t;
  t.reserve(runs);
  QElapsedTimer timer;
  for (int i = 0; i < runs; ++i) {
    timer.start();
    f();
    t.push_back(timer.nsecsElapsed() / 1000.0);
  }
  std::nth_element(t.begin(), t.begin() + runs / 2, t.end());
  return t[runs / 2];
}

}  // namespace

int main(int argc, char** argv) {
  UseOffscreenUnlessNamed();
  QApplication app(argc, argv);
  RunRegisteredBenchmarks(argc, argv);

  QImage a = Surface(), b = Surface();
  LED::DrawRingFast(b, kSize, kFirst, kSecond);
  const double direct = MedianMicroseconds([&] { LED::DrawRingDirect(a, kSize, kFirst, kSecond); });
  const double fast = MedianMicroseconds([&] { LED::DrawRingFast(b, kSize, kFirst, kSecond); });
  std::printf("LED ring median of 300: direct %.1f us, table %.1f us, ratio %.1f\n", direct, fast,
              direct / fast);

  // A whole paint of the preview widget: ring, keyed outline, copy to the window.
  ShownPreview preview;
  const double paint = MedianMicroseconds([&] { preview.PaintOnce(); });
  std::printf("LED widget paint median of 300: %.1f us\n", paint);
  return 0;
}
