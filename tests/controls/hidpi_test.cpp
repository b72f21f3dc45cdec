// The real main window, headless, at the device pixel ratio of the run
// (ctest runs this program at 1 and at 2, QT_SCALE_FACTOR): every skin image
// comes from the picture of that ratio, pixel for pixel, and keyed drawing
// leaves no trace of the key colour around any control.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "controls/skin_images.h"
#include "window_harness.h"

namespace {

int Ratio() { return qRound(qApp->devicePixelRatio()); }

// The background of the fixture window: a different colour at every device
// pixel (a 2x picture enlarged from 1x, or smoothed, would repeat or blend
// them), never a key colour (blue 200).
QRgb Pattern(int x, int y) {
  return qRgb((x * 7 + y * 3) % 256, (x * 5 + y * 11) % 256, 200) & 0x00FFFFFFu;
}

// An image of w x h window pixels at scale s: key colour `key` everywhere but
// the window-pixel rectangle `body`, which is filled with `fill` and crossed
// by a line of `line` one device pixel wide at the body's device column
// `column` (counted from the body's left).
QImage Fixture(int w, int h, int s, QRect body, QRgb key, QRgb fill, QRgb line, int column) {
  QImage img(w * s, h * s, QImage::Format_RGB32);
  img.fill(key);
  const QRect b(body.topLeft() * s, body.size() * s);
  for (int y = b.top(); y <= b.bottom(); ++y)
    for (int x = b.left(); x <= b.right(); ++x)
      img.setPixel(x, y, x - b.left() == column ? line : fill);
  img.setDevicePixelRatio(s);
  return img;
}

QImage PatternBackground(int s) {
  QImage img(360 * s, 695 * s, QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, Pattern(x, y));
  img.setDevicePixelRatio(s);
  return img;
}

QRgb Rgb(const QImage& img, int x, int y) { return img.pixel(x, y) & 0x00FFFFFFu; }

// Colours without their alpha byte, as Rgb() reads pixels.
constexpr QRgb kFill = qRgb(90, 140, 30) & 0x00FFFFFFu;
constexpr QRgb kLine = qRgb(250, 250, 10) & 0x00FFFFFFu;

struct FeatureCase {
  const char* what;
  int imageId;
  QSize size;  // the image, window pixels
  QRect body;  // its opaque part, image window pixels
  QRgb key;
  QPoint at;   // where the image's top-left lands in the window
  bool keyed;  // drawn keyed: key pixels show the window background
};

// One image per way a picture reaches the screen: the window's own
// background, a scheme A control (slider track), a scheme B control (mode
// button, switch body), the wheel's opaque patch and the preview's frame
// keyed black over its ring.
const FeatureCase kFeatures[] = {
    {"mode button", skin::kModeReleased, {49, 26}, {8, 6, 30, 12}, skin::kKeyGrey, {88, 480}, true},
    {"mode button pressed",
     skin::kModePressed,
     {49, 26},
     {8, 6, 30, 12},
     skin::kKeyGrey,
     {88, 480},
     true},
    {"slider track arrow",
     skin::kSliderTrack,
     {360, 49},
     {312, 3, 16, 8},
     skin::kKeyGrey,
     {0, 331},
     true},
    {"switch body", skin::kSwitch1Body, {55, 28}, {25, 0, 6, 4}, skin::kKeyGrey, {268, 431}, true},
    {"wheel patch",
     skin::kWheelPatchAbove,
     {43, 36},
     {0, 0, 43, 36},
     skin::kKeyGrey,
     {161, 50},
     false},
    {"preview frame",
     skin::kLedFrame,
     {208, 121},
     {40, 40, 60, 30},
     skin::kKeyBlack,
     {152, 574},
     true},
};

// Both zones of the preview a colour that is not black. (Grab() paints at
// once, without running the animation timer in between.)
void ShowBlueRing(WindowHarness& w) {
  w.window->m_led.SetLeftColor(0, 128, 255);
  w.window->m_led.SetRightColor(0, 128, 255);
}

class WindowAtItsRatio : public testing::Test {
 protected:
  void SetUp() override { ClearSkinImageCache(); }
  void TearDown() override { ClearSkinImageCache(); }
};

TEST_F(WindowAtItsRatio, DrawsEveryImageFromThePictureOfItsScale) {
  const int s = Ratio();
  ASSERT_TRUE(s == 1 || s == 2) << "run at QT_SCALE_FACTOR 1 or 2";
  if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2")) {
    ASSERT_EQ(s, 2);  // the 2x run really runs at 2
  }
  InstallSkinImage(skin::kBackground, PatternBackground(s));
  for (const FeatureCase& c : kFeatures) {
    InstallSkinImage(c.imageId, Fixture(c.size.width(), c.size.height(), s, c.body, c.key, kFill,
                                        kLine, 2 * s + 1));
  }
  WindowHarness w(WindowHarness::Options{.padPlugged = false});
  ShowBlueRing(w);
  const QImage shot = w.Grab();
  ASSERT_EQ(shot.size(), QSize(360, 695) * s);

  // The window's own background, device pixel for device pixel (title strip
  // right of the menu button, left of the lamp).
  for (int y = 0; y < 30 * s; ++y)
    for (int x = 40 * s; x < 110 * s; ++x)
      ASSERT_EQ(Rgb(shot, x, y), Pattern(x, y)) << x << "," << y;

  for (const FeatureCase& c : kFeatures) {
    SCOPED_TRACE(c.what);
    if (c.imageId == skin::kModePressed) {
      // The same button, shown pressed.
      w.window->m_modeButtons[1].m_pressed = 1;
      w.window->m_modeButtons[1].repaint();
    } else if (c.imageId == skin::kModeReleased) {
      ASSERT_EQ(w.window->m_modeButtons[1].m_pressed, 0);
    }
    const QImage now = w.Grab();
    const QPoint body = (c.at + c.body.topLeft()) * s;  // device pixels
    const int lineX = body.x() + 2 * s + 1;
    const int y = body.y() + 1;
    // The line is exactly one device pixel wide, its neighbours the fill.
    EXPECT_EQ(Rgb(now, lineX, y), kLine);
    EXPECT_EQ(Rgb(now, lineX - 1, y), kFill);
    EXPECT_EQ(Rgb(now, lineX + 1, y), kFill);
    if (!c.keyed) continue;
    // Beside the body, where the image is key: the window background or
    // (preview) the ring, never the key colour nor a blend with it.
    for (int x = body.x() - 3 * s; x < body.x(); ++x) {
      const QRgb got = Rgb(now, x, y);
      if (c.key == skin::kKeyBlack) {
        EXPECT_NE(got, 0u) << x;
        EXPECT_NE(got, kFill) << x;
      } else {
        EXPECT_EQ(got, Pattern(x, y)) << x;
      }
    }
  }
}

// With the program's own pictures: each keyed button and switch shows, at
// every device pixel, its image's pixel or, where the image is key, the
// window background's: no key colour and no blend at the edges.
TEST_F(WindowAtItsRatio, KeyedControlsShowImageOrBackgroundExactly) {
  const int s = Ratio();
  WindowHarness w(WindowHarness::Options{.padPlugged = false});
  ShowBlueRing(w);
  const QImage shot = w.Grab();
  const QImage& bg = LoadSkinImage(skin::kBackground, s);
  ASSERT_EQ(bg.size(), shot.size());
  struct Layer {
    int id;
    QPoint at;  // window pixels
  };
  auto check = [&](const char* what, std::initializer_list<Layer> layers) {
    SCOPED_TRACE(what);
    const Layer& base = *layers.begin();
    const QImage& baseImg = LoadSkinImage(base.id, s);
    ASSERT_EQ(baseImg.devicePixelRatio(), s);
    int keyed = 0;
    for (int v = 0; v < baseImg.height(); ++v)
      for (int u = 0; u < baseImg.width(); ++u) {
        const int x = base.at.x() * s + u, y = base.at.y() * s + v;
        QRgb want = Rgb(bg, x, y);
        for (const Layer& l : layers) {
          const QImage& img = LoadSkinImage(l.id, s);
          const int iu = x - l.at.x() * s, iv = y - l.at.y() * s;
          if (iu < 0 || iv < 0 || iu >= img.width() || iv >= img.height()) continue;
          const QRgb p = Rgb(img, iu, iv);
          if (p != (skin::kKeyGrey & 0x00FFFFFFu)) want = p;
        }
        keyed += Rgb(baseImg, u, v) == (skin::kKeyGrey & 0x00FFFFFFu);
        ASSERT_EQ(Rgb(shot, x, y), want) << u << "," << v;
      }
    EXPECT_GT(keyed, 0);  // the case does test keyed pixels
  };
  auto& d = *w.window;
  for (int i = 0; i < 5; ++i) {
    const QPoint at = d.m_modeButtons[i].geometry().topLeft();
    check("mode button",
          {{d.m_modeButtons[i].m_pressed ? skin::kModePressed : skin::kModeReleased, at}});
  }
  check("lights toggle", {{d.m_powerButton.m_on ? skin::kPowerOn : skin::kPowerOff, {0, 660}}});
  for (Switch1* sw : {&d.m_leftSwitch, &d.m_rightSwitch}) {
    const QPoint at = sw->geometry().topLeft();
    check("zone switch", {{skin::kSwitch1Body, at},
                          sw->m_on ? Layer{skin::kSwitch1KnobOn, at + QPoint(30, 4)}
                                   : Layer{skin::kSwitch1KnobOff, at + QPoint(5, 4)}});
  }
  const QPoint cap = d.m_captureSwitch.geometry().topLeft();
  check("capture switch",
        {{skin::kSwitch2Body, cap},
         d.m_captureSwitch.m_on ? Layer{skin::kSwitch2KnobOn, cap + QPoint(28, 6)}
                                : Layer{skin::kSwitch2KnobOff, cap + QPoint(7, 6)}});
  // The preview: where its frame is key black the ring shows, never black.
  const QImage& frame = LoadSkinImage(skin::kLedFrame, s);
  int rim = 0;
  for (int v = 0; v < frame.height(); ++v)
    for (int u = 0; u < frame.width(); ++u) {
      const QRgb got = Rgb(shot, 152 * s + u, 574 * s + v);
      if (Rgb(frame, u, v) == 0) {
        ++rim;
        ASSERT_NE(got, 0u) << u << "," << v;
      } else {
        ASSERT_EQ(got, Rgb(frame, u, v)) << u << "," << v;
      }
    }
  EXPECT_GT(rim, 1000 * s * s);
}

}  // namespace
