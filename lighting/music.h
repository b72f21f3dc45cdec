// Music-rhythm maths: the default output's peak level (read every 30 ms)
// becomes a brightness level, and each zone gets its own hue and saturation at
// that brightness.
#pragma once

#include "lighting/color.h"

// peak: the current peak, 0.0..1.0. previousPeak: the peak of the previous
// frame (one value for the whole program, 0.0 at start), replaced by `peak`.
// Changes larger than 0.01 are doubled, so a rise overshoots and a fall
// undershoots for one frame. Returns (peak + delta) x 255, floored at 0 and
// not capped (up to 765 for a jump from 0 to 1).
float MusicLevel(float peak, float& previousPeak);

// The frame's value (0..100 before HsvToRgb clamps it): level x 0.392156
// (double precision, then single) x wheelValue / 100.
float MusicFrameValue(float level, float wheelValue);

// level: from MusicLevel (255 is a full-scale peak). wheelValue: the wheel's
// brightness 0..100. The zone colour gives only hue and saturation; the value
// is level x 0.392156 (double precision, then single) x wheelValue / 100,
// clamped to 100 by HsvToRgb. Channels truncated.
Rgb MusicFrameColor(float level, float wheelValue, Rgb zoneColor);
