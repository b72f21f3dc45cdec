// The floor under the preview's cost: a bare Qt widget of the preview's size
// (208 x 121) that repaints a new colour at every display frame, paced the
// way the window paces its preview (frames asked of the compositor with
// QWindow::requestUpdate on Wayland, a timer on the frame grid elsewhere).
// What a window repainting that area at that pace cannot go below on this
// platform; bench/app_cpu.sh runs it beside bench_app_cpu and prints the
// ratio of the breathing window's CPU to this one's.
//
//   bench_floor [seconds per scene, default 10] [--only shown|window-sized]
//       [--start-at MS]
//   (--only: that scene alone; --start-at: measure from that moment, in
//   milliseconds since the epoch, beside another program)
//
// Scenes: shown, then minimised (asked once the window is mapped); then the
// same area repainted at the preview's place inside a window of the
// program's size (360 x 695), shown. The second floor is what a window of
// that size costs on this platform besides the area itself: Qt's shared-
// memory backing store on Wayland copies the whole previous buffer into the
// next one at every frame the compositor still holds the last one.
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "app/window_system.h"
#include "bench/cpu_usage.h"
#include "resources/window_layout.h"

namespace {

class FloorWidget : public QWidget {
 public:
  // `windowSize` empty: the widget is the window, of the preview's size;
  // else a window of that size with the area at `areaAt`.
  explicit FloorWidget(QSize windowSize = {}, QPoint areaAt = {})
      : m_image(208, 121, QImage::Format_RGB32), m_areaAt(areaAt) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(windowSize.isEmpty() ? m_image.size() : windowSize);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { Frame(); });
  }
  void Start() {
    if (CompositorPlacesWindows()) {
      windowHandle()->installEventFilter(this);
      windowHandle()->requestUpdate();
      return;
    }
    const QScreen* screen = windowHandle()->screen();
    const double rate = screen && screen->refreshRate() > 0 ? screen->refreshRate() : 60.0;
    m_timer.start(static_cast<int>(std::lround(1000.0 / rate)));
  }
  // Hidden is not enough: on X11 the pacing timer keeps waking (a hidden
  // widget's repaint paints nothing), and the next scene would pay for it.
  void Stop() {
    m_timer.stop();
    if (windowHandle()) windowHandle()->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The frame is taken here, as the window takes its preview's frames: the
    // widget window would repaint the widget a second time.
    if (watched == windowHandle() && event->type() == QEvent::UpdateRequest) {
      Frame();
      windowHandle()->requestUpdate();
      return true;
    }
    return QWidget::eventFilter(watched, event);
  }
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    const QRect area(m_areaAt, m_image.size());
    if (!area.contains(event->rect())) painter.fillRect(rect(), QColor(20, 0, 0));
    painter.drawImage(m_areaAt, m_image);
  }

 private:
  void Frame() {
    m_level = (m_level + 1) % 256;  // a new picture every frame, as Breathe at Interval 0
    m_image.fill(QColor(m_level, 255 - m_level, 128));
    repaint(QRect(m_areaAt, m_image.size()));
  }
  QImage m_image;
  QPoint m_areaAt;
  QTimer m_timer;
  int m_level = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const lumora_bench::Options options =
      lumora_bench::ParseOptions(argc, argv, {"shown", "window-sized"});
  const int seconds = options.seconds;
  using lumora_bench::Measure;
  const auto print = [&](std::initializer_list<lumora_bench::Result> results) {
    std::printf("Floor (bare widget, preview's area, paced as the preview), platform %s, %d s:\n",
                qPrintable(QGuiApplication::platformName()), seconds);
    for (const lumora_bench::Result& r : results) {
      std::printf("  floor %-16s %8.2f %12.1f %12.1f\n", r.scene, r.cpuPercent, r.wakeupsPerSecond,
                  r.mainWakeupsPerSecond);
    }
  };
  // The same area at the preview's place in a window of the program's size.
  const auto measureSized = [&](qint64 startAtMs) {
    FloorWidget sized(QSize(layout::kWindowWidth, layout::kWindowHeight),
                      QPoint(layout::kLed.left, layout::kLed.top));
    sized.show();
    (void)QTest::qWaitForWindowExposed(&sized);
    sized.Start();
    return Measure("window-sized", "", seconds, startAtMs);
  };
  if (options.only == "window-sized") {
    print({measureSized(options.startAtMs)});
    return 0;
  }
  FloorWidget widget;
  widget.show();
  (void)QTest::qWaitForWindowExposed(&widget);
  widget.Start();
  const lumora_bench::Result shown = Measure("shown", "", seconds, options.startAtMs);
  if (options.only == "shown") {
    print({shown});
    return 0;
  }
  widget.showMinimized();
  const lumora_bench::Result minimised = Measure("minimised", "", seconds);
  widget.Stop();
  widget.hide();
  const lumora_bench::Result sizedShown = measureSized(0);
  print({shown, minimised, sizedShown});
  return 0;
}
