// What a settings record restores, and the record the window saves. The
// restore reads the fields in a fixed order and stops at the first field the
// record lacks: everything read before it is applied, nothing after it. This
// file holds that order as data (which items a record gives), so the window
// applies exactly those items, in the same order, and the reading can be
// tested and fuzzed without a window. Plain C++.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "lighting/lighting.h"
#include "settings/settings_file.h"

// The short record that creates a missing file: red 255, green 0, blue 0,
// Interval 50, zone mask 3 (both), mode 1 (Bright), Capture sound 0.
inline constexpr std::array<int32_t, 7> kDefaultSettingsRecord = {255, 0, 0, 50, 3, 1, 0};

// The items a record gives, in the order the restore reads them. An item is
// empty when the reading stopped before it.
struct RestoredSettings {
  // Fields 1..3: the wheel's colour (red, green, blue), set on the wheel only
  // once the whole record has been read.
  std::array<std::optional<int32_t>, 3> wheelRgb;
  // Zone colours: from fields 1..3 for short records (7 fields or fewer),
  // else left from fields 8..10 and right from 11..13. Stored unchanged, also
  // beyond 0..255.
  std::array<std::optional<int32_t>, 3> leftColor;
  std::array<std::optional<int32_t>, 3> rightColor;
  // Zone modes and Intervals: from fields 6 and 4 for records of 13 fields or
  // fewer, else from fields 14..17, in the order left mode, right mode, left
  // Interval, right Interval.
  std::optional<int32_t> leftMode, rightMode, leftInterval, rightInterval;
  std::optional<int32_t> interval;      // field 4: the Interval slider's position
  std::optional<int32_t> zoneMask;      // field 5: 2 x left + right
  std::optional<int32_t> mode;          // field 6: the running mode
  std::optional<int32_t> captureSound;  // field 7: 0 off, 1 on, other values ignored
  // Every field was there: the wheel, the brightness slider, the preview and
  // the saved mode follow from the items above.
  bool complete = false;
};

// Reads a record's fields in the restore's order; see RestoredSettings.
RestoredSettings ReadSettingsRecord(const SettingsFields& fields);

// The values the window saves, in the order of the full record's fields.
struct SavedSettings {
  std::array<int32_t, 3> wheelRgb{};  // the wheel's HSV as RGB, truncated
  int32_t interval = 0;               // the Interval slider's position, 0..255
  int32_t zoneMask = 0;               // Right LED switch + 2 x Left LED switch
  int32_t mode = 0;                   // 0..5
  int32_t captureSound = 0;           // the Capture sound switch, 0 or 1
  std::array<int32_t, 3> leftColor{};
  std::array<int32_t, 3> rightColor{};
  int32_t leftMode = 0, rightMode = 0;
  int32_t leftInterval = 0, rightInterval = 0;
};

// The full 17-field record's text, e.g. 127|0|0|80|2|3|0|127|0|0|0|0|255|3|1|80|50.
std::string FormatFullRecord(const SavedSettings& saved);

// What the record keeps of a lighting: the wheel as RGB (its HSV converted
// and truncated: the markers and the brightness slider are not kept), the
// running mode (0 while the lights are off), Capture sound, and the rest as
// they are.
SavedSettings SavedSettingsOf(const Lighting& lighting);

// The record's items into `lighting`, each only when the record gives it:
// the zones' colours, modes and Intervals, the Interval slider, the zone
// mask and the running mode. Capture sound and the wheel (RGB in the record,
// a position on the wheel in the lighting) are the window's to apply: the
// one starts the music timer, the other needs the wheel's geometry.
void ReadIntoLighting(const RestoredSettings& restored, Lighting& lighting);
