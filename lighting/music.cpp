/*
 * Peak level becomes a brightness, then a colour for one zone. MusicLevel carries the last peak
 * through its reference, so it is meant to be called once per frame.
 */
#include "lighting/music.h"

#include <cmath>

float MusicLevel(float peak, float& previousPeak) {
  float delta = peak - previousPeak;
  previousPeak = peak;
  // For example, a rise from 0 to 0.5 doubles the delta to 1.0, so the level is (0.5 + 1.0) x 255
  // = 382.5.
  if (std::fabs(delta) > 0.01f) delta = 2.0f * delta;
  float level = (peak + delta) * 255.0f;
  if (level < 0.0f) level = 0.0f;
  return level;
}

float MusicFrameValue(float level, float wheelValue) {
  // 0.392156 is just under 100 / 255: a full-scale level gives a value just under 100.
  const float scaled = static_cast<float>(static_cast<double>(level) * 0.392156);
  // A level of 255 at wheel value 100 gives 99.99978.
  return scaled * (wheelValue / 100.0f);
}

Rgb MusicFrameColor(float level, float wheelValue, Rgb zoneColor) {
  const float value = MusicFrameValue(level, wheelValue);
  float h, s, v;
  RgbToHsv(static_cast<float>(zoneColor.r), static_cast<float>(zoneColor.g),
           static_cast<float>(zoneColor.b), h, s, v);
  return HsvToRgbTruncated(h, s, value);
}
