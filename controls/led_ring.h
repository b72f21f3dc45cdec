// The preview's ring, as numbers: its box and the colour of each of its 360
// arcs. Plain C++, no drawing.
#pragma once
#include <array>
#include <cstdint>

#include "lighting/color.h"

// Number of arcs in the ring; arc k (0..359) is the one drawn for n = 360 - k.
constexpr int LED_ARC_COUNT = 360;
constexpr float LED_PEN_WIDTH = 150.0f;      // pixels
constexpr float LED_ARC_SWEEP = 2.0f;        // degrees, clockwise
constexpr int LED_START_ANGLE_OFFSET = 160;  // arc for n starts at n - 160 degrees

// Start angle, in degrees clockwise from the positive x axis, of arc k:
// 200 for the first (k = 0), falling by one per arc to -159 for the last.
constexpr int LedArcStartAngle(int k) { return (LED_ARC_COUNT - k) - LED_START_ANGLE_OFFSET; }

// The square box of the ring's circle for a control of w x h pixels: side
// D = trunc(sqrt(w^2 + h^2)), the diagonal, centred on the control, corner
// (trunc(w * 0.5 - D * 0.5), trunc(h * 0.5 - D * 0.5)), all in double
// precision. 208 x 121 gives D = 240 at (-16, -59).
struct LedRingBox {
  int left = 0, top = 0, side = 0;
};
LedRingBox ComputeLedRingBox(int w, int h);

// The colours of the 360 arcs in drawing order (arc k is drawn with
// colours[k]): the first colour, then after every arc each channel moves
// toward the second colour by x = trunc(x + ((target - x) + n / 1.2) / n), in
// double precision with target - x an integer difference, for n from 360
// down to 1.
std::array<Rgb, LED_ARC_COUNT> LedRingColors(Rgb first, Rgb second);

// One step of the walk for one channel (see LedRingColors).
int LedChannelStep(int value, int target, int n);
