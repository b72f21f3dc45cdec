#include "control_fixture.h"

namespace {

// A 32 x 32 picture in the key colour with a filled disc inside x and y 4..26.
QImage KnobImage(QRgb disc) {
  QImage img(32, 32, QImage::Format_RGB32);
  img.fill(skin::kKeyGrey);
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

}  // namespace

// Pixel (x, y) is BackgroundPixel(x + shift, y), so a test can predict a control's uncovered pixel
// by adding the control's left edge, as in BackgroundPixel(112 + 54, 431).
QImage MakeBackground(int w, int h, int shift) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, BackgroundPixel(x + shift, y));
  return img;
}

// Only the four corner pixels get the key colour, which lets tests check that a keyed corner shows
// the background through it.
QImage MakeCorneredImage(int w, int h, QRgb fill, QRgb key) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(fill);
  for (QPoint p : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
    img.setPixel(p, key);
  return img;
}

void ControlTest::SetUp() {
  ClearSkinImageCache();
  InstallSkinImage(skin::kBackground, MakeBackground());
  // Buttons and switches.
  InstallSkinImage(skin::kModePressed, MakeCorneredImage(49, 26, qRgb(35, 35, 35)));
  InstallSkinImage(skin::kModeReleased, MakeCorneredImage(49, 26, qRgb(81, 81, 81)));
  InstallSkinImage(skin::kPowerOn, MakeCorneredImage(35, 35, qRgb(220, 0, 0)));
  InstallSkinImage(skin::kPowerOff, MakeCorneredImage(35, 35, qRgb(120, 120, 120)));
  InstallSkinImage(skin::kMenuPressed, MakeCorneredImage(23, 23, qRgb(230, 10, 10)));
  InstallSkinImage(skin::kMenuReleased, MakeCorneredImage(23, 23, qRgb(250, 250, 250)));
  InstallSkinImage(skin::kSwitch1Body, MakeCorneredImage(55, 28, qRgb(30, 30, 30)));
  InstallSkinImage(skin::kSwitch1KnobOn, MakeCorneredImage(20, 20, qRgb(240, 0, 0)));
  InstallSkinImage(skin::kSwitch1KnobOff, MakeCorneredImage(20, 20, qRgb(80, 72, 71)));
  InstallSkinImage(skin::kSwitch2Body, MakeCorneredImage(49, 27, qRgb(31, 31, 31)));
  InstallSkinImage(skin::kSwitch2KnobOn, MakeCorneredImage(16, 16, qRgb(241, 0, 0)));
  InstallSkinImage(skin::kSwitch2KnobOff, MakeCorneredImage(16, 16, qRgb(95, 78, 78)));
  // Slider: a groove across x 61..298, y 19..31 of the track; round knobs.
  QImage track = Solid(360, 49, skin::kKeyGrey);
  // The groove covers columns 61..298 inclusive, which is 238 pixels wide and 13 rows high.
  for (int y = 19; y <= 31; ++y)
    for (int x = 61; x <= 298; ++x) track.setPixel(x, y, kGrooveRgb);
  InstallSkinImage(skin::kSliderTrack, track);
  InstallSkinImage(skin::kSliderKnobEnabled, KnobImage(kKnobOnRgb));
  InstallSkinImage(skin::kSliderKnobDisabled, KnobImage(kKnobOffRgb));
  // Wheel: the patches over the rings' gaps.
  InstallSkinImage(skin::kWheelPatchAbove, Solid(43, 36, kPatchHighRgb));
  InstallSkinImage(skin::kWheelPatchBelow, Solid(43, 33, kPatchLowRgb));
}

void ControlTest::TearDown() {
  // A control can still hold the mouse grab when a test ends, for example a picker that was
  // pressed and never released; releasing it here keeps the grab from outlasting the test.
  if (QWidget* g = QWidget::mouseGrabber()) g->releaseMouse();
  ClearSkinImageCache();
}

void ControlTest::Press(QWidget* control, QPoint p, Qt::KeyboardModifiers mods,
                        Qt::MouseButton button) {
  QTest::mousePress(Win(), button, mods, control->mapTo(&host, p));
}

void ControlTest::Release(QWidget* control, QPoint p, Qt::KeyboardModifiers mods,
                          Qt::MouseButton button) {
  QTest::mouseRelease(Win(), button, mods, control->mapTo(&host, p));
}

void ControlTest::Move(QWidget* control, QPoint p, Qt::KeyboardModifiers mods) {
  // QTest::mouseMove takes no modifiers; the general form does.
  QTest::mouseEvent(QTest::MouseMove, Win(), Qt::NoButton, mods, control->mapTo(&host, p));
}

void ControlTest::DoubleClick(QWidget* control, QPoint p) {
  QTest::mouseDClick(Win(), Qt::LeftButton, {}, control->mapTo(&host, p));
}

std::vector<SentMessage> ControlTest::Take() {
  std::vector<SentMessage> out;
  // Swapping leaves main.sent empty, so each Take returns only the messages sent since the
  // previous call, which ExpectOnePick counts on.
  out.swap(main.sent);
  return out;
}
