// Every skin image is embedded under ":/skin" at 1x and at 2x ("<id>@2x.png",
// twice the pixels each way), has its exact size, is stored as 24-bit RGB
// without alpha (the icon excepted) and has key-coloured pixels exactly where
// the controls expect them to be left out, at both scales. Positions below
// are in window pixels; at 2x a device pixel is tested at its centre,
// ((x + 0.5) / 2, (y + 0.5) / 2).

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
constexpr int kScales[] = {1, 2};

QString PathOf(int id, int scale) {
  return scale == 1 ? skin::SkinPath(id) : QStringLiteral(":/skin/%1@%2x.png").arg(id).arg(scale);
}

QImage Load(int id, int scale = 1) { return QImage(PathOf(id, scale)); }

bool Is(const QImage& img, int x, int y, QRgb c) {
  return (img.pixel(x, y) & 0x00FFFFFFu) == (c & 0x00FFFFFFu);
}

int Count(const QImage& img, QRgb c) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += Is(img, x, y, c);
  return n;
}

// Calls f(x, y, wx, wy) for every pixel (x, y) of an image at `scale`, with
// (wx, wy) the window-pixel position of its centre minus one half, so that at
// scale 1 (wx, wy) == (x, y).
void ForEachPixel(const QImage& img, int scale,
                  const std::function<void(int, int, double, double)>& f) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) f(x, y, (x + 0.5) / scale - 0.5, (y + 0.5) / scale - 0.5);
}

// PNG header: 8-byte signature, then the IHDR chunk (length, "IHDR", width,
// height, bit depth at byte 24, colour type at byte 25; type 2 = RGB).
struct PngHeader {
  int bitDepth = -1;
  int colourType = -1;
};

PngHeader ReadHeader(const QString& path) {
  QFile f(path);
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
    {149, 360, 49}, {150, 32, 32}, {174, 32, 32},   {152, 55, 28},   {154, 20, 20},
    {155, 20, 20},  {156, 49, 27}, {157, 16, 16},   {159, 16, 16},   {162, 49, 26},
    {163, 49, 26},  {170, 23, 23}, {171, 23, 23},   {186, 35, 35},   {187, 35, 35},
    {192, 43, 33},  {193, 43, 36}, {199, 360, 695}, {200, 208, 121},
};

TEST(SkinImages, ExistAtTheirSizeAs24BitRgbAtBothScales) {
  for (int scale : kScales)
    for (const Expect& e : kImages) {
      SCOPED_TRACE(testing::Message() << e.id << " at " << scale << "x");
      const QImage img = Load(e.id, scale);
      ASSERT_FALSE(img.isNull());
      EXPECT_EQ(img.size(), QSize(e.w, e.h) * scale);
      EXPECT_FALSE(img.hasAlphaChannel());
      const PngHeader h = ReadHeader(PathOf(e.id, scale));
      EXPECT_EQ(h.bitDepth, 8);
      EXPECT_EQ(h.colourType, 2);  // truecolour, no alpha, no palette
    }
  const QImage icon = Load(skin::kIcon);
  ASSERT_FALSE(icon.isNull());
  EXPECT_GE(icon.width(), 32);
  EXPECT_EQ(icon.width(), icon.height());
  EXPECT_EQ(Load(skin::kIcon, 2).size(), icon.size() * 2);
}

// The 2x pictures are drawn at their resolution, not enlarged from 1x: text
// and edges have detail inside the 2 x 2 blocks that make one window pixel.
TEST(SkinImages, TwoXPicturesAreDrawnNotEnlarged) {
  for (int id : {149, 150, 162, 163, 186, 199, 200}) {
    SCOPED_TRACE(id);
    const QImage img = Load(id, 2);
    int detailed = 0;
    for (int y = 0; y + 1 < img.height(); y += 2)
      for (int x = 0; x + 1 < img.width(); x += 2) {
        const QRgb a = img.pixel(x, y);
        detailed +=
            a != img.pixel(x + 1, y) || a != img.pixel(x, y + 1) || a != img.pixel(x + 1, y + 1);
      }
    EXPECT_GT(detailed, 20);
  }
}

TEST(SkinImages, OpaqueImagesHoldNoKeyColour) {
  for (int scale : kScales) {
    for (int id : {170, 171, 192, 193, 199}) {
      SCOPED_TRACE(testing::Message() << id << " at " << scale << "x");
      EXPECT_EQ(Count(Load(id, scale), kKeyGrey), 0);
    }
    // Black is the preview frame's key: the window must not hold it either,
    // because the frame's surroundings are cut from the window.
    EXPECT_EQ(Count(Load(199, scale), kBlack), 0);
  }
}

// The slider track is key but for the groove (x 61..298, y 19..31) and the
// two arrows (x 312..327, y 3..10 and 37..44).
TEST(SkinImages, SliderTrackKeyedOutsideGrooveAndArrows) {
  const QRect groove(61, 19, 238, 13), up(312, 3, 16, 8), down(312, 37, 16, 8);
  for (int scale : kScales) {
    SCOPED_TRACE(scale);
    const QImage img = Load(skin::kSliderTrack, scale);
    int key = 0;
    ForEachPixel(img, scale, [&](int x, int y, double wx, double wy) {
      const bool k = Is(img, x, y, kKeyGrey);
      key += k;
      const QPoint w(static_cast<int>(std::lround(wx)), static_cast<int>(std::lround(wy)));
      if (!groove.contains(w) && !up.contains(w) && !down.contains(w)) {
        EXPECT_TRUE(k) << "opaque pixel outside groove and arrows at " << x << "," << y;
      }
    });
    const double share = double(key) / (img.width() * img.height());
    EXPECT_NEAR(share, 0.82, 0.01);
    // The groove's straight part and each arrow's middle are drawn.
    for (int x = 70; x < 290; x += 10) EXPECT_FALSE(Is(img, x * scale, 25 * scale, kKeyGrey)) << x;
    EXPECT_FALSE(Is(img, 319 * scale, 8 * scale, kKeyGrey));
    EXPECT_FALSE(Is(img, 319 * scale, 39 * scale, kKeyGrey));
  }
}

// A disc of key-free pixels spanning x and y 4..26: key outside it.
TEST(SkinImages, SliderKnobsAreDiscs) {
  for (int scale : kScales)
    for (int id : {150, 174}) {
      SCOPED_TRACE(testing::Message() << id << " at " << scale << "x");
      const QImage img = Load(id, scale);
      ForEachPixel(img, scale, [&](int x, int y, double wx, double wy) {
        const double d = std::hypot(wx + 0.5 - 15.5, wy + 0.5 - 15.5);
        if (d > 12.0) {
          EXPECT_TRUE(Is(img, x, y, kKeyGrey)) << x << "," << y;
        }
        if (d < 10.5) {
          EXPECT_FALSE(Is(img, x, y, kKeyGrey)) << x << "," << y;
        }
        if (wx < 3.5 || wx > 26.5 || wy < 3.5 || wy > 26.5) {
          EXPECT_TRUE(Is(img, x, y, kKeyGrey)) << x << "," << y;
        }
      });
      EXPECT_FALSE(Is(img, 4 * scale + scale - 1, 15 * scale, kKeyGrey));
      EXPECT_FALSE(Is(img, 26 * scale, 15 * scale, kKeyGrey));
    }
  // The disabled knob is the dark grey of the table at its body.
  EXPECT_TRUE(Is(Load(174), 10, 15, qRgb(64, 56, 56)));
  EXPECT_TRUE(Is(Load(174, 2), 20, 30, qRgb(64, 56, 56)));
}

// Rounded images: key in the four corners, none along the middle lines, and
// the key only in the corner regions (never inside the shape).
TEST(SkinImages, RoundedImagesKeyOnlyTheirCorners) {
  struct Case {
    int id;
    double radius;  // corner radius of the shape, window pixels
  };
  for (int scale : kScales)
    for (const Case c : {Case{152, 14}, Case{156, 13.5}, Case{154, 10}, Case{155, 10}, Case{157, 8},
                         Case{159, 8}, Case{162, 13}, Case{163, 13}}) {
      SCOPED_TRACE(testing::Message() << c.id << " at " << scale << "x");
      const QImage img = Load(c.id, scale);
      const int w = img.width(), h = img.height();
      EXPECT_TRUE(Is(img, 0, 0, kKeyGrey));
      EXPECT_TRUE(Is(img, w - 1, 0, kKeyGrey));
      EXPECT_TRUE(Is(img, 0, h - 1, kKeyGrey));
      EXPECT_TRUE(Is(img, w - 1, h - 1, kKeyGrey));
      for (int x = 0; x < w; ++x) EXPECT_FALSE(Is(img, x, h / 2, kKeyGrey)) << x;
      for (int y = 0; y < h; ++y) EXPECT_FALSE(Is(img, w / 2, y, kKeyGrey)) << y;
      // Every key pixel lies in a corner square of the radius' size.
      const double r = c.radius * scale;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (Is(img, x, y, kKeyGrey)) {
            const bool corner = (x < r || x >= w - r) && (y < r || y >= h - r);
            EXPECT_TRUE(corner) << x << "," << y;
          }
    }
}

// Every state image of one control has its key pixels at the same places, so
// a repaint in the other state never uncovers or hides a piece of background.
TEST(SkinImages, StateImagesShareTheirKeyMask) {
  const std::pair<int, int> pairs[] = {{162, 163}, {186, 187}, {150, 174}, {154, 155}, {157, 159}};
  for (int scale : kScales)
    for (auto [a, b] : pairs) {
      SCOPED_TRACE(testing::Message() << a << " at " << scale << "x");
      const QImage ia = Load(a, scale), ib = Load(b, scale);
      for (int y = 0; y < ia.height(); ++y)
        for (int x = 0; x < ia.width(); ++x)
          ASSERT_EQ(Is(ia, x, y, kKeyGrey), Is(ib, x, y, kKeyGrey)) << x << "," << y;
    }
}

TEST(SkinImages, KnobColoursFollowTheTable) {
  for (int scale : kScales) {
    SCOPED_TRACE(scale);
    // The off knobs carry the table's greys at their body; the on knobs are red.
    EXPECT_GT(Count(Load(155, scale), qRgb(80, 72, 71)), 0);
    EXPECT_GT(Count(Load(159, scale), qRgb(95, 78, 78)), 0);
    for (int id : {154, 157}) {
      const QImage img = Load(id, scale);
      const QColor c = img.pixelColor(img.width() / 2, img.height() / 2);
      EXPECT_GT(c.red(), 150) << id;
      EXPECT_LT(c.green(), 80) << id;
    }
    EXPECT_GT(Count(Load(162, scale), qRgb(35, 35, 35)), 100 * scale * scale);
    EXPECT_GT(Count(Load(163, scale), qRgb(81, 81, 81)), 100 * scale * scale);
  }
}

// The lights toggle is opaque but for a few corner pixels.
TEST(SkinImages, PowerButtonKeysOnlyAFewCornerPixels) {
  for (int scale : kScales)
    for (int id : {186, 187}) {
      SCOPED_TRACE(testing::Message() << id << " at " << scale << "x");
      const QImage img = Load(id, scale);
      const int n = Count(img, kKeyGrey);
      EXPECT_GT(n, 0);
      EXPECT_LE(n, 16 * scale * scale);
      ForEachPixel(img, scale, [&](int x, int y, double wx, double wy) {
        if (Is(img, x, y, kKeyGrey)) {
          EXPECT_TRUE((wx < 2.5 || wx > 31.5) && (wy < 2.5 || wy > 31.5)) << x << "," << y;
        }
      });
    }
}

// The wheel's patches are the window background at their places: wheel
// (161, 12) and (162, 241), the wheel itself at window (0, 38).
TEST(SkinImages, WheelPatchesAreTheBackgroundUnderThem) {
  for (int s : kScales) {
    SCOPED_TRACE(s);
    const QImage bg = Load(skin::kBackground, s);
    EXPECT_EQ(
        Load(193, s),
        bg.copy(161 * s, (38 + 12) * s, 43 * s, 36 * s).convertToFormat(Load(193, s).format()));
    EXPECT_EQ(
        Load(192, s),
        bg.copy(162 * s, (38 + 241) * s, 43 * s, 33 * s).convertToFormat(Load(192, s).format()));
  }
}

// The preview frame: its black pixels form the pad's rim, a closed band round
// the centre that lies wholly inside the ring the preview draws (radius 45 to
// 195 round (104, 60.5)); outside the pad the pixels are the window's
// background under the preview at (152, 574).
TEST(SkinImages, LedFrameBlackFormsTheRim) {
  for (int s : kScales) {
    SCOPED_TRACE(s);
    const QImage frame = Load(skin::kLedFrame, s);
    const QImage bg = Load(skin::kBackground, s);
    const int black = Count(frame, kBlack);
    EXPECT_GT(black, 1000 * s * s);
    EXPECT_LT(black, 208 * 121 * s * s / 4);
    double minX = 208, maxX = -1, minY = 121, maxY = -1;
    ForEachPixel(frame, s, [&](int x, int y, double wx, double wy) {
      if (Is(frame, x, y, kBlack)) {
        EXPECT_GE(std::hypot(wx + 0.5 - 104, wy + 0.5 - 60.5), 47.0) << x << "," << y;
        minX = std::min(minX, wx), maxX = std::max(maxX, wx);
        minY = std::min(minY, wy), maxY = std::max(maxY, wy);
      }
    });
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
    EXPECT_EQ(crossings([&](int x) { return Is(frame, x, 60 * s, kBlack); }, 208 * s), 2);
    EXPECT_EQ(crossings([&](int y) { return Is(frame, 104 * s, y, kBlack); }, 121 * s), 2);
    // Outside the rim's bounding box and the stage's frame round it, the
    // frame is the background, unchanged.
    int mismatches = 0, outside = 0;
    ForEachPixel(frame, s, [&](int x, int y, double wx, double wy) {
      if (wx < minX - 8 || wx > maxX + 8 || wy < minY - 8 || wy > maxY + 8) {
        ++outside;
        mismatches += frame.pixel(x, y) != bg.pixel(152 * s + x, 574 * s + y);
      }
    });
    EXPECT_GT(outside, 0);
    EXPECT_EQ(mismatches, 0);
  }
}

// Relative luminance of an sRGB colour (WCAG 2).
double Luminance(QRgb c) {
  auto lin = [](int v) {
    const double x = v / 255.0;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}

// Every text a user must read on the window's picture stands out from its
// background by at least 4.5:1: the brightest pixel of its box (the full
// colour of the glyphs' stems) against the box's corner, which no glyph
// reaches.
TEST(SkinImages, LabelsReadAgainstTheirBackground) {
  struct Label {
    const char* text;
    QRect box;  // window pixels, a pixel of margin round the glyphs
  };
  const Label labels[] = {
      {"brightness", {60, 330, 63, 15}},
      {"Interval", {60, 382, 49, 15}},
      {"Left LED", {44, 437, 61, 16}},
      {"Right LED", {196, 437, 65, 16}},
      {"Bright", {20, 511, 53, 16}},
      {"Flash", {86, 511, 53, 16}},
      {"Breathe", {152, 511, 53, 16}},
      {"Auto 1", {219, 511, 53, 16}},
      {"Auto 2", {285, 511, 53, 16}},
      {"MUSIC RHYTHM", {21, 535, 98, 13}},
      {"Capture sound", {80, 555, 87, 17}},
      {"Lights on / off", {42, 669, 83, 18}},
      {"SAT", {11, 44, 30, 13}},
      {"HUE", {318, 44, 32, 13}},
  };
  for (int s : kScales) {
    const QImage bg = Load(skin::kBackground, s);
    for (const Label& l : labels) {
      SCOPED_TRACE(testing::Message() << l.text << " at " << s << "x");
      const QRect box(l.box.topLeft() * s, l.box.size() * s);
      const double back = Luminance(bg.pixel(box.topLeft()));
      double text = back;
      for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
          text = std::max(text, Luminance(bg.pixel(x, y)));
      EXPECT_GE((text + 0.05) / (back + 0.05), 4.5);
    }
  }
}

// The application icon for the desktop's hicolor theme: one square picture
// with alpha per theme size, transparent nowhere in its middle.
TEST(SkinImages, ThemeIconsAtEveryHicolorSize) {
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const QImage icon(
        QStringLiteral(LUMORA_SOURCE_DIR "/resources/icons/hicolor/%1x%1/apps/lumora.png")
            .arg(size));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(size, size));
    EXPECT_TRUE(icon.hasAlphaChannel());
    EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255);
  }
}

}  // namespace
