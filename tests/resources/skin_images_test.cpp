// Every skin image is embedded under ":/skin", has its exact size, is stored
// as 24-bit RGB without alpha (the icon excepted) and has key-coloured pixels
// exactly where the controls expect them to be left out.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QRect>

#include <cmath>
#include <functional>

#include "resources/skin_ids.h"

namespace {

const QRgb kKeyGrey = qRgb(54, 54, 54);
const QRgb kBlack = qRgb(0, 0, 0);

QImage Load(int id) { return QImage(skin::SkinPath(id)); }

bool Is(const QImage& img, int x, int y, QRgb c) {
  return (img.pixel(x, y) & 0x00FFFFFFu) == (c & 0x00FFFFFFu);
}

int Count(const QImage& img, QRgb c) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += Is(img, x, y, c);
  return n;
}

// PNG header: 8-byte signature, then the IHDR chunk (length, "IHDR", width,
// height, bit depth at byte 24, colour type at byte 25; type 2 = RGB).
struct PngHeader {
  int bitDepth = -1;
  int colourType = -1;
};

PngHeader ReadHeader(int id) {
  QFile f(skin::SkinPath(id));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray head = f.read(26);
  if (head.size() < 26 || head.mid(12, 4) != "IHDR") return {};
  return {static_cast<unsigned char>(head[24]), static_cast<unsigned char>(head[25])};
}

struct Expect {
  int id;
  int w;
  int h;
};

const Expect kImages[] = {
    {149, 360, 49}, {150, 32, 32}, {174, 32, 32}, {152, 55, 28}, {154, 20, 20},
    {155, 20, 20},  {156, 49, 27}, {157, 16, 16}, {159, 16, 16}, {162, 49, 26},
    {163, 49, 26},  {170, 23, 23}, {171, 23, 23}, {186, 35, 35}, {187, 35, 35},
    {192, 43, 33},  {193, 43, 36}, {199, 360, 695}, {200, 208, 121},
};

TEST(SkinImages, ExistAtTheirSizeAs24BitRgb) {
  for (const Expect& e : kImages) {
    SCOPED_TRACE(e.id);
    const QImage img = Load(e.id);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(e.w, e.h));
    EXPECT_FALSE(img.hasAlphaChannel());
    const PngHeader h = ReadHeader(e.id);
    EXPECT_EQ(h.bitDepth, 8);
    EXPECT_EQ(h.colourType, 2);  // truecolour, no alpha, no palette
  }
  const QImage icon = Load(skin::kIcon);
  ASSERT_FALSE(icon.isNull());
  EXPECT_GE(icon.width(), 32);
  EXPECT_EQ(icon.width(), icon.height());
}

TEST(SkinImages, OpaqueImagesHoldNoKeyColour) {
  for (int id : {170, 171, 192, 193, 199}) {
    SCOPED_TRACE(id);
    const QImage img = Load(id);
    EXPECT_EQ(Count(img, kKeyGrey), 0);
  }
  // Black is the preview frame's key: the window must not hold it either,
  // because the frame's surroundings are cut from the window.
  EXPECT_EQ(Count(Load(199), kBlack), 0);
}

// The slider track is key but for the groove (x 61..298, y 19..31) and the
// two arrows (x 312..327, y 3..10 and 37..44).
TEST(SkinImages, SliderTrackKeyedOutsideGrooveAndArrows) {
  const QImage img = Load(skin::kSliderTrack);
  const QRect groove(61, 19, 238, 13), up(312, 3, 16, 8), down(312, 37, 16, 8);
  int key = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const bool k = Is(img, x, y, kKeyGrey);
      key += k;
      if (!groove.contains(x, y) && !up.contains(x, y) && !down.contains(x, y)) {
        ASSERT_TRUE(k) << "opaque pixel outside groove and arrows at " << x << "," << y;
      }
    }
  const double share = double(key) / (img.width() * img.height());
  EXPECT_NEAR(share, 0.82, 0.01);
  // The groove's straight part and each arrow's middle are drawn.
  for (int x = 70; x < 290; x += 10) EXPECT_FALSE(Is(img, x, 25, kKeyGrey)) << x;
  EXPECT_FALSE(Is(img, 319, 8, kKeyGrey));
  EXPECT_FALSE(Is(img, 319, 39, kKeyGrey));
}

// A disc of key-free pixels spanning x and y 4..26: key outside it.
TEST(SkinImages, SliderKnobsAreDiscs) {
  for (int id : {150, 174}) {
    SCOPED_TRACE(id);
    const QImage img = Load(id);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const double d = std::hypot(x + 0.5 - 15.5, y + 0.5 - 15.5);
        if (d > 12.0) {
          EXPECT_TRUE(Is(img, x, y, kKeyGrey)) << x << "," << y;
        }
        if (d < 10.5) {
          EXPECT_FALSE(Is(img, x, y, kKeyGrey)) << x << "," << y;
        }
        if (x < 4 || x > 26 || y < 4 || y > 26) {
          EXPECT_TRUE(Is(img, x, y, kKeyGrey)) << x << "," << y;
        }
      }
    EXPECT_FALSE(Is(img, 4, 15, kKeyGrey));
    EXPECT_FALSE(Is(img, 26, 15, kKeyGrey));
  }
  // The disabled knob is the dark grey of the table at its body.
  EXPECT_TRUE(Is(Load(174), 10, 15, qRgb(64, 56, 56)));
}

// Rounded images: key in the four corners, none along the middle lines, and
// the key only in the corner regions (never inside the shape).
TEST(SkinImages, RoundedImagesKeyOnlyTheirCorners) {
  struct Case {
    int id;
    double radius;  // corner radius of the shape
  };
  for (const Case c : {Case{152, 14}, Case{156, 13.5}, Case{154, 10}, Case{155, 10},
                       Case{157, 8}, Case{159, 8}, Case{162, 13}, Case{163, 13}}) {
    SCOPED_TRACE(c.id);
    const QImage img = Load(c.id);
    const int w = img.width(), h = img.height();
    EXPECT_TRUE(Is(img, 0, 0, kKeyGrey));
    EXPECT_TRUE(Is(img, w - 1, 0, kKeyGrey));
    EXPECT_TRUE(Is(img, 0, h - 1, kKeyGrey));
    EXPECT_TRUE(Is(img, w - 1, h - 1, kKeyGrey));
    for (int x = 0; x < w; ++x) EXPECT_FALSE(Is(img, x, h / 2, kKeyGrey)) << x;
    for (int y = 0; y < h; ++y) EXPECT_FALSE(Is(img, w / 2, y, kKeyGrey)) << y;
    // Every key pixel lies in a corner square of the radius' size.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (Is(img, x, y, kKeyGrey)) {
          const bool corner = (x < c.radius || x >= w - c.radius) && (y < c.radius || y >= h - c.radius);
          EXPECT_TRUE(corner) << x << "," << y;
        }
  }
}

// Every state image of one control has its key pixels at the same places, so
// a repaint in the other state never uncovers or hides a piece of background.
TEST(SkinImages, StateImagesShareTheirKeyMask) {
  const std::pair<int, int> pairs[] = {{162, 163}, {186, 187}, {150, 174}, {154, 155}, {157, 159}};
  for (auto [a, b] : pairs) {
    SCOPED_TRACE(a);
    const QImage ia = Load(a), ib = Load(b);
    for (int y = 0; y < ia.height(); ++y)
      for (int x = 0; x < ia.width(); ++x)
        ASSERT_EQ(Is(ia, x, y, kKeyGrey), Is(ib, x, y, kKeyGrey)) << x << "," << y;
  }
}

TEST(SkinImages, KnobColoursFollowTheTable) {
  // The off knobs carry the table's greys at their body; the on knobs are red.
  EXPECT_GT(Count(Load(155), qRgb(80, 72, 71)), 0);
  EXPECT_GT(Count(Load(159), qRgb(95, 78, 78)), 0);
  for (int id : {154, 157}) {
    const QImage img = Load(id);
    const QColor c = img.pixelColor(img.width() / 2, img.height() / 2);
    EXPECT_GT(c.red(), 150) << id;
    EXPECT_LT(c.green(), 80) << id;
  }
  EXPECT_GT(Count(Load(162), qRgb(35, 35, 35)), 100);
  EXPECT_GT(Count(Load(163), qRgb(81, 81, 81)), 100);
}

// The lights toggle is opaque but for a few corner pixels.
TEST(SkinImages, PowerButtonKeysOnlyAFewCornerPixels) {
  for (int id : {186, 187}) {
    SCOPED_TRACE(id);
    const QImage img = Load(id);
    const int n = Count(img, kKeyGrey);
    EXPECT_GT(n, 0);
    EXPECT_LE(n, 16);
    for (int y = 0; y < 35; ++y)
      for (int x = 0; x < 35; ++x)
        if (Is(img, x, y, kKeyGrey)) {
          EXPECT_TRUE((x < 3 || x > 31) && (y < 3 || y > 31)) << x << "," << y;
        }
  }
}

// The wheel's patches are the window background at their places: wheel
// (161, 12) and (162, 241), the wheel itself at window (0, 38).
TEST(SkinImages, WheelPatchesAreTheBackgroundUnderThem) {
  const QImage bg = Load(skin::kBackground);
  EXPECT_EQ(Load(193), bg.copy(161, 38 + 12, 43, 36).convertToFormat(Load(193).format()));
  EXPECT_EQ(Load(192), bg.copy(162, 38 + 241, 43, 33).convertToFormat(Load(192).format()));
}

// The preview frame: its black pixels form the pad's rim, a closed band round
// the centre that lies wholly inside the ring the preview draws (radius 45 to
// 195 round (104, 60.5)); outside the pad the pixels are the window's
// background under the preview at (152, 574).
TEST(SkinImages, LedFrameBlackFormsTheRim) {
  const QImage frame = Load(skin::kLedFrame);
  const QImage bg = Load(skin::kBackground);
  const int black = Count(frame, kBlack);
  EXPECT_GT(black, 1000);
  EXPECT_LT(black, 208 * 121 / 4);
  int minX = 208, maxX = -1, minY = 121, maxY = -1;
  for (int y = 0; y < 121; ++y)
    for (int x = 0; x < 208; ++x)
      if (Is(frame, x, y, kBlack)) {
        EXPECT_GE(std::hypot(x + 0.5 - 104, y + 0.5 - 60.5), 47.0) << x << "," << y;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
  // A rim goes all the way round: each scan line across the middle meets it
  // twice, each column through the middle too.
  auto crossings = [&](std::function<bool(int)> isBlack, int n) {
    int runs = 0;
    bool prev = false;
    for (int i = 0; i < n; ++i) {
      const bool b = isBlack(i);
      runs += b && !prev;
      prev = b;
    }
    return runs;
  };
  EXPECT_EQ(crossings([&](int x) { return Is(frame, x, 60, kBlack); }, 208), 2);
  EXPECT_EQ(crossings([&](int y) { return Is(frame, 104, y, kBlack); }, 121), 2);
  // Outside the rim's bounding box the frame is the background, unchanged.
  int mismatches = 0, outside = 0;
  for (int y = 0; y < 121; ++y)
    for (int x = 0; x < 208; ++x)
      if (x < minX - 8 || x > maxX + 8 || y < minY - 8 || y > maxY + 8) {
        ++outside;
        mismatches += frame.pixel(x, y) != bg.pixel(152 + x, 574 + y);
      }
  EXPECT_GT(outside, 0);
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
