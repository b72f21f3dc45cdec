// lumora_screenshots: pictures of the real main window for docs/, on the
// simulated pad, headless.
//
//   QT_QPA_PLATFORM=offscreen [QT_SCALE_FACTOR=2] lumora_screenshots <dir>
//
// writes, at the device pixel ratio it runs at (suffix "" at 1, "@2x" at 2):
//   <dir>/screenshot-disconnected<suffix>.png  the window at start, no pad
//   <dir>/screenshot-connected<suffix>.png     the pad plugged in, once it is ready
//   <dir>/art-preview.png (at 2 only)          the connected window after a few
//                                              clicks: Bright, a blue hue, both zones on
//   <dir>/focus-mark<suffix>.png               the connected window used from the
//                                              keyboard: the focus mark on Flash
// scripts/screenshots.sh runs it at both ratios in a private home folder, so
// no settings of the user's own leak into the pictures.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <cstdio>
#include <memory>

#include "accepted_ids.h"
#include "app/CLumora20Dlg.h"
#include "app/product.h"
#include "platform/sim_audio.h"
#include "platform/sim_pad.h"

namespace {

// One window on its own simulated pad, started like the program starts it.
struct Shot {
  explicit Shot(bool padPlugged) {
    hid.AddPad(static_cast<uint16_t>(lumora::config::kVendorA),
               static_cast<uint16_t>(lumora::config::kProductA1), padPlugged);
    LumoraBackends backends;
    backends.hid = &hid;
    backends.createMeter = audio.Factory();
    window = std::make_unique<CLumora20Dlg>(backends);
    window->Initialise();
    window->move(0, 0);
    window->show();
    (void)QTest::qWaitForWindowExposed(window.get());
  }
  ~Shot() {
    window.reset();  // ends the link's threads before the pad goes
  }
  bool WaitReady() {
    return QTest::qWaitFor(
        [&] { return window->m_deviceReady == 1 && window->m_colorPicker.isEnabled(); }, 5000);
  }
  void Click(int x, int y) {
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, QPoint(x, y));
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, QPoint(x, y));
  }
  bool Save(const QString& path) {
    QTest::qWait(400);  // the preview's animation timer and every repaint have run
    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (!image.save(path, "PNG", 9)) {
      std::fprintf(stderr, "lumora_screenshots: cannot write %s\n", qPrintable(path));
      return false;
    }
    std::printf("%s (%dx%d)\n", qPrintable(path), image.width(), image.height());
    return true;
  }

  plat::SimHid hid;
  plat::SimAudio audio;
  std::unique_ptr<CLumora20Dlg> window;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(kProductName));
  if (argc < 2) {
    std::fprintf(stderr, "usage: lumora_screenshots <dir>\n");
    return 2;
  }
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  QDir().mkpath(dir.path());
  const qreal ratio = app.devicePixelRatio();
  const QString suffix = ratio > 1.0 ? QStringLiteral("@%1x").arg(ratio) : QString();
  bool ok = true;
  {
    Shot shot(false);
    ok = shot.Save(dir.filePath("screenshot-disconnected" + suffix + ".png")) && ok;
  }
  {
    Shot shot(true);
    if (!shot.WaitReady()) {
      std::fprintf(stderr, "lumora_screenshots: the simulated pad did not become ready\n");
      return 1;
    }
    ok = shot.Save(dir.filePath("screenshot-connected" + suffix + ".png")) && ok;
    {
      // Tab to Flash: the first Tab shows the mark on the menu button, then
      // the wheel, two sliders, two switches, Bright, Flash.
      shot.window->activateWindow();
      if (!QTest::qWaitForWindowActive(shot.window.get())) {
        std::fprintf(stderr, "lumora_screenshots: the window did not become active\n");
        return 1;
      }
      for (int i = 0; i < 8; ++i) QTest::keyClick(shot.window->windowHandle(), Qt::Key_Tab);
      ok = shot.Save(dir.filePath("focus-mark" + suffix + ".png")) && ok;
      // The mouse again: the mark hides before the next pictures.
      shot.Click(100, 620);
    }
    if (ratio == 2.0) {
      // Capture sound off (a mode button does not stay pressed in music
      // mode), Bright, a blue hue on the colour wheel's right half ring
      // (window pixels), then both zones on.
      if (shot.window->m_captureSwitch.m_on == 1) shot.Click(45, 563);
      shot.Click(46, 493);
      shot.Click(296, 167);
      if (shot.window->m_leftSwitch.m_on == 0) shot.Click(139, 445);
      if (shot.window->m_rightSwitch.m_on == 0) shot.Click(295, 445);
      ok = shot.Save(dir.filePath("art-preview.png")) && ok;
    }
  }
  return ok ? 0 : 1;
}
