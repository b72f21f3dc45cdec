// The pad as one SDK controller, and what the SDK's requests mean for the
// pad's lighting. The pad is a mouse mat with two single-LED zones, Left
// (zone 0, LED 0) and Right (zone 1, LED 1). Its modes, by index:
//   0 Direct          Bright with each zone's colour set by the client, never
//                     saved (the effect engines stream it)
//   1 Off             lights off
//   2 Static          Bright: each zone's steady colour
//   3 Breathing       Breathe: each zone's colour fades in and out
//   4 Flashing        Flash: each zone's colour blinks
//   5 Spectrum Cycle  Auto 1: both zones cycle through the spectrum in step
//   6 Rainbow Wave    Auto 2: the same cycle, the left zone a sixth of the
//                     spectrum behind the right
// Speed is the Interval (0..255), whose larger values are slower: speed_min
// (the slowest) is 255, speed_max (the fastest) 0. Brightness is part of
// the zones' colours (the wheel's value), so no mode has a brightness of its
// own. Identity strings never change with the pad's plug, the port or the
// run: Home Assistant keys a device on type, vendor, description, serial and
// location.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "lighting/lighting.h"
#include "openrgb/controller.h"
#include "openrgb/requests.h"

namespace orgb {

enum PadModeIndex : int32_t {
  kPadModeDirect = 0,
  kPadModeOff,
  kPadModeStatic,
  kPadModeBreathing,
  kPadModeFlashing,
  kPadModeSpectrumCycle,
  kPadModeRainbowWave,
  kPadModeCount,
};
inline constexpr uint32_t kPadZoneLeft = 0;
inline constexpr uint32_t kPadZoneRight = 1;
inline constexpr uint32_t kPadLedCount = 2;
inline constexpr uint32_t kIntervalSlowest = 255;  // the Interval slider's far end
inline constexpr uint32_t kIntervalFastest = 0;

inline constexpr const char* kPadName = "Lumora Pad";
inline constexpr const char* kPadVendor = "Lumora";
inline constexpr const char* kPadDescription = "Lighted mouse mat with left and right zones";
inline constexpr const char* kPadSerial = "lumora-pad";
inline constexpr const char* kPadLocation = "Lumora SDK server";

// The controller for the lighting `l`; `direct`: a client chose Direct
// (shown as the active mode while the pad is in Bright). `version` is the
// string of the version field (Lumora's own version).
Controller PadController(const Lighting& l, bool direct, const std::string& version);

// The active mode's index for `l`.
int32_t PadActiveMode(const Lighting& l, bool direct);

// The lighting that a mode update asks for, from the window's lighting `now`:
// the mode for both zones (an SDK mode is the whole device's), the speed as
// the Interval where the mode has one. Nothing for an index out of range.
std::optional<Lighting> LightingForMode(const Lighting& now, const ModeUpdate& update);

// Each zone's colour after `colors` were given to the LEDs starting at LED
// `first` (extra colours are ignored), from `now`'s.
struct ZoneColors {
  Rgb left, right;
  friend bool operator==(const ZoneColors&, const ZoneColors&) = default;
};
ZoneColors ColorsAfter(ZoneColors now, uint32_t first, const std::vector<Rgb>& colors);

}  // namespace orgb
