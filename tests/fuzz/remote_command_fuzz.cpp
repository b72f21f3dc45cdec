// The scripting command line as untrusted text: the input is split into
// arguments at line feeds and read as `lumora ARGS...`; each argument is also
// read by every value reader. Besides the sanitizers' checks: what a reader
// accepts lies in its documented range and reads back as it was written, and
// the parsed command is what a second, plain reading of the same arguments
// expects (the same outcome, the same values, an error where it finds one).
// That reading knows each `set` option by its own table below; the options
// `lumora set --help` lists must be exactly the table's, so an option added to
// the parser and its help cannot leave this check behind.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/remote_command.h"
#include "scripting/remote_values.h"

namespace {
void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "remote_command_fuzz: %s\n", what);
  std::abort();
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

void CheckValues(std::string_view a) {
  if (const auto mode = remote::ParseMode(a)) {
    Check(remote::ModeName(*mode) == a, "a mode reads back as written");
  }
  if (const auto mask = remote::ParseZones(a)) {
    Check(remote::ZonesName(*mask) == a, "zones read back as written");
  }
  if (const auto color = remote::ParseColor(a)) {
    Check(remote::FormatColor(*color) == Lower(a), "a colour reads back as written");
  }
  // The command line's readings: the exact words in any case, nothing more.
  if (const auto mode = remote::ReadTypedMode(a)) {
    Check(remote::ModeName(*mode) == Lower(a), "a typed mode is a mode name in any case");
  }
  if (const auto mask = remote::ReadTypedZones(a)) {
    Check(remote::ZonesName(*mask) == Lower(a), "typed zones are a zone name in any case");
  }
  if (const auto on = remote::ReadTypedOnOff(a)) {
    Check(Lower(a) == (*on ? "on" : "off"), "a typed on/off is on or off in any case");
  }
  if (const auto n = remote::ParseNumber(a, remote::kMaxInterval)) {
    Check(*n <= remote::kMaxInterval, "a number within its maximum");
    Check(std::to_string(*n) == a || a.front() == '0', "a number reads back as written");
  }
  if (const auto name = remote::PropertyName(a)) {
    Check(Lower(*name) == Lower(a), "a property name matches in any case");
  }
}

// A value as one canonical text, to compare what the parser stored with what
// the plain reading expects; nothing: not accepted / not set.
using Canon = std::optional<std::string>;

Canon OnOff(std::string_view v) {
  if (Lower(v) == "on" || Lower(v) == "off") return Lower(v);
  return std::nullopt;
}
Canon OnOff(const std::optional<bool>& b) {
  if (!b) return std::nullopt;
  return *b ? "on" : "off";
}
Canon Number(std::string_view v, unsigned max) {
  if (v.empty() || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  v.remove_prefix(std::min(v.find_first_not_of('0'), v.size()));  // leading zeros are allowed
  if (v.size() > 9) return std::nullopt;                          // far above any maximum
  const unsigned long n = v.empty() ? 0 : std::stoul(std::string(v));
  if (n > max) return std::nullopt;
  return std::to_string(n);
}
Canon Number(const std::optional<unsigned>& n) {
  if (!n) return std::nullopt;
  return std::to_string(*n);
}
Canon Named(std::string_view v, const auto& names, int first) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == Lower(v)) return std::to_string(first + static_cast<int>(i));
  }
  return std::nullopt;
}
Canon Code(const std::optional<int>& n) {
  if (!n) return std::nullopt;
  return std::to_string(*n);
}
// The command line's colours: #rrggbb, #rgb, 0xrrggbb, and the CSS basic
// colour names with grey, cyan and magenta, in any case.
Canon Color(std::string_view v) {
  const auto hex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  const auto allHex = [&](std::string_view digits) {
    return std::all_of(digits.begin(), digits.end(), hex);
  };
  const std::string lower = Lower(v);
  if (v.size() == 7 && v[0] == '#' && allHex(v.substr(1))) return lower;
  if (v.size() == 8 && lower.starts_with("0x") && allHex(v.substr(2))) return "#" + lower.substr(2);
  if (v.size() == 4 && v[0] == '#' && allHex(v.substr(1))) {
    return std::string{'#', lower[1], lower[1], lower[2], lower[2], lower[3], lower[3]};
  }
  static const std::map<std::string, std::string> kNames = {
      {"black", "#000000"},   {"silver", "#c0c0c0"},  {"gray", "#808080"},  {"grey", "#808080"},
      {"white", "#ffffff"},   {"maroon", "#800000"},  {"red", "#ff0000"},   {"purple", "#800080"},
      {"fuchsia", "#ff00ff"}, {"magenta", "#ff00ff"}, {"green", "#008000"}, {"lime", "#00ff00"},
      {"olive", "#808000"},   {"yellow", "#ffff00"},  {"navy", "#000080"},  {"blue", "#0000ff"},
      {"teal", "#008080"},    {"aqua", "#00ffff"},    {"cyan", "#00ffff"}};
  if (const auto it = kNames.find(lower); it != kNames.end()) return it->second;
  return std::nullopt;
}

// Every option `set` takes: what it accepts and where the parser keeps it.
struct SetOption {
  std::string_view name;
  Canon (*expect)(std::string_view value);
  Canon (*stored)(const remote::SetOptions& s);
};
const SetOption kSetOptions[] = {
    {"zones", [](std::string_view v) { return Named(v, remote::kZoneNames, 1); },
     [](const remote::SetOptions& s) { return Code(s.zones); }},
    {"mode", [](std::string_view v) { return Named(v, remote::kModeNames, 0); },
     [](const remote::SetOptions& s) { return Code(s.mode); }},
    {"color", &Color,
     [](const remote::SetOptions& s) -> Canon {
       if (!s.color) return std::nullopt;
       return remote::FormatColor(*s.color);
     }},
    {"brightness", [](std::string_view v) { return Number(v, remote::kMaxBrightness); },
     [](const remote::SetOptions& s) { return Number(s.brightness); }},
    {"interval", [](std::string_view v) { return Number(v, remote::kMaxInterval); },
     [](const remote::SetOptions& s) { return Number(s.interval); }},
    {"lights",
     [](std::string_view v) -> Canon {
       if (Lower(v) == "toggle") return "toggle";
       return OnOff(v);
     },
     [](const remote::SetOptions& s) -> Canon {
       if (s.toggleLights) return s.lights ? "toggle and a value" : "toggle";
       return OnOff(s.lights);
     }},
    {"music", [](std::string_view v) { return OnOff(v); },
     [](const remote::SetOptions& s) { return OnOff(s.music); }},
    {"lights-off-when-locked", [](std::string_view v) { return OnOff(v); },
     [](const remote::SetOptions& s) { return OnOff(s.lightsOffWhenLocked); }},
    {"lights-off-while-asleep", [](std::string_view v) { return OnOff(v); },
     [](const remote::SetOptions& s) { return OnOff(s.lightsOffWhileAsleep); }},
    {"start-at-login", [](std::string_view v) { return OnOff(v); },
     [](const remote::SetOptions& s) { return OnOff(s.startAtLogin); }},
    {"openrgb-server", [](std::string_view v) { return OnOff(v); },
     [](const remote::SetOptions& s) { return OnOff(s.openRgbServer); }},
};

const SetOption* FindSetOption(std::string_view name) {
  for (const SetOption& o : kSetOptions) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

// The options `lumora set --help` lists ("  --name ..." lines) are the table's.
void CheckTableAgainstHelp() {
  std::set<std::string> listed;
  const std::string help = remote::HelpText(remote::CommandKind::kSet);
  std::size_t at = 0;
  while ((at = help.find("\n  --", at)) != std::string::npos) {
    at += 5;
    listed.emplace(help.substr(at, help.find_first_of(" \n", at) - at));
  }
  std::set<std::string> known;
  for (const SetOption& o : kSetOptions) known.emplace(o.name);
  for (const std::string& name : listed) {
    if (!known.count(name)) std::fprintf(stderr, "set --%s is not in the table\n", name.c_str());
  }
  for (const std::string& name : known) {
    if (!listed.count(name)) std::fprintf(stderr, "set --%s is not in the help\n", name.c_str());
  }
  Check(listed == known, "the set options of the help and of the table are the same");
}

bool IsHelp(std::string_view a) { return a == "--help" || a == "-h"; }
bool IsVersion(std::string_view a) { return a == "--version" || a == "-v"; }

// The plain reading of `set` ARGS: the canonical value of each option given,
// or false for a usage error.
bool ReadSet(const std::vector<std::string>& args, std::map<std::string_view, std::string>& got) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a.size() < 3 || !a.starts_with("--")) return false;
    std::string_view name = a.substr(2);
    std::string_view value;
    if (const std::size_t eq = name.find('='); eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return false;
    }
    const SetOption* option = FindSetOption(name);
    if (!option || got.count(option->name)) return false;
    const Canon v = option->expect(value);
    if (!v) return false;
    got[option->name] = *v;
  }
  return !got.empty();
}

void CheckSet(const std::vector<std::string>& args, const remote::ParsedCommand& c) {
  std::map<std::string_view, std::string> expected;
  const bool valid = ReadSet(args, expected);
  Check(valid == c.error.empty(), valid ? "a valid set is refused" : "a wrong set is accepted");
  if (!valid) return;
  for (const SetOption& o : kSetOptions) {
    const auto it = expected.find(o.name);
    const Canon want = it == expected.end() ? Canon() : Canon(it->second);
    Check(o.stored(c.set) == want, "set stores each option's value and nothing else");
  }
}

void CheckGet(const std::vector<std::string>& args, const remote::ParsedCommand& c) {
  bool json = false;
  std::vector<std::string> properties;
  bool valid = true;
  for (std::size_t i = 1; i < args.size() && valid; ++i) {
    if (args[i] == "--json") {
      json = true;
      continue;
    }
    valid = false;
    for (std::string_view name : remote::kPropertyNames) {
      if (Lower(name) == Lower(args[i])) {
        properties.emplace_back(name);
        valid = true;
      }
    }
  }
  Check(valid == c.error.empty(), valid ? "a valid get is refused" : "a wrong get is accepted");
  if (!valid) return;
  Check(c.json == json, "get --json as given");
  Check(c.properties == properties, "get's properties as given, in order");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool kTableChecked = (CheckTableAgainstHelp(), true);
  (void)kTableChecked;

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    args.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  for (const std::string& a : args) {
    CheckValues(a);
    // The colour reading and the plain one agree on every text.
    const auto color = remote::ReadTypedColor(a);
    Check(Color(a) == (color ? Canon(remote::FormatColor(*color)) : Canon()),
          "a typed colour is what the plain reading expects");
  }

  const remote::ParsedCommand c = remote::ParseCommand(args);
  if (!remote::IsCommandWord(args[0])) {
    Check(!c.error.empty(), "an unknown command is refused");
    return 0;
  }
  const bool help = std::any_of(args.begin() + 1, args.end(), IsHelp);
  Check(c.help == help, "--help anywhere after the command, and only then");
  if (help) return 0;
  const bool version = std::any_of(args.begin() + 1, args.end(), IsVersion);
  Check(c.version == version, "--version anywhere after the command, and only then");
  if (version) {
    Check(c.error.empty(), "--version is answered, never an error");
    return 0;
  }
  switch (c.kind) {
    case remote::CommandKind::kSet:
      Check(args[0] == "set", "the command word's kind");
      CheckSet(args, c);
      break;
    case remote::CommandKind::kGet:
      Check(args[0] == "get", "the command word's kind");
      CheckGet(args, c);
      break;
    case remote::CommandKind::kShow:
    case remote::CommandKind::kQuit:
      Check(args[0] == (c.kind == remote::CommandKind::kShow ? "show" : "quit"),
            "the command word's kind");
      Check(c.error.empty() == (args.size() == 1), "show and quit take no argument");
      break;
    case remote::CommandKind::kPreset: {
      Check(args[0] == "preset", "the command word's kind");
      // list takes no name, save/apply/delete one, rename two.
      const std::size_t want[] = {0, 1, 1, 1, 2};
      if (c.error.empty()) {
        Check(args.size() >= 2 && c.presetNames.size() == want[static_cast<int>(c.presetAction)] &&
                  args.size() == 2 + c.presetNames.size(),
              "a preset action takes its number of names");
      }
      break;
    }
  }
  return 0;
}
