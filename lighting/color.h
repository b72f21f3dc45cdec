// The colour model: the user's colour is HSV on the colour wheel and 8-bit RGB
// everywhere else (pad, preview, settings file). These two conversions are the
// only ones in the program. All arithmetic is 32-bit float in a fixed order, so
// the truncated results match the pad's expectations bit for bit.
#pragma once

#include <cstdint>

// A stored colour: three integer channels, each 0..255.
struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// hue in degrees 0..360 (both ends red), saturation and value 0..100.
// Writes red, green, blue as floats 0..255 (not rounded). Saturation and value
// are clamped to 0..100; the hue is reduced by whole turns toward zero, so a
// negative hue stays negative and gives meaningless (but finite) channels.
void HsvToRgb(float hue, float saturation, float value, float& red, float& green, float& blue);

// red, green, blue as floats, clamped to 0..255. Writes hue 0..360,
// saturation 0..100, value 0..100. On a tie for the largest channel blue wins
// over red and green, and green wins over red; greys get hue 0, saturation 0.
void RgbToHsv(float red, float green, float blue, float& hue, float& saturation, float& value);

// Float channel to integer by truncation toward zero. Channels outside the
// int range and NaN (which only a nonsensical input can produce) give 0 rather
// than undefined behaviour.
int TruncChannel(float channel);

// HsvToRgb with every channel truncated toward zero: the form every caller
// stores.
Rgb HsvToRgbTruncated(float hue, float saturation, float value);

// Wheel coordinates: hue 0..360, saturation and value 0..100.
struct Hsv {
  float hue = 0.0f;
  float saturation = 0.0f;
  float value = 0.0f;
};

// The wheel's coordinates for a colour given from outside that must come back
// unchanged: RgbToHsv's result, each coordinate then moved by the fewest
// float steps (ulps) that make HsvToRgbTruncated give exactly `color` again.
// RgbToHsv alone does not always do that: for about half of all colours its
// rounding lets one channel truncate to one less (0, 1, 3 reads back 0, 0, 3).
// Channels are clamped to 0..255 first.
Hsv HsvForExactRgb(Rgb color);
