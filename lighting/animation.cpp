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

// The Auto colour cycle from blue, as stages 1..6: the channel (0 red,
// 1 green, 2 blue) that moves and whether it rises; each stage moves its
// channel by one step a tick until the channel reaches its end, then the next
// stage (after 6, stage 1 again) takes the next tick.
struct CycleStage {
  int channel;
  bool rise;
};
constexpr int kCycleStages = 6;
constexpr CycleStage kCycle[kCycleStages] = {
    {1, true},   // towards cyan
    {2, false},  // towards green
    {0, true},   // towards yellow
    {1, false},  // towards red
    {2, true},   // towards magenta
    {0, false},  // back to blue
};

// One step of a cycle: stage 0 sets `start` and goes to stage 1; stage s in
// 1..6 does what kCycle's entry (s - 1 + shift) mod 6 says; any other stage
// changes nothing.
void StepCycle(int& stage, AutoRgb& rgb, const AutoRgb& start, int shift) {
  if (stage == 0) {
    rgb = start;
    stage = 1;
    return;
  }
  if (stage < 1 || stage > kCycleStages) return;
  const CycleStage& step = kCycle[(stage - 1 + shift) % kCycleStages];
  const int next = stage % kCycleStages + 1;
  if (step.rise)
    Raise(rgb[static_cast<std::size_t>(step.channel)], stage, next);
  else
    Lower(rgb[static_cast<std::size_t>(step.channel)], stage, next);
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
  StepCycle(stage, rgb, AutoRgb{0.0f, 0.0f, kAutoFull}, 0);  // starts at blue
  shown = AutoShown(rgb);  // recomputed also when only the stage moved
  return true;
}

bool StepAutoLagging(int& ticks, int& stage, AutoRgb& rgb, int interval, Rgb& shown) {
  if (!Tick(ticks, SlowThreshold(interval))) return false;
  // Starts at magenta, and each stage does what the other cycle's stage
  // before it does: one stage behind.
  StepCycle(stage, rgb, AutoRgb{kAutoFull, 0.0f, kAutoFull}, kCycleStages - 1);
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
