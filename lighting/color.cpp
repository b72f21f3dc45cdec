#include "lighting/color.h"

#include <cmath>

void HsvToRgb(float hue, float saturation, float value, float& red, float& green, float& blue) {
  // Whole turns off, toward zero: 360 -> 0, 370 -> 10, -370 -> -10.
  const float h = hue - std::trunc(hue / 360.0f) * 360.0f;

  if (saturation < 0.0f) saturation = 0.0f;
  if (saturation > 100.0f) saturation = 100.0f;
  if (value < 0.0f) value = 0.0f;
  if (value > 100.0f) value = 100.0f;
  const float v = value * 255.0f / 100.0f;  // multiply first, then divide

  if (saturation == 0.0f) {
    red = green = blue = v;
    return;
  }

  const float x = h / 60.0f;
  const float sector = std::trunc(x);  // 0..5 for hues 0..360
  const float f = x - sector;
  const float sf = saturation / 100.0f;

  const float p = (1.0f - sf) * v;
  const float q = (1.0f - f * sf) * v;           // used by odd sectors
  const float t = (1.0f - (1.0f - f) * sf) * v;  // used by even sectors

  // The sector is compared as a float so that a hue outside 0..360 (negative,
  // infinite or NaN) never reaches an undefined float-to-int conversion; such a
  // hue lands in the last row, as meaningless as the reduction makes it.
  if (sector == 0.0f) {
    red = v;
    green = t;
    blue = p;
  } else if (sector == 1.0f) {
    red = q;
    green = v;
    blue = p;
  } else if (sector == 2.0f) {
    red = p;
    green = v;
    blue = t;
  } else if (sector == 3.0f) {
    red = p;
    green = q;
    blue = v;
  } else if (sector == 4.0f) {
    red = t;
    green = p;
    blue = v;
  } else {
    red = v;
    green = p;
    blue = q;
  }
}

void RgbToHsv(float red, float green, float blue, float& hue, float& saturation, float& value) {
  hue = 0.0f;

  auto clamp255 = [](float c) { return c < 0.0f ? 0.0f : (c > 255.0f ? 255.0f : c); };
  const float r = clamp255(red);
  const float g = clamp255(green);
  const float b = clamp255(blue);

  enum class Dominant { Red, Green, Blue };
  Dominant dominant;
  float max;
  float min;
  // Ties: blue beats red and green, green beats red (strict comparisons).
  if (r > g) {
    if (r > b) {
      dominant = Dominant::Red;
      max = r;
      min = g < b ? g : b;
    } else {
      dominant = Dominant::Blue;
      max = b;
      min = g;
    }
  } else {
    if (g > b) {
      dominant = Dominant::Green;
      max = g;
      min = r < b ? r : b;
    } else {
      dominant = Dominant::Blue;
      max = b;
      min = r;
    }
  }

  value = max * 100.0f / 255.0f;
  if (max == min) {  // grey
    saturation = 0.0f;
    return;
  }

  const float d = max - min;
  saturation = d * 100.0f / max;
  switch (dominant) {
    case Dominant::Red:
      hue = (g - b) * 60.0f / d;
      break;
    case Dominant::Green:
      hue = (b - r) * 60.0f / d + 120.0f;
      break;
    case Dominant::Blue:
      hue = (r - g) * 60.0f / d + 240.0f;
      break;
  }
  if (hue > 360.0f) {
    hue -= 360.0f;
  } else if (hue < 0.0f) {
    hue += 360.0f;  // red-dominated with blue above green: 300..360
  }
}

int TruncChannel(float channel) {
  // 2^31 as a float; anything at or beyond it (or NaN) has no int value.
  constexpr float kIntLimit = 2147483648.0f;
  if (!(channel > -kIntLimit && channel < kIntLimit)) return 0;
  return static_cast<int>(channel);
}

Rgb HsvToRgbTruncated(float hue, float saturation, float value) {
  float r, g, b;
  HsvToRgb(hue, saturation, value, r, g, b);
  return Rgb{TruncChannel(r), TruncChannel(g), TruncChannel(b)};
}

namespace {
int Clamp255(int c) { return c < 0 ? 0 : (c > 255 ? 255 : c); }

// Which output channel (0 red, 1 green, 2 blue) HsvToRgb fills with v, with p
// and with the middle term for a hue's sector, and whether that middle term
// is t (grows with the hue inside the sector) or q (shrinks with it).
struct SectorRoles {
  int v, p, mid;
  bool midGrows;
};
SectorRoles RolesForHue(float hue) {
  const float h = hue - std::trunc(hue / 360.0f) * 360.0f;
  switch (static_cast<int>(std::trunc(h / 60.0f))) {
    case 0:
      return {0, 2, 1, true};
    case 1:
      return {1, 2, 0, false};
    case 2:
      return {1, 0, 2, true};
    case 3:
      return {2, 0, 1, false};
    case 4:
      return {2, 1, 0, true};
    default:
      return {0, 1, 2, false};
  }
}
}  // namespace

Hsv HsvForExactRgb(Rgb color) {
  const Rgb want{Clamp255(color.r), Clamp255(color.g), Clamp255(color.b)};
  Hsv hsv;
  RgbToHsv(static_cast<float>(want.r), static_cast<float>(want.g), static_cast<float>(want.b),
           hsv.hue, hsv.saturation, hsv.value);
  const int target[3] = {want.r, want.g, want.b};
  // v depends on the value only, p on the value and the saturation, the
  // middle term on all three: mend them in that order, one float step at a
  // time. The bound is far above what any colour needs (at most a few dozen
  // steps; the colour test checks all 16.7 million).
  for (int step = 0; step < 4096; ++step) {
    const Rgb got = HsvToRgbTruncated(hsv.hue, hsv.saturation, hsv.value);
    const int have[3] = {got.r, got.g, got.b};
    if (got == want) break;
    const SectorRoles roles = RolesForHue(hsv.hue);
    if (have[roles.v] != target[roles.v]) {
      hsv.value = std::nextafter(hsv.value, have[roles.v] < target[roles.v] ? 100.0f : 0.0f);
    } else if (have[roles.p] != target[roles.p]) {
      // p = (1 - s) v: less saturation, larger p.
      hsv.saturation =
          std::nextafter(hsv.saturation, have[roles.p] < target[roles.p] ? 0.0f : 100.0f);
    } else {
      const bool raise = (have[roles.mid] < target[roles.mid]) == roles.midGrows;
      hsv.hue = std::nextafter(hsv.hue, raise ? 360.0f : 0.0f);
    }
  }
  return hsv;
}
