#include "control_fixture.h"

#include <QImage>
#include <QTest>

#include "controls/skin.h"

namespace {

// A 32 x 32 picture in the key colour with a filled disc inside x and y 4..26.
QImage KnobImage(QRgb disc) {
  QImage img(32, 32, QImage::Format_RGB32);
  img.fill(SKIN_KEY_COLOR);
  // The disc is centred at (15, 15) with radius 11, so it reaches exactly 4..26 on each axis.
  for (int y = 4; y <= 26; ++y)
    for (int x = 4; x <= 26; ++x)
      if ((x - 15) * (x - 15) + (y - 15) * (y - 15) <= 11 * 11) img.setPixel(x, y, disc);
  return img;
}

QImage Solid(int w, int h, QRgb c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

QPoint InWindow(QWidget* control, QPoint p) { return control->mapTo(control->window(), p); }

}  // namespace

// The colour differs from pixel to pixel, so a test can tell which background pixel was drawn;
// e.g. (40, 100) gives qRgb(24, 44, 77).
QRgb BackgroundPixel(int x, int y) { return qRgb((x * 7) % 256, (y * 3) % 256, 77); }

void ControlTest::SetUp() {
  ClearSkinImageCache();
  QImage bg(360, 695, QImage::Format_RGB32);
  for (int y = 0; y < bg.height(); ++y)
    for (int x = 0; x < bg.width(); ++x) bg.setPixel(x, y, BackgroundPixel(x, y));
  InstallSkinImage(IMG_WINDOW_BACKGROUND, bg);

  QImage track = Solid(360, 49, SKIN_KEY_COLOR);
  // The groove fills rows 19..31 and columns 61..298; the rest of the track stays key colour.
  for (int y = 19; y <= 31; ++y)
    for (int x = 61; x <= 298; ++x) track.setPixel(x, y, kGrooveRgb);
  InstallSkinImage(IMG_SLIDER_TRACK, track);
  InstallSkinImage(IMG_SLIDER_KNOB_ON, KnobImage(kKnobOnRgb));
  InstallSkinImage(IMG_SLIDER_KNOB_OFF, KnobImage(kKnobOffRgb));
  InstallSkinImage(IMG_WHEEL_PATCH_HIGH, Solid(43, 36, kPatchHighRgb));
  InstallSkinImage(IMG_WHEEL_PATCH_LOW, Solid(43, 33, kPatchLowRgb));

  m_window = std::make_unique<QWidget>();
  m_window->resize(480, 720);  // room for drags beyond the controls
  SetMainWindowHandler(&m_main);
}

void ControlTest::TearDown() {
  SetMainWindowHandler(nullptr);
  // A test that pressed without releasing leaves a grab, which must not outlive its window.
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  m_window.reset();
  ClearSkinImageCache();
}

void ControlTest::Press(QWidget* control, QPoint p, Qt::KeyboardModifiers mods, Qt::MouseButton button) {
  // Input goes to the window handle, so the point is mapped from control to window coordinates.
  QTest::mousePress(control->window()->windowHandle(), button, mods, InWindow(control, p));
}

void ControlTest::Release(QWidget* control, QPoint p, Qt::KeyboardModifiers mods, Qt::MouseButton button) {
  QTest::mouseRelease(control->window()->windowHandle(), button, mods, InWindow(control, p));
}

void ControlTest::Move(QWidget* control, QPoint p, Qt::KeyboardModifiers mods) {
  // QTest::mouseMove takes no modifiers; the general form does.
  QTest::mouseEvent(QTest::MouseMove, control->window()->windowHandle(), Qt::NoButton, mods,
                    InWindow(control, p));
}

void ControlTest::DoubleClick(QWidget* control, QPoint p) {
  QTest::mouseDClick(control->window()->windowHandle(), Qt::LeftButton, {}, InWindow(control, p));
}

std::vector<SentMessage> ControlTest::Take() {
  std::vector<SentMessage> out;
  // The swap empties the record, so the next call returns only messages that arrive later.
  out.swap(m_main.sent);
  return out;
}
