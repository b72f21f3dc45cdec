// The preview's animation: each zone is stepped once per preview-timer tick
// (about 10 ms) by its own mode and Interval. The step functions work on the
// zone's variables, which the main window keeps as its members and passes by
// reference (m_leftFlashTicks, m_leftBreatheLevel, m_leftAuto1Rgb, ...).
// Each returns true when the zone must be redrawn with `shown`.
#pragma once

#include <array>
#include <cstdint>

#include "lighting/color.h"

// The Auto colour divided by 10: red, green, blue, each 0.0..25.5 in steps of
// 0.5. Starts at 25.5 each; stage 0 overwrites it before it is shown.
using AutoRgb = std::array<float, 3>;
constexpr float kAutoRgbStart = 25.5f;

// Ticks per step (Interval 0..255; a larger Interval is slower).
int FlashThreshold(int interval);  // max(2, trunc(Interval / 3))
int SlowThreshold(int interval);   // trunc(Interval / 25), or 1 when that is 0 (Breathe, Auto)

// Flash: alternates the zone's colour and black each threshold. `dark` is 1
// while black is shown.
bool StepFlash(int& ticks, uint8_t& dark, int interval, Rgb zoneColor, Rgb& shown);

// Breathe: the level 0..20 rises to 20 then falls to 0 (0 shown twice per
// breath); the zone shows its colour at level / 20 of its brightness.
bool StepBreathe(int& ticks, uint8_t& falling, int& level, int interval, Rgb zoneColor, Rgb& shown);

// Auto 1 (both zones) and the right zone of Auto 2: the colour cycle from blue.
bool StepAuto(int& ticks, int& stage, AutoRgb& rgb, int interval, Rgb& shown);
// The left zone of Auto 2: the same cycle starting at magenta, one stage behind.
bool StepAutoLagging(int& ticks, int& stage, AutoRgb& rgb, int interval, Rgb& shown);

// One zone's animation variables, as references to the main window's members.
// Several neighbours have the same type: build it with designated
// initialisers (.flashTicks = ..., in this order), never by position.
struct ZoneAnimationRefs {
  int& flashTicks;
  uint8_t& flashDark;
  int& breatheTicks;
  uint8_t& breatheFalling;
  int& breatheLevel;
  int& auto1Ticks;
  int& auto1Step;
  AutoRgb& auto1Rgb;
  int& auto2Ticks;
  int& auto2Step;
  AutoRgb& auto2Rgb;
};

// Whether a zone in `mode` animates: Flash, Breathe, Auto 1 and Auto 2 step
// at the preview's ticks. For every other mode StepZone changes nothing, so
// a tick in which no zone animates may be left out without any effect.
bool ZoneAnimates(int mode);

// Steps one zone by its mode: 2 Flash, 3 Breathe, 4 Auto 1, 5 Auto 2 (the
// lagging column when `leftZone`). Modes 0, 1 and any other value never
// redraw and touch nothing.
bool StepZone(int mode, int interval, Rgb zoneColor, bool leftZone, ZoneAnimationRefs vars,
              Rgb& shown);
