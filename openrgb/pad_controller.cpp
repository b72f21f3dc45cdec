/*
 * Presents the pad's lighting as one SDK controller and turns the SDK's requests back into
 * lighting. kPadModes is indexed by PadModeIndex: PadController lists its rows as the modes,
 * PadActiveMode maps the pad's mode back to a row, and LightingForMode applies the row a client
 * picks. ColorsAfter applies LED colour updates to the two zones.
 */
#include "openrgb/pad_controller.h"

#include <algorithm>

#include "lighting/reports.h"
#include "openrgb/protocol.h"

namespace orgb {
namespace {
struct PadMode {
  const char* name;
  int lumoraMode;
  uint32_t flags;
  uint32_t colorMode;
};
// Colour modes carry the per-LED colour flag (clients parse by it); every
// mode but Direct is kept by the program by itself (the settings record).
constexpr uint32_t kKept = kModeFlagAutomaticSave;
// Rows must stay in PadModeIndex order, since update.index and PadActiveMode's results index this
// table.
constexpr PadMode kPadModes[kPadModeCount] = {
    {"Direct", kModeBright, kModeFlagHasPerLedColor, kColorModePerLed},
    {"Off", kModeOff, kKept, kColorModeNone},
    {"Static", kModeBright, kModeFlagHasPerLedColor | kKept, kColorModePerLed},
    {"Breathing", kModeBreathe, kModeFlagHasSpeed | kModeFlagHasPerLedColor | kKept,
     kColorModePerLed},
    {"Flashing", kModeFlash, kModeFlagHasSpeed | kModeFlagHasPerLedColor | kKept, kColorModePerLed},
    {"Spectrum Cycle", kModeAuto1, kModeFlagHasSpeed | kKept, kColorModeNone},
    {"Rainbow Wave", kModeAuto2, kModeFlagHasSpeed | kKept, kColorModeNone},
};
}  // namespace

int32_t PadActiveMode(const Lighting& l, bool direct) {
  switch (l.mode) {
    // Bright is the only pad mode shared by two rows (Direct and Static), so the direct flag
    // decides between them.
    case kModeBright:
      return direct ? kPadModeDirect : kPadModeStatic;
    case kModeFlash:
      return kPadModeFlashing;
    case kModeBreathe:
      return kPadModeBreathing;
    case kModeAuto1:
      return kPadModeSpectrumCycle;
    case kModeAuto2:
      return kPadModeRainbowWave;
    // kModeOff, and any mode not listed above, shows as Off.
    default:
      return kPadModeOff;
  }
}

Controller PadController(const Lighting& l, bool direct, const std::string& version) {
  Controller c;
  c.type = kDeviceTypeMouseMat;
  c.name = kPadName;
  c.vendor = kPadVendor;
  c.description = kPadDescription;
  c.version = version;
  c.serial = kPadSerial;
  c.location = kPadLocation;
  for (const PadMode& p : kPadModes) {
    Mode m;
    m.name = p.name;
    m.value = p.lumoraMode;
    m.flags = p.flags;
    // Modes without speed keep zero bounds; speed modes get speedMin 255 and speedMax 0, so the
    // minimum is the larger value.
    if (p.flags & kModeFlagHasSpeed) {
      m.speedMin = kIntervalSlowest;
      m.speedMax = kIntervalFastest;
      // Worked example: an interval of 300 is sent as 255, and -3 as 0.
      m.speed = static_cast<uint32_t>(std::clamp(l.interval, 0, 255));
    }
    m.direction = kDirectionLeft;
    m.colorMode = p.colorMode;
    c.modes.push_back(m);
  }
  c.activeMode = PadActiveMode(l, direct);
  // Each zone is given as name, type, ledsMin, ledsMax, ledsCount and flags.
  c.zones = {{"Left", kZoneTypeSingle, 1, 1, 1, 0}, {"Right", kZoneTypeSingle, 1, 1, 1, 0}};
  c.leds = {{"Left", 0}, {"Right", 1}};
  c.colors = {l.left.color, l.right.color};
  return c;
}

std::optional<Lighting> LightingForMode(const Lighting& now, const ModeUpdate& update) {
  // A negative index, or one of 7 or more, returns nothing.
  if (update.index < 0 || update.index >= kPadModeCount) return std::nullopt;
  const PadMode& p = kPadModes[update.index];
  Lighting l = now;
  l.zoneMask = kZoneMaskBoth;
  l.mode = p.lumoraMode;
  if (p.lumoraMode == kModeOff) {
    // The toggle brings back what ran before (as the lights toggle keeps it).
    if (now.LightsOn()) l.savedMode = now.mode;
  } else {
    l.savedMode = p.lumoraMode;
  }
  if (p.flags & kModeFlagHasSpeed) {
    // Worked example: a speed of 1000 becomes an interval of 255, the slowest.
    l.interval = static_cast<int>(std::min<uint32_t>(update.speed, kIntervalSlowest));
  }
  // Both zones take the device's mode and interval, so no zone keeps a mode of its own.
  for (ZoneLighting* z : {&l.left, &l.right}) {
    z->mode = l.mode;
    z->interval = l.interval;
  }
  return l;
}

ZoneColors ColorsAfter(ZoneColors now, uint32_t first, const std::vector<Rgb>& colors) {
  Rgb* const leds[kPadLedCount] = {&now.left, &now.right};
  // LEDs past the pad's two are skipped; for example, first 1 with three colours sets only the
  // right LED, to colors[0].
  for (std::size_t i = 0; i < colors.size() && first + i < kPadLedCount; ++i) {
    *leds[first + i] = colors[i];
  }
  return now;
}

}  // namespace orgb
