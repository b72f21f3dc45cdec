// The words and numbers of the scripting interface, shared by the session-bus
// interface (what a call may say, what a property reads) and the command line
// (what an option may say). Plain C++: no Qt, so the fuzz build takes it.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "lighting/color.h"

namespace remote {

// Mode names by lighting mode code 0..5 (0 lights off, 1 Bright .. 5 Auto 2).
inline constexpr std::array<std::string_view, 6> kModeNames = {"off",     "bright", "flash",
                                                               "breathe", "auto1",  "auto2"};
// What the Mode property reads for a code outside 0..5 (a pad may report one).
inline constexpr std::string_view kUnknownMode = "unknown";

// Zone names by zone mask 1..3 (2 x left + right).
inline constexpr std::array<std::string_view, 3> kZoneNames = {"right", "left", "both"};
// What the Zones property reads for a mask outside 1..3 (a damaged settings
// file may hold one).
inline constexpr std::string_view kNoZones = "none";

// Largest values of the two sliders, as their numbers show them.
inline constexpr unsigned kMaxBrightness = 100;
inline constexpr unsigned kMaxInterval = 255;

// Property names of the interface, in the order `get` prints them.
inline constexpr std::array<std::string_view, 15> kPropertyNames = {"Connected",
                                                                    "FirmwareVersion",
                                                                    "Mode",
                                                                    "Zones",
                                                                    "LeftColor",
                                                                    "RightColor",
                                                                    "Brightness",
                                                                    "Interval",
                                                                    "LightsOn",
                                                                    "MusicMode",
                                                                    "WindowVisible",
                                                                    "LightsOffWhenLocked",
                                                                    "LightsOffWhileAsleep",
                                                                    "StartAtLogin",
                                                                    "OpenRgbServer"};

// Exact, lower-case names: "breathe" -> 3. Anything else: nothing.
std::optional<int> ParseMode(std::string_view text);
std::string_view ModeName(int mode);  // kUnknownMode outside 0..5

// "left" -> 2, "right" -> 1, "both" -> 3.
std::optional<int> ParseZones(std::string_view text);
std::string_view ZonesName(int mask);  // kNoZones outside 1..3

// "#rrggbb" with hexadecimal digits of either case; nothing else.
std::optional<Rgb> ParseColor(std::string_view text);
std::string FormatColor(Rgb color);  // "#rrggbb", lower case; channels clamped to 0..255

// Decimal digits only (no sign, no space), at most `max`.
std::optional<unsigned> ParseNumber(std::string_view text, unsigned max);

// "on" or "off".
std::optional<bool> ParseOnOff(std::string_view text);

// The interface's spelling of a property name given in any case
// ("leftcolor" -> "LeftColor"); nothing for an unknown name.
std::optional<std::string_view> PropertyName(std::string_view text);

// What is accepted, for error messages: "off, bright, flash, breathe, auto1, auto2".
std::string ModeList();
std::string ZoneList();

// ---- The command line's readings: what a person types ---------------------------
// The bus takes only the exact words above (a script's typo is its own
// error); the command line also takes the forms a person types where they
// cannot mean anything else.

// The colour names the command line knows: the 16 basic colours of CSS, with
// CSS's values (so "green" is #008000; #00ff00 is "lime"), and CSS's other
// spellings of three of them: grey, cyan (= aqua), magenta (= fuchsia).
struct NamedColor {
  std::string_view name;  // lower case
  Rgb color;
};
inline constexpr std::array<NamedColor, 19> kColorNames = {{{"black", {0, 0, 0}},
                                                            {"silver", {192, 192, 192}},
                                                            {"gray", {128, 128, 128}},
                                                            {"grey", {128, 128, 128}},
                                                            {"white", {255, 255, 255}},
                                                            {"maroon", {128, 0, 0}},
                                                            {"red", {255, 0, 0}},
                                                            {"purple", {128, 0, 128}},
                                                            {"fuchsia", {255, 0, 255}},
                                                            {"magenta", {255, 0, 255}},
                                                            {"green", {0, 128, 0}},
                                                            {"lime", {0, 255, 0}},
                                                            {"olive", {128, 128, 0}},
                                                            {"yellow", {255, 255, 0}},
                                                            {"navy", {0, 0, 128}},
                                                            {"blue", {0, 0, 255}},
                                                            {"teal", {0, 128, 128}},
                                                            {"aqua", {0, 255, 255}},
                                                            {"cyan", {0, 255, 255}}}};

// A mode or zone name in any case ("BREATHE" -> 3, "Left" -> 2).
std::optional<int> ReadTypedMode(std::string_view text);
std::optional<int> ReadTypedZones(std::string_view text);
// "on" or "off" in any case.
std::optional<bool> ReadTypedOnOff(std::string_view text);
// "#rrggbb", "#rgb" (each digit doubled: #f80 = #ff8800), "0xrrggbb" (0x or
// 0X), hexadecimal digits of either case; or a name of kColorNames in any case.
std::optional<Rgb> ReadTypedColor(std::string_view text);
// What ReadTypedColor takes, for error messages.
std::string TypedColorForms();

}  // namespace remote
