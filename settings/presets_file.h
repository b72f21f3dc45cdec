// The presets file: named lightings the user saved, one a line, beside the
// settings file (kPresetsFileName; the demo keeps its own). Each line is
// the name, percent-escaped (so that "|", "=", "%", quotes, blanks, "#" and
// anything below U+0021 never appear raw; other UTF-8 is kept as it is, so
// the file stays readable), then the lighting's 27 numbers, all joined by
// "|". Lines starting with "#" are comments. Written whole through the
// settings' atomic writer (0600); read with a bound; a damaged line is
// skipped and noted, and the other lines are read. Plain C++: no Qt.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lighting/lighting.h"
#include "settings/settings_file.h"

inline constexpr const char* kPresetsFileName = "LumoraPresets.conf";
// A name is 1..64 Unicode code points after trimming.
inline constexpr std::size_t kMaxPresetNameCodePoints = 64;
inline constexpr std::size_t kMaxPresets = 100;
// The longest line: 64 code points of 4 bytes, each byte escaped as "%XX"
// (768 bytes), and 27 numbers of at most 16 characters with their "|" (459):
// 100 of them are under 123 KiB. The reader looks at no more than this and
// calls the rest damage.
inline constexpr std::size_t kMaxPresetsBytes = 128 * 1024;

struct Preset {
  std::string name;  // UTF-8, valid as PresetNameFrom gives it
  Lighting lighting;
  friend bool operator==(const Preset&, const Preset&) = default;
};

// The name a person typed, as it is kept: surrounding blanks (spaces, tabs,
// no-break spaces) trimmed; nullopt when what remains is not valid UTF-8, is
// empty or longer than kMaxPresetNameCodePoints code points, or holds a
// control character (C0, DEL, C1) or a line or paragraph separator.
std::optional<std::string> PresetNameFrom(std::string_view typed);

// What a read found: the presets in the file's order, and one short note for
// each line skipped (damaged, a name already read, past kMaxPresets, past
// the bound), naming the line.
struct PresetsRead {
  std::vector<Preset> presets;
  std::vector<std::string> ignored;
};

// Defined for any bytes.
PresetsRead ParsePresets(std::string_view text);
// The same from a stream (reads at most kMaxPresetsBytes + 1 bytes).
PresetsRead ReadPresetsFrom(std::FILE* stream);
// The file at `path`; a missing file gives none and no note, an unreadable
// one (a folder, no permission) none and a note.
PresetsRead ReadPresetsFile(const std::string& path);

// One comment line, then one line per preset.
std::string FormatPresets(const std::vector<Preset>& presets);
// Replaces the file at `path` (0600, temporary file + rename + fsync); the
// folder must exist. 0 or the errno of the failing step.
SettingsIoError WritePresetsFile(const std::string& path, const std::vector<Preset>& presets);
