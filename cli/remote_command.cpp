/*
 * Turns the words after the program's name into a ParsedCommand and supplies the help texts.
 * ParseCommand picks the command from kCommands by exact match, then gives --help and --version
 * precedence over everything. It hands preset to ReadPreset and otherwise walks the arguments one
 * by one, routing each set option through ReadSetOption into SetOptions. Errors are a single
 * string: the first one recorded stops the walk, and a non-empty error makes RunRemoteCommand exit
 * with a usage failure. Value words are read by remote_values' helpers; HelpText and
 * CommandListText only build text.
 */
#include "cli/remote_command.h"

#include <cctype>

#include "scripting/remote_values.h"

namespace remote {

namespace {

struct CommandWord {
  std::string_view word;
  CommandKind kind;
};
// Matched exactly by IsCommandWord and ParseCommand, so the command word itself is case-sensitive:
// "SET" is not a command, unlike the preset actions.
constexpr CommandWord kCommands[] = {{"set", CommandKind::kSet},
                                     {"get", CommandKind::kGet},
                                     {"show", CommandKind::kShow},
                                     {"quit", CommandKind::kQuit},
                                     {"preset", CommandKind::kPreset}};

struct PresetWord {
  std::string_view word;
  PresetAction action;
  std::size_t names;  // how many names follow
};
// names is the exact count ReadPreset requires after the action: list takes none, rename two.
constexpr PresetWord kPresetWords[] = {{"list", PresetAction::kList, 0},
                                       {"save", PresetAction::kSave, 1},
                                       {"apply", PresetAction::kApply, 1},
                                       {"delete", PresetAction::kDelete, 1},
                                       {"rename", PresetAction::kRename, 2}};

// Only the typed side is lowercased, so the table words must be lowercase; "Rename" and "RENAME"
// both match "rename".
bool SameWord(std::string_view typed, std::string_view word) {
  if (typed.size() != word.size()) return false;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(typed[i])) != word[i]) return false;
  }
  return true;
}

// `lumora preset ACTION NAME...`: `arguments` from the action on.
void ReadPreset(const std::vector<std::string>& arguments, ParsedCommand& out) {
  // arguments[0] is the command word itself, so fewer than two entries means no action was given.
  if (arguments.size() < 2) {
    out.error = "preset needs one of list, save, apply, delete, rename";
    return;
  }
  const PresetWord* found = nullptr;
  for (const PresetWord& w : kPresetWords) {
    // No break: with distinct table words at most one matches.
    if (SameWord(arguments[1], w.word)) found = &w;
  }
  if (!found) {
    out.error = "unknown preset action '" + arguments[1] + "'";
    return;
  }
  out.presetAction = found->action;
  // The action and names are stored even when the count below is wrong; the error set then makes
  // RunRemoteCommand stop before using them.
  out.presetNames.assign(arguments.begin() + 2, arguments.end());
  // Example: "preset rename Old" leaves one name against the required two and gives "preset rename
  // needs the old name and the new one".
  if (out.presetNames.size() != found->names) {
    out.error = "preset " + std::string(found->word) +
                (found->names == 0   ? " takes no name"
                 : found->names == 1 ? " needs one name (quote it if it has spaces)"
                                     : " needs the old name and the new one");
  }
}

// Exact, case-sensitive matches; ParseCommand looks for them from the argument after the command
// word on.
bool IsHelp(std::string_view a) { return a == "--help" || a == "-h"; }
bool IsVersion(std::string_view a) { return a == "--version" || a == "-v"; }

// "toggle" in any case, as the on/off words.
bool IsToggle(std::string_view value) {
  constexpr std::string_view kToggle = "toggle";
  if (value.size() != kToggle.size()) return false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(value[i])) != kToggle[i]) return false;
  }
  return true;
}

// One `set` option: --name VALUE or --name=VALUE. Fills `out` or an error.
void ReadSetOption(std::string_view name, std::string_view value, SetOptions& out,
                   std::string& error) {
  // once fails, recording a "given twice" error, when the option's slot already holds a value; the
  // slot keeps its first value.
  auto once = [&](const auto& slot) {
    if (slot) error = "option --" + std::string(name) + " given twice";
    return !slot;
  };
  // The message has the form "--NAME: 'VALUE' is not ACCEPTED", with the value exactly as typed.
  auto bad = [&](std::string_view accepted) {
    error =
        "--" + std::string(name) + ": '" + std::string(value) + "' is not " + std::string(accepted);
  };
  if (name == "zones") {
    if (!once(out.zones)) return;
    // The optional takes the reader's result directly; an empty result leaves the slot empty and
    // sets the error, which ends the walk.
    if (!(out.zones = ReadTypedZones(value))) bad("one of " + ZoneList());
  } else if (name == "mode") {
    if (!once(out.mode)) return;
    if (!(out.mode = ReadTypedMode(value))) bad("one of " + ModeList());
  } else if (name == "color") {
    if (!once(out.color)) return;
    if (!(out.color = ReadTypedColor(value))) bad(TypedColorForms());
  } else if (name == "brightness") {
    if (!once(out.brightness)) return;
    if (!(out.brightness = ParseNumber(value, kMaxBrightness))) bad("a whole number 0..100");
  } else if (name == "interval") {
    if (!once(out.interval)) return;
    if (!(out.interval = ParseNumber(value, kMaxInterval))) bad("a whole number 0..255");
  } else if (name == "lights") {
    // Explicit and toggle share one option, so any second --lights fails whichever form each took:
    // "--lights on --lights toggle" is an error.
    if (out.toggleLights || !once(out.lights)) {
      error = "option --lights given twice";
      return;
    }
    // Tested first because toggle is not an on/off word; it leaves lights empty and only sets the
    // flag.
    if (IsToggle(value)) {
      out.toggleLights = true;
    } else if (!(out.lights = ReadTypedOnOff(value))) {
      bad("on, off or toggle");
    }
  } else if (name == "music") {
    if (!once(out.music)) return;
    if (!(out.music = ReadTypedOnOff(value))) bad("on or off");
  } else if (name == "lights-off-when-locked") {
    if (!once(out.lightsOffWhenLocked)) return;
    if (!(out.lightsOffWhenLocked = ReadTypedOnOff(value))) bad("on or off");
  } else if (name == "lights-off-while-asleep") {
    if (!once(out.lightsOffWhileAsleep)) return;
    if (!(out.lightsOffWhileAsleep = ReadTypedOnOff(value))) bad("on or off");
  } else if (name == "start-at-login") {
    if (!once(out.startAtLogin)) return;
    if (!(out.startAtLogin = ReadTypedOnOff(value))) bad("on or off");
  } else if (name == "openrgb-server") {
    if (!once(out.openRgbServer)) return;
    if (!(out.openRgbServer = ReadTypedOnOff(value))) bad("on or off");
  } else {
    // Unknown names include misspellings and the other commands' options; only the name is
    // reported, not its value.
    error = "unknown option --" + std::string(name);
  }
}

// toggleLights is counted separately because --lights toggle leaves the lights slot empty.
bool AnySet(const SetOptions& s) {
  return s.zones || s.mode || s.color || s.brightness || s.interval || s.lights || s.toggleLights ||
         s.music || s.lightsOffWhenLocked || s.lightsOffWhileAsleep || s.startAtLogin ||
         s.openRgbServer;
}

}  // namespace

// Exact comparison against the table words, no case folding.
bool IsCommandWord(std::string_view word) {
  for (const CommandWord& c : kCommands) {
    if (c.word == word) return true;
  }
  return false;
}

ParsedCommand ParseCommand(const std::vector<std::string>& arguments) {
  ParsedCommand out;
  if (arguments.empty() || !IsCommandWord(arguments[0])) {
    out.error = arguments.empty() ? "no command given" : "unknown command '" + arguments[0] + "'";
    return out;
  }
  for (const CommandWord& c : kCommands) {
    // IsCommandWord has passed, so exactly one entry sets kind.
    if (c.word == arguments[0]) out.kind = c.kind;
  }
  // --help anywhere after the command wins over whatever else is wrong;
  // then --version (`lumora set --version` is a person asking which Lumora
  // this is, not an option of set).
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    // The scan also sees option values and preset names: "preset save --help" prints help rather
    // than saving a preset of that name.
    if (IsHelp(arguments[i])) {
      out.help = true;
      return out;
    }
  }
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (IsVersion(arguments[i])) {
      out.version = true;
      return out;
    }
  }
  // Preset arguments are positional, so they skip the option walk below entirely.
  if (out.kind == CommandKind::kPreset) {
    ReadPreset(arguments, out);
    return out;
  }
  // The loop condition stops at the first recorded error, so only the first problem is reported.
  for (std::size_t i = 1; i < arguments.size() && out.error.empty(); ++i) {
    const std::string_view a = arguments[i];
    switch (out.kind) {
      case CommandKind::kSet: {
        // Rejects anything that is not "--" followed by at least one character, including a bare
        // "--" and a single-dash "-m".
        if (a.size() < 3 || a.substr(0, 2) != "--") {
          out.error = "unexpected argument '" + std::string(a) + "'";
          break;
        }
        std::string_view name = a.substr(2);
        std::string_view value;
        // Splits at the first '=', so "--color=" gives an empty value; without '=' the next
        // argument is always taken as the value, so "--mode --lights" reads "--lights" as the
        // mode.
        if (const std::size_t eq = name.find('='); eq != std::string_view::npos) {
          value = name.substr(eq + 1);
          name = name.substr(0, eq);
        } else if (i + 1 < arguments.size()) {
          value = arguments[++i];
        } else {
          // Reached only when the option is the last argument and has no '='.
          out.error = "option --" + std::string(name) + " needs a value";
          break;
        }
        ReadSetOption(name, value, out.set, out.error);
        break;
      }
      case CommandKind::kGet:
        // --json may be repeated; each property is appended as PropertyName returns it, repeats
        // kept.
        if (a == "--json") {
          out.json = true;
        } else if (const auto name = PropertyName(a)) {
          out.properties.emplace_back(*name);
        } else if (!a.empty() && a[0] == '-') {
          out.error = "unknown option '" + std::string(a) + "'";
        } else {
          out.error = "unknown property '" + std::string(a) + "'";
        }
        break;
      // show and quit take no arguments, so the first one is an error; preset never gets here,
      // having returned above.
      case CommandKind::kShow:
      case CommandKind::kQuit:
      case CommandKind::kPreset:
        out.error = "unexpected argument '" + std::string(a) + "'";
        break;
    }
  }
  // Checked only after a walk without errors, so a bare "set" gives "set needs at least one
  // option".
  if (out.error.empty() && out.kind == CommandKind::kSet && !AnySet(out.set)) {
    out.error = "set needs at least one option";
  }
  return out;
}

std::string HelpText(CommandKind kind) {
  switch (kind) {
    case CommandKind::kSet:
      return "Usage: lumora set [OPTION VALUE]...\n"
             "Changes the lighting of the running Lumora as clicks on its window would,\n"
             "in this order: zones, mode, colour, brightness, Interval, lights, music.\n\n"
             "  --zones left|right|both      the zones the next settings apply to\n"
             "  --mode off|bright|flash|breathe|auto1|auto2\n"
             "  --color '#rrggbb'            the colour of the selected zones; also '#rgb',\n"
             "                               0xrrggbb or a name (red, lime, blue, ...)\n"
             "  --brightness 0..100\n"
             "  --interval 0..255            effect speed (Flash, Breathe, Auto 1, Auto 2)\n"
             "  --lights on|off|toggle\n"
             "  --music on|off               Capture sound\n"
             "Preferences (kept across restarts):\n"
             "  --lights-off-when-locked on|off   lights off while the screen is locked\n"
             "  --lights-off-while-asleep on|off  lights off while the computer sleeps\n"
             "  --start-at-login on|off           start into the tray at login\n"
             "  --openrgb-server on|off           share the pad with OpenRGB clients\n"
             "                                    (127.0.0.1 and ::1, port 6743)\n"
             "Words may be given in any case (BREATHE, Left, ON).\n";
    case CommandKind::kGet:
      return "Usage: lumora get [--json] [PROPERTY]...\n"
             "Prints the running Lumora's properties, one name=value a line (all when\n"
             "none is named; --json: one JSON object). Properties: " +
             [] {
               std::string list;
               for (std::string_view n : kPropertyNames) {
                 list += list.empty() ? "" : ", ";
                 list += n;
               }
               return list;
             }() +
             ".\n";
    case CommandKind::kShow:
      return "Usage: lumora show\nBrings the running Lumora's window to the front.\n";
    case CommandKind::kQuit:
      return "Usage: lumora quit\n"
             "Ends the running Lumora as the tray menu's Exit does (nothing is saved).\n";
    case CommandKind::kPreset:
      return "Usage: lumora preset list | save NAME | apply NAME | delete NAME | rename OLD NEW\n"
             "Named lightings of the running Lumora (kept across restarts).\n\n"
             "  list              the presets' names, one a line, in the order saved\n"
             "  save NAME         keep the lighting now as NAME (replacing a preset of it)\n"
             "  apply NAME        make NAME's lighting the window's, as clicks would\n"
             "  delete NAME\n"
             "  rename OLD NEW\n"
             "A name is 1 to 64 characters (spaces around it are dropped); quote it in\n"
             "the shell when it has spaces. Apply is refused without the pad and while\n"
             "music mode is on, unless the preset turns it off.\n";
  }
  // Reached only for a kind outside the listed enumerators; the empty string prints nothing.
  return {};
}

std::string CommandListText() {
  // The exit statuses listed here are the values of kExitDone, kExitRefused, kExitUsage and
  // kExitNotRunning in remote_client.cpp.
  return "Commands (to the running Lumora):\n"
         "  set OPTION VALUE...  change the lighting (lumora set --help)\n"
         "  get [PROPERTY]...    print the state (lumora get --help)\n"
         "  show                 bring the window to the front\n"
         "  quit                 end the program\n"
         "  preset ACTION [NAME]...  list, save, apply, delete or rename a named\n"
         "                       lighting (lumora preset --help)\n"
         "  help [COMMAND]       this help, or the command's\n"
         "Exit status: 0 done, 1 refused by Lumora, 2 wrong usage, 3 Lumora not running.\n";
}

}  // namespace remote
