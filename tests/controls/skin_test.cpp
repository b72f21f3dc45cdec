// Drawing basics shared by the controls: keyed images, colour packing,
// strokes, the two paint schemes, disabled controls and double clicks.
#include <tuple>

#include "control_fixture.h"
#include "controls/PressButton.h"
#include "controls/ToggleSwitch.h"
#include "controls/mouse_keys.h"
#include "controls/skin_draw.h"
#include "controls/stroke_painter.h"

namespace {

// A scheme A control whose one layer is a keyed image with a transparent
// centre, so the kept background shows there.
class SchemeAControl : public SkinControl {
 protected:
  void OnPaint() override { PaintWithBackgroundCopy(); }
  void DrawLayers(QImage& compose) override {
    QImage frame(width(), height(), QImage::Format_RGB32);
    frame.fill(skin::kKeyGrey);
    for (int x = 0; x < width(); ++x) frame.setPixel(x, 0, qRgb(1, 2, 3));
    DrawKeyedBitmap(compose, 0, 0, width(), height(), frame, skin::kKeyGrey);
  }
};

// Records what the mouse hooks see.
class HookRecorder : public SkinControl {
 public:
  std::vector<std::pair<char, QPoint>> events;  // 'd' down, 'u' up
 protected:
  void OnLButtonDown(uint32_t, QPoint p) override { events.push_back({'d', p}); }
  void OnLButtonUp(uint32_t, QPoint p) override { events.push_back({'u', p}); }
};

}  // namespace

TEST(KeyedBitmap, OnlyTheExactKeyColourIsTransparent) {
  QImage target(4, 1, QImage::Format_ARGB32_Premultiplied);
  target.fill(qRgb(10, 20, 30));
  QImage image(3, 1, QImage::Format_RGB32);
  image.setPixel(0, 0, qRgb(54, 54, 54));  // key: background stays
  image.setPixel(1, 0, qRgb(54, 54, 55));  // one unit off: drawn unchanged
  image.setPixel(2, 0, qRgb(55, 54, 54));
  DrawKeyedBitmap(target, 1, 0, 3, 1, image, skin::kKeyGrey);
  EXPECT_EQ(target.pixel(0, 0), qRgb(10, 20, 30));  // left of the drawing
  EXPECT_EQ(target.pixel(1, 0), qRgb(10, 20, 30));
  EXPECT_EQ(target.pixel(2, 0), qRgb(54, 54, 55));
  EXPECT_EQ(target.pixel(3, 0), qRgb(55, 54, 54));
}

TEST(KeyedBitmap, ClipsToImageAndTargetAndSkipsMissingImages) {
  QImage target(3, 3, QImage::Format_RGB32);
  target.fill(qRgb(1, 1, 1));
  QImage image(2, 2, QImage::Format_RGB32);
  image.fill(qRgb(9, 9, 9));
  // Asked for more than the image holds, partly off the target's top left.
  DrawKeyedBitmap(target, -1, -1, 5, 5, image, skin::kKeyGrey);
  EXPECT_EQ(target.pixel(0, 0), qRgb(9, 9, 9));
  EXPECT_EQ(target.pixel(1, 0), qRgb(1, 1, 1));
  EXPECT_EQ(target.pixel(0, 1), qRgb(1, 1, 1));
  ClearSkinImageCache();
  DrawKeyedBitmap(target, 0, 0, 3, 3, 12345, skin::kKeyGrey);  // no such image: nothing
  EXPECT_EQ(target.pixel(2, 2), qRgb(1, 1, 1));
}

TEST(ColourPacking, TruncatesTowardZeroAndKeepsLowEightBits) {
  struct Case {
    float r, g, b;
    uint32_t argb;
  } cases[] = {
      {255.9f, 0.99f, 128.5f, 0xFFFF0080u},
      {256.0f, 511.7f, 0.0f, 0xFF00FF00u},  // 256 -> 0, 511 -> 255
      {-0.7f, -1.0f, 3.0f, 0xFF00FF03u},    // -0.7 -> 0, -1 -> 0xFF
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColorFromFloatChannels(c.r, c.g, c.b), c.argb) << c.r << " " << c.g << " " << c.b;
  }
}

TEST(Strokes, OnePixelLineCoversExactlyItsRowAndArcsRunClockwise) {
  QImage img(20, 20, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::black);
  {
    StrokePainter s(img);
    s.DrawLine(0xFFFF0000u, 1.0f, 0, 3, 20, 3);
  }
  EXPECT_EQ(img.pixel(10, 3), 0xFFFF0000u);
  EXPECT_EQ(img.pixel(10, 2), 0xFF000000u);
  EXPECT_EQ(img.pixel(10, 4), 0xFF000000u);

  // A quarter arc from 0 degrees sweeping 90 clockwise runs through the
  // bottom-right quarter of the circle (screen y down).
  QImage arc(40, 40, QImage::Format_ARGB32_Premultiplied);
  arc.fill(Qt::black);
  {
    StrokePainter s(arc);
    s.DrawArc(0xFF00FF00u, 3.0f, 0, 0, 38, 38, 0.0f, 90.0f);
  }
  const QPoint bottomRight(19 + 13, 19 + 13), topRight(19 + 13, 19 - 13);
  EXPECT_GT(qGreen(arc.pixel(bottomRight)), 200);
  EXPECT_EQ(qGreen(arc.pixel(topRight)), 0);
}

TEST_F(ControlTest, SchemeAKeepsTheBackgroundOfItsFirstPaint) {
  SchemeAControl c;
  c.Create(QRect(40, 100, 30, 20), &host, 1);
  ShowHost();
  const QPoint inside(10, 10);
  EXPECT_EQ(PixelOf(c, inside), BackgroundPixel(50, 110));  // cut at its place
  EXPECT_EQ(PixelOf(c, QPoint(5, 0)), qRgb(1, 2, 3));       // its own layer
  // The window's picture changes; the control keeps its first background
  // through many repaints.
  InstallSkinImage(skin::kBackground, MakeBackground(360, 695, 7));
  for (int i = 0; i < 5; ++i) c.repaint();
  EXPECT_EQ(PixelOf(c, inside), BackgroundPixel(50, 110));
  EXPECT_EQ(WindowPixel(QPoint(30, 110)), BackgroundPixel(37, 110));  // the window did change
}

TEST_F(ControlTest, SchemeBCornersShowTheBackgroundInEveryState) {
  MyButton1 b;
  b.Create(RectLTRB(22, 480, 71, 506), &host, 210);
  ShowHost();
  const QPoint corner(48, 25), centre(24, 13);
  for (int pressed : {0, 1, 0}) {
    b.m_pressed = pressed;
    b.repaint();
    EXPECT_EQ(PixelOf(b, corner), BackgroundPixel(22 + 48, 480 + 25)) << pressed;
    EXPECT_EQ(PixelOf(b, centre), pressed ? qRgb(35, 35, 35) : qRgb(81, 81, 81));
  }
}

TEST_F(ControlTest, DisabledControlLooksTheSameAndItsClickReachesTheWindow) {
  Switch1 s;
  s.Create(RectLTRB(112, 431, 167, 459), &host, 271);
  ShowHost();
  const QImage enabled = host.grab(s.geometry()).toImage();
  s.setEnabled(false);
  EXPECT_EQ(host.grab(s.geometry()).toImage(), enabled);

  Click(At(s, QPoint(10, 10)));
  EXPECT_EQ(s.m_on, 0);
  EXPECT_TRUE(main.sent.empty());
  ASSERT_EQ(host.presses.size(), 1u);
  EXPECT_EQ(host.presses[0], QPoint(122, 441));  // in the window's coordinates

  s.setEnabled(true);
  Click(At(s, QPoint(10, 10)));
  EXPECT_EQ(s.m_on, 1);
  EXPECT_EQ(host.presses.size(), 1u);  // an enabled control keeps its click
}

TEST_F(ControlTest, SecondPressOfADoubleClickIsIgnoredBothReleasesArrive) {
  HookRecorder r;
  r.Create(QRect(10, 10, 20, 20), &host, 5);
  ShowHost();
  DoubleClick(At(r, QPoint(4, 5)));
  const std::vector<std::pair<char, QPoint>> expected = {
      {'d', QPoint(4, 5)}, {'u', QPoint(4, 5)}, {'u', QPoint(4, 5)}};
  EXPECT_EQ(r.events, expected);
}

TEST_F(ControlTest, CaptureSendsEventsOutsideToTheControlWithClientCoordinates) {
  HookRecorder r;
  r.Create(QRect(10, 10, 20, 20), &host, 5);
  ShowHost();
  r.SetCapture();
  EXPECT_TRUE(r.HasCapture());
  Press(QPoint(200, 300));
  Release(QPoint(200, 300));
  r.ReleaseCapture();
  EXPECT_FALSE(r.HasCapture());
  const std::vector<std::pair<char, QPoint>> expected = {{'d', QPoint(190, 290)},
                                                         {'u', QPoint(190, 290)}};
  EXPECT_EQ(r.events, expected);
  EXPECT_TRUE(host.presses.empty());
}

TEST(KeyState, ExactlyLeftButtonMeansNoShiftCtrlOrOtherButton) {
  struct Case {
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers mods;
    uint32_t state;
    bool exactlyLeft;
  } cases[] = {
      {Qt::LeftButton, Qt::NoModifier, MK_LBUTTON, true},
      {Qt::LeftButton, Qt::AltModifier, MK_LBUTTON, true},  // no flag for Alt
      {Qt::LeftButton, Qt::ShiftModifier, MK_LBUTTON | MK_SHIFT, false},
      {Qt::LeftButton, Qt::ControlModifier, MK_LBUTTON | MK_CONTROL, false},
      {Qt::LeftButton | Qt::RightButton, Qt::NoModifier, MK_LBUTTON | MK_RBUTTON, false},
      {Qt::NoButton, Qt::NoModifier, 0, false},
  };
  for (const Case& c : cases) {
    QMouseEvent e(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1), Qt::NoButton,
                  c.buttons, c.mods);
    EXPECT_EQ(KeyStateOf(&e), c.state);
    EXPECT_EQ(IsExactlyLeftButton(&e), c.exactlyLeft);
  }
}

TEST(ImageTable, LoadsTheEmbeddedImagesByIdAsRgb32) {
  ClearSkinImageCache();
  const std::tuple<int, int, int> sizes[] = {
      {skin::kSliderTrack, 360, 49}, {skin::kSwitch1Body, 55, 28}, {skin::kModePressed, 49, 26},
      {skin::kMenuPressed, 23, 23},  {skin::kPowerOn, 35, 35},     {skin::kBackground, 360, 695},
      {skin::kLedFrame, 208, 121},
  };
  for (auto [id, w, h] : sizes) {
    const QImage& img = LoadSkinImage(id);
    EXPECT_EQ(img.size(), QSize(w, h)) << id;
    EXPECT_EQ(img.format(), QImage::Format_RGB32) << id;
    EXPECT_EQ(&LoadSkinImage(id), &img) << id;  // decoded once, kept
  }
  EXPECT_TRUE(LoadSkinImage(4242).isNull());
  // The 2x pictures: twice the pixels, device pixel ratio 2, also kept.
  for (auto [id, w, h] : sizes) {
    const QImage& img = LoadSkinImage(id, 2);
    EXPECT_EQ(img.size(), QSize(w, h) * 2) << id;
    EXPECT_EQ(img.devicePixelRatio(), 2.0) << id;
    EXPECT_EQ(img.format(), QImage::Format_RGB32) << id;
    EXPECT_EQ(&LoadSkinImage(id, 2), &img) << id;
  }
  EXPECT_EQ(SkinScaleFor(1.0), 1);
  EXPECT_EQ(SkinScaleFor(1.25), 2);  // fractional ratios compose at 2 and scale down
  EXPECT_EQ(SkinScaleFor(3.0), 2);
}

// Keyed drawing across scales: a 2x image on a 2x surface pixel for pixel; a
// 1x image on a 2x surface (and a 1x picture installed, whose 2x variant is
// its enlargement) in 2 x 2 blocks; a 2x image on a 1x surface from every
// other pixel. Key pixels stay exactly transparent in every case, so no key
// colour and no blend with it reaches the surface.
TEST(KeyedBitmap, DrawsAcrossScalesWithExactKeys) {
  const QRgb key = skin::kKeyGrey, under = qRgb(1, 2, 3);
  // 4 x 2 window pixels at scale `s`: device column c coloured (c, 100, 0),
  // but the leftmost window pixel column is key.
  auto image = [&](int s) {
    QImage img(4 * s, 2 * s, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, x < s ? key : qRgb(x, 100, 0));
    img.setDevicePixelRatio(s);
    return img;
  };
  struct Case {
    int targetScale, imageScale;
  };
  for (const Case c : {Case{1, 1}, Case{2, 2}, Case{2, 1}, Case{1, 2}}) {
    SCOPED_TRACE(testing::Message() << "image " << c.imageScale << "x on " << c.targetScale << "x");
    QImage target = MakeSkinSurface(QSize(6, 4), c.targetScale);
    target.fill(under);
    DrawKeyedBitmap(target, 1, 1, 4, 2, image(c.imageScale), key);
    const int t = c.targetScale;
    for (int y = 0; y < target.height(); ++y)
      for (int x = 0; x < target.width(); ++x) {
        const int u = x - t, v = y - t;  // in the drawn image, target pixels
        const int imageX = u * c.imageScale / t;
        QRgb want = under;
        if (u >= 0 && v >= 0 && u < 4 * t && v < 2 * t && imageX >= c.imageScale)
          want = qRgb(imageX, 100, 0);
        ASSERT_EQ(target.pixel(x, y) & 0xFFFFFFu, want & 0xFFFFFFu) << x << "," << y;
      }
  }
  // An installed 1x picture stands for the 2x one as well, enlarged.
  InstallSkinImage(9001, image(1));
  const QImage& enlarged = LoadSkinImage(9001, 2);
  ASSERT_EQ(enlarged.size(), QSize(8, 4));
  EXPECT_EQ(enlarged.pixel(0, 0) & 0xFFFFFFu, key & 0xFFFFFFu);
  EXPECT_EQ(enlarged.pixel(1, 3) & 0xFFFFFFu, key & 0xFFFFFFu);
  EXPECT_EQ(enlarged.pixel(2, 0) & 0xFFFFFFu, qRgb(1, 100, 0) & 0xFFFFFFu);
  EXPECT_EQ(enlarged.pixel(3, 1) & 0xFFFFFFu, qRgb(1, 100, 0) & 0xFFFFFFu);
  // A 2x picture installed afterwards replaces only the 2x one.
  InstallSkinImage(9001, image(2));
  EXPECT_EQ(LoadSkinImage(9001, 2).pixel(3, 0) & 0xFFFFFFu, qRgb(3, 100, 0) & 0xFFFFFFu);
  EXPECT_EQ(LoadSkinImage(9001, 1).size(), QSize(4, 2));
  ClearSkinImageCache();
}
