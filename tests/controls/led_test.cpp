// The LED preview: the ring's colour walk, its box, the fast table drawing
// against the direct 360-arc drawing, and the widget's picture.
#include "controls/LED.h"

#include <algorithm>
#include <cstdio>

#include "control_fixture.h"
#include "controls/led_ring.h"
#include "controls/skin_draw.h"

namespace {

// The arc whose start angle is `degrees` (200 for the first, -159 for the last).
int ArcAt(int degrees) { return 200 - degrees; }

int MaxChannelDifference(const QImage& a, const QImage& b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q))});
    }
  return worst;
}

// A 208 x 121 surface at `scale` (its devicePixelRatio; 2 for 2x screens).
QImage Surface(QRgb fill = 0xFF000000u, int scale = 1) {
  QImage img = MakeSkinSurface(QSize(208, 121), scale);
  img.fill(fill);
  return img;
}

}  // namespace

TEST(LedRing, ColourWalkMatchesTheWorkedCases) {
  struct Case {
    Rgb first, second;
    int degrees;
    Rgb expected;
  } cases[] = {
      {{255, 0, 0}, {0, 0, 255}, 200, {255, 0, 0}},
      {{255, 0, 0}, {0, 0, 255}, 199, {255, 0, 1}},
      {{255, 0, 0}, {0, 0, 255}, 150, {255, 0, 50}},
      {{255, 0, 0}, {0, 0, 255}, 90, {209, 0, 110}},
      {{255, 0, 0}, {0, 0, 255}, 0, {134, 0, 200}},
      {{255, 0, 0}, {0, 0, 255}, -90, {59, 0, 244}},
      {{255, 0, 0}, {0, 0, 255}, -159, {1, 0, 255}},
      {{0, 0, 0}, {255, 255, 255}, 110, {90, 90, 90}},
      {{0, 0, 0}, {255, 255, 255}, 20, {180, 180, 180}},
      {{0, 0, 0}, {255, 255, 255}, -70, {240, 240, 240}},
      {{0, 0, 0}, {255, 255, 255}, -159, {255, 255, 255}},
      {{255, 255, 255}, {0, 0, 0}, 110, {225, 225, 225}},
      {{255, 255, 255}, {0, 0, 0}, 20, {150, 150, 150}},
      {{255, 255, 255}, {0, 0, 0}, -70, {75, 75, 75}},
      {{255, 255, 255}, {0, 0, 0}, -159, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    const auto colors = LedRingColors(c.first, c.second);
    const Rgb got = colors[ArcAt(c.degrees)];
    EXPECT_EQ(got, c.expected) << c.degrees << " degrees: " << got.r << "," << got.g << ","
                               << got.b;
  }
  EXPECT_EQ(LedArcStartAngle(0), 200);
  EXPECT_EQ(LedArcStartAngle(359), -159);
  // Equal colours: the whole ring is that colour.
  for (const Rgb& c : LedRingColors({255, 0, 0}, {255, 0, 0})) EXPECT_EQ(c, (Rgb{255, 0, 0}));
}

TEST(LedRing, BoxIsTheDiagonalCentredOnTheControl) {
  const LedRingBox box = ComputeLedRingBox(208, 121);
  EXPECT_EQ(box.side, 240);
  EXPECT_EQ(box.left, -16);
  EXPECT_EQ(box.top, -59);
}

TEST(LedRing, FastDrawingMatchesTheDirectDrawing) {
  const std::pair<Rgb, Rgb> pairs[] = {
      {{255, 0, 0}, {0, 0, 255}}, {{0, 0, 0}, {255, 255, 255}},   {{255, 255, 255}, {0, 0, 0}},
      {{255, 0, 0}, {255, 0, 0}}, {{12, 200, 77}, {250, 3, 140}}, {{0, 255, 0}, {255, 0, 255}},
  };
  int worst = 0;
  for (int scale : {1, 2})                           // ordinary and 2x screens
    for (QRgb start : {0xFF000000u, 0xFF4080C0u}) {  // over black, and over an earlier picture
      for (const auto& [first, second] : pairs) {
        QImage direct = Surface(start, scale), fast = Surface(start, scale);
        LED::DrawRingDirect(direct, QSize(208, 121), first, second);
        LED::DrawRingFast(fast, QSize(208, 121), first, second);
        const int diff = MaxChannelDifference(direct, fast);
        EXPECT_LE(diff, 3) << scale << "x " << first.r << "," << first.g << "," << first.b;
        worst = std::max(worst, diff);
      }
    }
  RecordProperty("largest_channel_difference", worst);
  std::printf("largest channel difference fast vs direct: %d\n", worst);
}

TEST_F(ControlTest, LedShowsTheRingThroughTheBlackPixelsOfItsOutline) {
  // Outline: black except a green block in the middle (the pad's surface),
  // which also covers the hole inside the ring (radius 45 around the
  // centre), where the kept surface would show earlier paints.
  QImage outline(208, 121, QImage::Format_RGB32);
  outline.fill(Qt::black);
  for (int y = 10; y < 111; ++y)
    for (int x = 40; x < 170; ++x) outline.setPixel(x, y, qRgb(10, 200, 10));
  InstallSkinImage(skin::kLedFrame, outline);

  LED led;
  led.Create(RectLTRB(152, 574, 360, 695), &host, 241);
  EXPECT_EQ(led.m_createRect, QRect(152, 574, 208, 121));
  ShowHost();
  // Until told otherwise both zones are red: the whole rim is red.
  EXPECT_EQ(PixelOf(led, QPoint(2, 60)), qRgb(255, 0, 0));
  EXPECT_EQ(PixelOf(led, QPoint(205, 60)), qRgb(255, 0, 0));

  led.SetLeftColor(255, 0, 0);
  led.SetRightColor(0, 0, 255);
  led.repaint();
  QImage expected = Surface();
  LED::DrawRingDirect(expected, QSize(208, 121), {255, 0, 0}, {0, 0, 255});
  DrawKeyedBitmap(expected, 0, 0, 208, 121, outline, skin::kKeyBlack);
  const QImage shown =
      host.grab(led.geometry()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  EXPECT_LE(MaxChannelDifference(shown, expected), 3);
  EXPECT_EQ(PixelOf(led, QPoint(100, 60)), qRgb(10, 200, 10));  // the outline covers the ring

  // Direct writes of the shown colours and a redraw, as the main window does.
  led.m_leftShown[0] = 0, led.m_leftShown[1] = 255, led.m_leftShown[2] = 0;
  led.m_rightShown[0] = 0, led.m_rightShown[1] = 255, led.m_rightShown[2] = 0;
  led.repaint();
  EXPECT_EQ(PixelOf(led, QPoint(2, 60)), qRgb(0, 255, 0));
}

TEST_F(ControlTest, LedRepaintsGiveTheFullPicturesWhileOnlyTheRimIsComposedAgain) {
  // Outlines that leave a thin rim to the ring: black bands along the edges
  // and through the pad, grey elsewhere.
  const auto makeOutline = [](int band) {
    QImage outline(208, 121, QImage::Format_RGB32);
    outline.fill(qRgb(40, 40, 40));
    for (int y = 0; y < 121; ++y)
      for (int x = 0; x < 208; ++x) {
        const bool edge = x < band || x >= 208 - band || y < band || y >= 121 - band;
        const bool stripe = y >= 20 && y < 20 + band && (x < 40 || x >= 170);
        if (edge || stripe) outline.setPixel(x, y, qRgb(0, 0, 0));
      }
    return outline;
  };
  InstallSkinImage(skin::kLedFrame, makeOutline(5));
  LED led;
  led.Create(RectLTRB(152, 574, 360, 695), &host, 241);
  ShowHost();
  // The reference paints as every paint did before: the whole ring over the
  // kept surface, then the outline; as often as the preview painted (the
  // ring's partly covered pixels blend with what the surface held).
  QImage expected = Surface();
  int referencePaints = 0;
  const auto catchUp = [&](Rgb left, Rgb right) {
    for (; referencePaints < led.PaintCount(); ++referencePaints) {
      LED::DrawRingFast(expected, QSize(208, 121), left, right);
      DrawKeyedBitmap(expected, 0, 0, 208, 121, LoadSkinImage(skin::kLedFrame), skin::kKeyBlack);
    }
  };
  catchUp({255, 0, 0}, {255, 0, 0});
  const std::pair<Rgb, Rgb> steps[] = {
      {{255, 0, 0}, {0, 0, 255}},     {{0, 0, 0}, {255, 255, 255}}, {{12, 200, 77}, {250, 3, 140}},
      {{12, 200, 77}, {250, 3, 140}}, {{127, 0, 0}, {0, 0, 127}},
  };
  for (int round = 0; round < 2; ++round) {
    if (round == 1) InstallSkinImage(skin::kLedFrame, makeOutline(9));  // another outline: noticed
    for (const auto& [left, right] : steps) {
      led.SetLeftColor(left.r, left.g, left.b);
      led.SetRightColor(right.r, right.g, right.b);
      led.repaint();
      const QImage shown =
          host.grab(led.geometry()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
      catchUp(left, right);
      EXPECT_EQ(MaxChannelDifference(shown, expected), 0)
          << "round " << round << ", left " << left.r << "," << left.g << "," << left.b;
    }
  }
}
