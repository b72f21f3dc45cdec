/*
 * Turns an RGB colour into English words for people who cannot see it. The channels are cut to
 * 0..255, then value and saturation (each 0..100) come from the largest and smallest channel. Too
 * little value gives Black, too little saturation gives one of the greys by value, and otherwise
 * the hue picks a band name with "Dark" or "Pale" in front. SpokenColor adds the hex code to that
 * name.
 */
#include "lighting/color_name.h"

#include <algorithm>
#include <cstdio>

namespace {
int Channel(int v) { return std::clamp(v, 0, 255); }
}  // namespace

std::string ColorName(Rgb color) {
  const int r = Channel(color.r), g = Channel(color.g), b = Channel(color.b);
  const int high = std::max({r, g, b}), low = std::min({r, g, b});
  const double value = high / 255.0 * 100.0;                                // 0..100
  // The high == 0 case is already caught as Black, but the guard keeps the division defined.
  const double saturation = high == 0 ? 0.0 : (high - low) * 100.0 / high;  // 0..100
  if (value < 12.0) return "Black";
  if (saturation < 12.0) {
    if (value > 90.0) return "White";
    if (value > 65.0) return "Light grey";
    if (value > 35.0) return "Grey";
    return "Dark grey";
  }
  // Hue in degrees, 0..360, as the colour wheel counts it.
  const double span = high - low;
  double hue;
  // On a tie for the largest channel red is tested first, then green. For example, (255, 255, 0)
  // takes the red branch: 60 x (255 - 0) / 255 = 60, which is yellow.
  if (high == r) {
    hue = 60.0 * ((g - b) / span);
  } else if (high == g) {
    hue = 60.0 * ((b - r) / span) + 120.0;
  } else {
    hue = 60.0 * ((r - g) / span) + 240.0;
  }
  // Only the red branch can go negative. For example, (255, 0, 10) gives -2.35, which becomes
  // 357.65 and falls in the last "red" band.
  if (hue < 0.0) hue += 360.0;
  struct Band {
    double below;  // upper bound of the band, degrees
    const char* name;
  };
  // Bands are tried in order, and each takes the hues below its bound. The 361 bound holds hue
  // 360. For example, (128, 128, 255) gives hue 240 and "blue", and its saturation of 127 x 100 /
  // 255 = 49.8 then adds "Pale".
  static constexpr Band kBands[] = {
      {15, "red"},     {45, "orange"},   {70, "yellow"}, {95, "yellow green"},
      {155, "green"},  {195, "cyan"},    {220, "azure"}, {255, "blue"},
      {285, "purple"}, {325, "magenta"}, {345, "pink"},  {361, "red"},
  };
  const char* name = "red";
  for (const Band& band : kBands) {
    if (hue < band.below) {
      name = band.name;
      break;
    }
  }
  std::string words;
  if (value < 50.0) {
    words = "Dark ";
  } else if (saturation < 55.0) {
    words = "Pale ";
  }
  words += name;
  // Only an ASCII lowercase first letter is raised. "Dark " and "Pale " already start with a
  // capital.
  words[0] = static_cast<char>(words[0] - (words[0] >= 'a' && words[0] <= 'z' ? 'a' - 'A' : 0));
  return words;
}

std::string SpokenColor(Rgb color) {
  // Eight bytes hold "#", six hex digits and the terminator. The clamped channels always print as
  // two digits.
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02X%02X%02X", Channel(color.r), Channel(color.g),
                Channel(color.b));
  return ColorName(color) + ", " + hex;
}
