// Everything the user sets, as one value: the wheel (its colour and where
// its two markers stand), the brightness and Interval sliders, the zone
// switches, the mode, Capture sound, and each zone's own colour, mode and
// Interval. The window gives its current lighting as this value and applies
// one through its handlers' own road; the settings record is written from it
// and read into it; the night watch keeps one while it holds the lights off.
// Plain C++: no Qt.
#pragma once
#include <array>

#include "lighting/color.h"
#include "lighting/reports.h"

// One zone's own state: what the pad shows there.
struct ZoneLighting {
  Rgb color;         // 0..255 each
  int mode = 0;      // 0 off, 1 Bright .. 5 Auto 2
  int interval = 0;  // 0..255
  friend bool operator==(const ZoneLighting&, const ZoneLighting&) = default;
};

// Where the colour wheel stands: its colour as hue, saturation and value,
// and its two marker lines (x1, y1, x2, y2 in the wheel's pixels). The
// markers are kept as they are rather than computed from the colour: a
// drag leaves them where the pointer was, which no colour gives back.
struct WheelSetting {
  float hue = 0.0f;         // degrees, 0..360
  float saturation = 0.0f;  // 0..100
  float value = 0.0f;       // 0..100
  std::array<int, 4> hueMarker{};
  std::array<int, 4> satMarker{};
  friend bool operator==(const WheelSetting&, const WheelSetting&) = default;
};

struct Lighting {
  WheelSetting wheel;
  int brightness = 0;  // the brightness slider, 0..100
  int interval = 0;    // the Interval slider, 0..255
  int zoneMask = 0;    // the zone switches: 2 x Left LED + Right LED (1 right, 2 left, 3 both)
  // The running mode, 0 (lights off) .. 5; in music mode the mode that was
  // running when it began, which comes back at its end.
  int mode = 0;
  // The mode the lights toggle brings back when they are off.
  int savedMode = 0;
  bool captureSound = false;  // music mode: the pad follows the sound
  ZoneLighting left, right;

  // The pad is lit by a mode of the window (not by music).
  bool LightsOn() const { return !captureSound && mode >= kModeBright && mode <= kModeAuto2; }

  friend bool operator==(const Lighting&, const Lighting&) = default;
};
