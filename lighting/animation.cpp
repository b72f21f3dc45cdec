#include "lighting/animation.h"

#include "lighting/reports.h"

namespace {

// Counts one tick; true (and the count back to 0) when the threshold is
// reached. A count already past a lowered threshold steps at once.
bool Tick(int& ticks, int threshold) {
  ++ticks;
  if (ticks < threshold) return false;
  ticks = 0;
  return true;
}

constexpr float kAutoChange = 0.5f;  // one step of a channel (5 in 0..255 units)
constexpr float kAutoFull = 25.5f;   // 255 / 10

Rgb AutoShown(const AutoRgb& rgb) {
  return Rgb{TruncChannel(10.0f * rgb[0]), TruncChannel(10.0f * rgb[1]),
             TruncChannel(10.0f * rgb[2])};
}

// One stage of the cycle: raise (or lower) `channel`, or move to `next` once
// it has reached its end.
void Raise(float& channel, int& stage, int next) {
  if (channel < kAutoFull)
    channel += kAutoChange;
  else
    stage = next;
}
void Lower(float& channel, int& stage, int next) {
  if (channel > 0.0f)
    channel -= kAutoChange;
  else
    stage = next;
}

}  // namespace

int FlashThreshold(int interval) {
  const int t = interval / 3;
  return t > 2 ? t : 2;
}

int SlowThreshold(int interval) {
  const int t = interval / 25;
  return t == 0 ? 1 : t;
}

bool StepFlash(int& ticks, uint8_t& dark, int interval, Rgb zoneColor, Rgb& shown) {
  if (!Tick(ticks, FlashThreshold(interval))) return false;
  if (dark == 1) {
    dark = 0;
    shown = zoneColor;  // read at every step: a new colour shows from the next bright half
  } else {
    dark = 1;
    shown = Rgb{0, 0, 0};
  }
  return true;
}

bool StepBreathe(int& ticks, uint8_t& falling, int& level, int interval, Rgb zoneColor,
                 Rgb& shown) {
  if (!Tick(ticks, SlowThreshold(interval))) return false;
  if (falling == 0) {
    ++level;
    if (level >= 20) falling = 1;
  } else {
    if (level > 0)
      --level;
    else
      falling = 0;
  }
  float h, s, v;
  RgbToHsv(static_cast<float>(zoneColor.r), static_cast<float>(zoneColor.g),
           static_cast<float>(zoneColor.b), h, s, v);
  shown = HsvToRgbTruncated(h, s, static_cast<float>(level) * v / 20.0f);
  return true;
}

bool StepAuto(int& ticks, int& stage, AutoRgb& rgb, int interval, Rgb& shown) {
  if (!Tick(ticks, SlowThreshold(interval))) return false;
  float& r = rgb[0];
  float& g = rgb[1];
  float& b = rgb[2];
  switch (stage) {
    case 0:  // blue
      r = 0.0f;
      g = 0.0f;
      b = kAutoFull;
      stage = 1;
      break;
    case 1:  // towards cyan
      Raise(g, stage, 2);
      break;
    case 2:  // towards green
      Lower(b, stage, 3);
      break;
    case 3:  // towards yellow
      Raise(r, stage, 4);
      break;
    case 4:  // towards red
      Lower(g, stage, 5);
      break;
    case 5:  // towards magenta
      Raise(b, stage, 6);
      break;
    case 6:  // back to blue
      Lower(r, stage, 1);
      break;
    default:
      break;
  }
  shown = AutoShown(rgb);  // recomputed also when only the stage moved
  return true;
}

bool StepAutoLagging(int& ticks, int& stage, AutoRgb& rgb, int interval, Rgb& shown) {
  if (!Tick(ticks, SlowThreshold(interval))) return false;
  float& r = rgb[0];
  float& g = rgb[1];
  float& b = rgb[2];
  switch (stage) {
    case 0:  // magenta
      r = kAutoFull;
      g = 0.0f;
      b = kAutoFull;
      stage = 1;
      break;
    case 1:  // towards blue
      Lower(r, stage, 2);
      break;
    case 2:  // towards cyan
      Raise(g, stage, 3);
      break;
    case 3:  // towards green
      Lower(b, stage, 4);
      break;
    case 4:  // towards yellow
      Raise(r, stage, 5);
      break;
    case 5:  // towards red
      Lower(g, stage, 6);
      break;
    case 6:  // towards magenta
      Raise(b, stage, 1);
      break;
    default:
      break;
  }
  shown = AutoShown(rgb);
  return true;
}

bool ZoneAnimates(int mode) { return mode >= kModeFlash && mode <= kModeAuto2; }

bool StepZone(int mode, int interval, Rgb zoneColor, bool leftZone, ZoneAnimationRefs vars,
              Rgb& shown) {
  switch (mode) {
    case kModeFlash:
      return StepFlash(vars.flashTicks, vars.flashDark, interval, zoneColor, shown);
    case kModeBreathe:
      return StepBreathe(vars.breatheTicks, vars.breatheFalling, vars.breatheLevel, interval,
                         zoneColor, shown);
    case kModeAuto1:
      return StepAuto(vars.auto1Ticks, vars.auto1Step, vars.auto1Rgb, interval, shown);
    case kModeAuto2:
      return leftZone
                 ? StepAutoLagging(vars.auto2Ticks, vars.auto2Step, vars.auto2Rgb, interval, shown)
                 : StepAuto(vars.auto2Ticks, vars.auto2Step, vars.auto2Rgb, interval, shown);
    default:
      return false;
  }
}
