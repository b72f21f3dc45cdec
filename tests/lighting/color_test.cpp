#include "lighting/color.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct HsvCase {
  float h, s, v;
  float r, g, b;  // expected float channels, exact
};

TEST(HsvToRgb, Table) {
  const HsvCase cases[] = {
      {360, 100, 100, 255, 0, 0},  // 360 reduces to 0
      {0, 100, 100, 255, 0, 0},
      {720, 100, 100, 255, 0, 0},
      {120, 100, 50, 0, 127.5f, 0},
      {240, 50, 100, 127.5f, 127.5f, 255},
      {17, 0, 50, 127.5f, 127.5f, 127.5f},  // no saturation: grey of the value
      {0, 150, 100, 255, 0, 0},             // saturation clamped to 100
      {200, 100, -5, 0, 0, 0},              // value clamped to 0
      {200, 100, 180, 0, 170, 255},         // value clamped to 100
      {60, 100, 100, 255, 255, 0},
      {180, 100, 100, 0, 255, 255},
      {300, 100, 100, 255, 0, 255},
  };
  for (const auto& c : cases) {
    float r, g, b;
    HsvToRgb(c.h, c.s, c.v, r, g, b);
    SCOPED_TRACE(testing::Message() << "hsv " << c.h << "," << c.s << "," << c.v);
    EXPECT_FLOAT_EQ(r, c.r);
    EXPECT_FLOAT_EQ(g, c.g);
    EXPECT_FLOAT_EQ(b, c.b);
  }
  // Truncation, not rounding, in the stored form.
  EXPECT_EQ(HsvToRgbTruncated(120, 100, 50), (Rgb{0, 127, 0}));
  EXPECT_EQ(HsvToRgbTruncated(370, 100, 100), HsvToRgbTruncated(10, 100, 100));
}

TEST(HsvToRgb, OutOfRangeHueStaysDefined) {
  // Callers never pass these; the channels are meaningless but finite.
  for (float h : {-30.0f, -370.0f}) {
    float r, g, b;
    HsvToRgb(h, 100, 100, r, g, b);
    EXPECT_TRUE(std::isfinite(r) && std::isfinite(g) && std::isfinite(b));
  }
  EXPECT_EQ(TruncChannel(std::nanf("")), 0);
  EXPECT_EQ(TruncChannel(1e20f), 0);
  EXPECT_EQ(TruncChannel(127.99f), 127);
  EXPECT_EQ(TruncChannel(-0.5f), 0);
}

struct RgbCase {
  float r, g, b;
  float h, s, v;  // expected, to 1e-4
};

TEST(RgbToHsv, Table) {
  const RgbCase cases[] = {
      {255, 0, 0, 0, 100, 100},          {255, 0, 255, 300, 100, 100},
      {10, 0, 5, 330, 100, 3.9216f},      // red with blue above green wraps below 0
      {100, 100, 100, 0, 0, 39.2157f},    // grey
      {200, 200, 0, 60, 100, 78.4314f},   // tie red/green: green dominates
      {200, 0, 200, 300, 100, 78.4314f},  // tie red/blue: blue dominates
      {0, 200, 200, 180, 100, 78.4314f},  // tie green/blue: blue dominates
      {300, 0, 0, 0, 100, 100},           // inputs clamped to 255
      {-20, 255, -1, 120, 100, 100},      // and to 0
      {0, 255, 0, 120, 100, 100},
  };
  for (const auto& c : cases) {
    float h, s, v;
    RgbToHsv(c.r, c.g, c.b, h, s, v);
    SCOPED_TRACE(testing::Message() << "rgb " << c.r << "," << c.g << "," << c.b);
    EXPECT_NEAR(h, c.h, 1e-4);
    EXPECT_NEAR(s, c.s, 1e-4);
    EXPECT_NEAR(v, c.v, 1e-4);
  }
}

TEST(ColorModel, RoundTripInSinglePrecision) {
  struct {
    Rgb in, out;
  } cases[] = {
      {{255, 128, 128}, {255, 127, 127}},  // float loss shows after truncation
      {{128, 64, 0}, {128, 64, 0}},
      {{200, 100, 50}, {200, 100, 50}},
  };
  for (const auto& c : cases) {
    float h, s, v;
    RgbToHsv(float(c.in.r), float(c.in.g), float(c.in.b), h, s, v);
    EXPECT_EQ(HsvToRgbTruncated(h, s, v), c.out) << c.in.r << "," << c.in.g << "," << c.in.b;
  }
}

// A colour given from outside must come back unchanged through the wheel
// (RgbToHsv alone loses a step for about half of them, as 255,128,128
// above). Every colour, since a nudge that misses one is a wrong report.
TEST(ColorModel, HsvForExactRgbGivesEveryColourBackExactly) {
  long mismatches = 0;
  for (int r = 0; r < 256; ++r) {
    for (int g = 0; g < 256; ++g) {
      for (int b = 0; b < 256; ++b) {
        const Hsv hsv = HsvForExactRgb({r, g, b});
        if (HsvToRgbTruncated(hsv.hue, hsv.saturation, hsv.value) == Rgb{r, g, b}) continue;
        if (++mismatches <= 5) ADD_FAILURE() << r << "," << g << "," << b;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  // The coordinates stay on the wheel, and near RgbToHsv's.
  const Hsv hsv = HsvForExactRgb({0, 1, 3});
  EXPECT_NEAR(hsv.hue, 220.0f, 1e-3);
  EXPECT_NEAR(hsv.value, 3 * 100.0f / 255.0f, 1e-3);
  const Hsv clamped = HsvForExactRgb({300, -5, 128});
  EXPECT_EQ(HsvToRgbTruncated(clamped.hue, clamped.saturation, clamped.value), (Rgb{255, 0, 128}));
}

}  // namespace
