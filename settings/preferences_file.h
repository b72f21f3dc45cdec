// The preferences file: a few switches the user sets once and that are no
// part of the one-line settings record (whose format other versions read).
// A small text file beside the settings file, one "key=value" a line, lines
// starting with "#" ignored, written atomically as the settings are
// (WriteSettingsLine). Also the login's autostart entry, whose presence is the
// "Start at login" switch. Plain C++: no Qt, no window.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_file.h"

inline constexpr const char* kPreferencesFileName = "LumoraPreferences.conf";
// The keys of the file (values "true" or "false"; "on"/"off" and "1"/"0" are
// read too, as a hand edit may have them).
inline constexpr const char* kPrefKeyLightsOffWhenLocked = "lights-off-when-locked";
inline constexpr const char* kPrefKeyLightsOffWhileAsleep = "lights-off-while-asleep";
inline constexpr const char* kPrefKeyOpenRgbServer = "openrgb-server";
// The OpenRGB SDK server's TCP port, 1..65535 (a hand edit; no menu sets it).
inline constexpr const char* kPrefKeyOpenRgbPort = "openrgb-port";
// Not OpenRGB's own 6742: OpenRGB connects to 127.0.0.1:6742 at its start
// and, when anything answers there, stops detecting its own devices.
inline constexpr int kDefaultOpenRgbPort = 6743;
// A real file is under 100 bytes; the reader looks at no more than this and
// calls the rest damage.
inline constexpr std::size_t kMaxPreferencesBytes = 16 * 1024;

// All off by default: the program behaves as it always did until asked.
struct Preferences {
  bool lightsOffWhenLocked = false;
  bool lightsOffWhileAsleep = false;
  bool openRgbServer = false;  // "Share the pad with OpenRGB clients"
  int openRgbPort = kDefaultOpenRgbPort;
  bool operator==(const Preferences&) const = default;
};

// What a read found: the preferences (defaults for anything not read) and
// what was ignored, one short note each (for one log line; empty: a clean
// file or none at all).
struct PreferencesRead {
  Preferences preferences;
  std::vector<std::string> ignored;
};

// Reads the text of a preferences file. Unknown keys, lines without "=",
// unreadable values and anything past kMaxPreferencesBytes are ignored
// (noted); the last of repeated keys counts. Defined for any bytes.
PreferencesRead ParsePreferences(std::string_view text);
// The same from a stream (reads at most kMaxPreferencesBytes + 1 bytes).
PreferencesRead ReadPreferencesFrom(std::FILE* stream);
// The file at `path`; a missing file gives the defaults and no note, an
// unreadable one (a folder, no permission) the defaults and a note.
PreferencesRead ReadPreferencesFile(const std::string& path);

std::string FormatPreferences(const Preferences& preferences);
// Replaces the file at `path` (0600, temporary file + rename + fsync); the
// folder must exist. 0 or the errno of the failing step.
SettingsIoError WritePreferencesFile(const std::string& path, const Preferences& preferences);

// ---- Start at login ----------------------------------------------------------

// Which program an autostart entry starts. The entry's file name is the
// desktop entry's id, as the XDG autostart rule matches an entry of the same
// name in the system's folders; the demo has an entry of its own, so that
// trying it never touches the program's.
struct AutostartProgram {
  const char* fileName;  // e.g. "org.lumora.Lumora.desktop"
  const char* name;      // the entry's Name
  const char* command;   // started as "<command> --background"
};
inline constexpr AutostartProgram kProgramAutostart{"org.lumora.Lumora.desktop", "Lumora",
                                                    "lumora"};
inline constexpr AutostartProgram kDemoAutostart{"org.lumora.LumoraDemo.desktop", "Lumora demo",
                                                 "lumora-demo"};
// An entry is read up to this many bytes (a real one is under 300).
inline constexpr std::size_t kMaxAutostartBytes = 64 * 1024;

// `configFolder`/autostart/`fileName` ($XDG_CONFIG_HOME's).
std::string AutostartPath(const std::string& configFolder,
                          const char* fileName = kProgramAutostart.fileName);
// The entry's text: the program started with --background, turned on.
std::string AutostartEntryText(const AutostartProgram& program = kProgramAutostart);
// Whether the text of an entry starts the program at login: not when its
// [Desktop Entry] group says Hidden=true (the desktop-entry rule's "removed")
// or X-GNOME-Autostart-enabled=false (how GNOME's settings turn an entry off).
bool AutostartTextEnabled(std::string_view text);
// Whether the login starts the program: a regular file at `path` whose text
// is enabled (an unreadable one is taken as on: the login may still read it).
bool AutostartEnabled(const std::string& path);
// Writes the entry (creating the autostart folder, 0700) or removes it. 0 or
// the errno; removing a missing entry is no error.
int SetAutostart(const std::string& path, bool enabled,
                 const AutostartProgram& program = kProgramAutostart);
