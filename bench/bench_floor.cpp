// The floor under the preview's cost: a bare Qt widget of the preview's size
// (208 x 121) that repaints a new colour at every display frame, paced the
// way the window paces its preview (frames asked of the compositor with
// QWindow::requestUpdate on Wayland, a timer on the frame grid elsewhere).
// What a window repainting that area at that pace cannot go below on this
// platform; bench/app_cpu.sh runs it beside bench_app_cpu and prints the
// ratio of the breathing window's CPU to this one's.
//
//   bench_floor [seconds per scene, default 10]
//
// Scenes: shown, then minimised (asked once the window is mapped).
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/window_system.h"
#include "bench/cpu_usage.h"

namespace {

class FloorWidget : public QWidget {
 public:
  FloorWidget() : m_image(208, 121, QImage::Format_RGB32) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(m_image.size());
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
  void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, m_image); }

 private:
  void Frame() {
    m_level = (m_level + 1) % 256;  // a new picture every frame, as Breathe at Interval 0
    m_image.fill(QColor(m_level, 255 - m_level, 128));
    repaint();
  }
  QImage m_image;
  QTimer m_timer;
  int m_level = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  FloorWidget widget;
  widget.show();
  (void)QTest::qWaitForWindowExposed(&widget);
  widget.Start();
  using lumora_bench::Measure;
  const lumora_bench::Result shown = Measure("shown", "", seconds);
  widget.showMinimized();
  const lumora_bench::Result minimised = Measure("minimised", "", seconds);
  std::printf("Floor (bare widget, preview's area, paced as the preview), platform %s, %d s:\n",
              qPrintable(QGuiApplication::platformName()), seconds);
  for (const lumora_bench::Result& r : {shown, minimised}) {
    std::printf("  floor %-16s %8.2f %12.1f %12.1f\n", r.scene, r.cpuPercent, r.wakeupsPerSecond,
                r.mainWakeupsPerSecond);
  }
  return 0;
}
