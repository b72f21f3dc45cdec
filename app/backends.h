// The platform backends the main window works with, chosen once at
// construction: the real ones (hidraw, the sound server, the desktop's tray,
// the user's configuration folder) for the program, simulated ones for the
// demo and the tests. Callers never choose by #ifdef.
#pragma once
#include <functional>
#include <string>

#include "platform/audio_meter.h"
#include "platform/hid.h"
#include "settings/preferences_file.h"

struct LumoraBackends {
  plat::HidAccess* hid = nullptr;      // the HID access layer the link runs on
  plat::PeakMeterFactory createMeter;  // makes the default output's peak meter
  // The system's version index; GetSystemVersionIndex when empty.
  std::function<int()> versionIndex;
  // The folder of the settings file; GetPublicFolder when empty.
  std::function<std::string()> publicFolder;
  // The settings file's name in that folder; kSettingsFileName when empty.
  // The demo keeps its own, so that it never touches the user's settings.
  std::string settingsFileName;
  // Whether a save creates the settings folder (0700, with its parents) when
  // it is missing: set by the programs, whose folder is the user's
  // configuration folder, which the XDG base-directory rule says to create
  // when a file is first written there. Off, a missing folder means defaults
  // in memory and nothing saved.
  bool createSettingsFolder = false;
  // The preferences file's name beside it; kPreferencesFileName when empty
  // (the demo keeps its own).
  std::string preferencesFileName;
  // The presets file's name beside it; kPresetsFileName when empty (the
  // demo keeps its own).
  std::string presetsFileName;
  // Whose login autostart entry "Start at login" writes (the demo keeps its
  // own, never the program's).
  AutostartProgram autostart = kProgramAutostart;
  // Whether a tray host shows the tray icon now;
  // QSystemTrayIcon::isSystemTrayAvailable when empty.
  std::function<bool()> trayAvailable;
};
