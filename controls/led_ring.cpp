/*
 * Turns the ring preview into numbers: the square box around the control, sized to its diagonal,
 * and the colour of each arc.
 */
#include "controls/led_ring.h"

#include <cmath>

LedRingBox ComputeLedRingBox(int w, int h) {
  const double wd = w, hd = h;
  const int d = static_cast<int>(std::sqrt(wd * wd + hd * hd));
  LedRingBox box;
  box.side = d;
  box.left = static_cast<int>(wd * 0.5 - d * 0.5);
  box.top = static_cast<int>(hd * 0.5 - d * 0.5);
  return box;
}

int LedChannelStep(int value, int target, int n) {
  const int difference = target - value;  // integer difference first
  // Example: value 0 moving toward 255 at n = 360 gives trunc(0 + (255 + 300) / 360) = 1.
  return static_cast<int>(value + (difference + n / 1.2) / n);
}

std::array<Rgb, LED_ARC_COUNT> LedRingColors(Rgb first, Rgb second) {
  std::array<Rgb, LED_ARC_COUNT> colors{};
  Rgb c = first;
  for (int k = 0; k < LED_ARC_COUNT; ++k) {
    // n falls from 360 to 1, and arc 0 keeps the first colour unchanged.
    const int n = LED_ARC_COUNT - k;
    colors[k] = c;
    c.r = LedChannelStep(c.r, second.r, n);
    c.g = LedChannelStep(c.g, second.g, n);
    c.b = LedChannelStep(c.b, second.b, n);
  }
  return colors;
}
