// The command line's scripting commands, read before anything else of the
// program starts:
//   lumora set [--zones Z] [--mode M] [--color C] [--brightness N]
//              [--interval N] [--lights on|off|toggle] [--music on|off]
//              [--lights-off-when-locked on|off] [--lights-off-while-asleep on|off]
//              [--start-at-login on|off] [--openrgb-server on|off]
//   lumora get [--json] [PROPERTY...]
//   lumora show
//   lumora quit
//   lumora preset list | save NAME | apply NAME | delete NAME | rename OLD NEW
// Words (modes, zones, on/off) are taken in any case, colours also as #rgb,
// 0xrrggbb and names (remote_values' ReadTyped*). --help, then --version,
// anywhere after the command word win over the rest.
// Plain C++ (the fuzz build takes it); the values are read by remote_values.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lighting/color.h"

namespace remote {

enum class CommandKind { kSet, kGet, kShow, kQuit, kPreset };

// What `lumora preset` does (its second word, any case).
enum class PresetAction { kList, kSave, kApply, kDelete, kRename };

struct SetOptions {
  // Applied in the order a user clicks: zones, mode, colour, brightness,
  // Interval, lights, music (RunCommand keeps to it).
  std::optional<int> zones;  // zone mask 1..3
  std::optional<int> mode;   // 0..5
  std::optional<Rgb> color;
  std::optional<unsigned> brightness;  // 0..kMaxBrightness
  std::optional<unsigned> interval;    // 0..kMaxInterval
  std::optional<bool> lights;
  bool toggleLights = false;  // --lights toggle: the opposite of what LightsOn reads now
  std::optional<bool> music;
  // The preferences (read-write properties, set after the lighting).
  std::optional<bool> lightsOffWhenLocked;
  std::optional<bool> lightsOffWhileAsleep;
  std::optional<bool> startAtLogin;
  std::optional<bool> openRgbServer;
};

struct ParsedCommand {
  CommandKind kind = CommandKind::kShow;
  SetOptions set;
  std::vector<std::string> properties;  // get: the interface's names, in the order given
  bool json = false;                    // get --json
  PresetAction presetAction = PresetAction::kList;
  // preset: the names as typed (one, or two for rename); the program trims
  // and checks them.
  std::vector<std::string> presetNames;
  bool help = false;     // COMMAND --help: print HelpText(kind), exit 0
  bool version = false;  // COMMAND --version: print the version, exit 0
  std::string error;     // a usage error (exit status 2) when not empty
};

// Whether the program's first argument names a scripting command (then the
// window is not started).
bool IsCommandWord(std::string_view word);

// `arguments` after the program's name, the command word first.
ParsedCommand ParseCommand(const std::vector<std::string>& arguments);

// The help of one command, and the command list for the program's --help.
std::string HelpText(CommandKind kind);
std::string CommandListText();

}  // namespace remote
