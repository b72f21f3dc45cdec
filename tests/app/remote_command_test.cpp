// The scripting command line and its values: what is accepted, what is a
// usage error and what each error says.
#include "cli/remote_command.h"

#include <gtest/gtest.h>

#include <optional>

#include "scripting/remote_values.h"

namespace {

using remote::CommandKind;
using remote::ParseCommand;
using remote::ParsedCommand;
using remote::PresetAction;

// The bus's own parsers are exact: a word must match in lower case with nothing around it, and
// anything else gives an empty optional rather than a nearest match.
TEST(RemoteValues, AcceptExactlyTheDocumentedWords) {
  EXPECT_EQ(remote::ParseMode("off"), 0);
  // Modes number by their place in the list off, bright, flash, breathe, auto1, auto2, so off is 0
  // and auto2 is 5.
  EXPECT_EQ(remote::ParseMode("auto2"), 5);
  // "auto" is only a prefix, "auto3" lies past the list, "6" is a number and not a name, and
  // "Bright" and "bright " fail on case and the trailing space.
  for (const char* bad : {"", "Bright", "bright ", "auto", "6", "auto3"}) {
    EXPECT_FALSE(remote::ParseMode(bad)) << bad;
  }
  // Zones form a bit mask: right is 1, left is 2, both is 3, the two bits together.
  EXPECT_EQ(remote::ParseZones("left"), 2);
  EXPECT_EQ(remote::ParseZones("right"), 1);
  EXPECT_EQ(remote::ParseZones("both"), 3);
  // No word parses to the empty mask, though ZonesName(0) still prints "none" for it.
  EXPECT_FALSE(remote::ParseZones("none"));
  // Names for values without a word fall back, as 6 past auto2 shows with "unknown".
  EXPECT_EQ(remote::ModeName(6), "unknown");
  EXPECT_EQ(remote::ZonesName(0), "none");

  // The strict form needs '#' and exactly six hex digits in either case; 0x88 gives 136.
  EXPECT_EQ(remote::ParseColor("#00fF88"), (Rgb{0, 255, 136}));
  for (const char* bad : {"00ff88", "#00ff8", "#00ff888", "#gg0000", "# 0ff88", "#-1ff88"}) {
    EXPECT_FALSE(remote::ParseColor(bad)) << bad;
  }
  // FormatColor writes two lower-case digits per channel.
  EXPECT_EQ(remote::FormatColor({0, 255, 136}), "#00ff88");
  // Each channel is clamped into 0..255 first: -3 becomes 00, 300 becomes ff, 10 becomes 0a.
  EXPECT_EQ(remote::FormatColor({-3, 300, 10}), "#00ff0a");

  // Only decimal digits count, the bound is inclusive, and leading zeros are allowed, so "007" is
  // 7.
  EXPECT_EQ(remote::ParseNumber("0", 100), 0u);
  EXPECT_EQ(remote::ParseNumber("100", 100), 100u);
  EXPECT_EQ(remote::ParseNumber("007", 100), 7u);
  // The last value is too large for any integer type; it must be refused, not wrapped into range.
  for (const char* bad : {"", "101", "-1", "+5", " 5", "5x", "99999999999999999999999"}) {
    EXPECT_FALSE(remote::ParseNumber(bad, 100)) << bad;
  }
  // Property names match in any case and come back in their canonical spelling.
  EXPECT_EQ(remote::PropertyName("leftcolor"), "LeftColor");
  EXPECT_FALSE(remote::PropertyName("LeftColour"));
}

// Every option may be written as "--name value" or "--name=value", and the two spellings can be
// mixed in one command.
TEST(RemoteCommand, SetReadsEveryOptionInEitherSpelling) {
  const auto c =
      ParseCommand({"set", "--mode", "breathe", "--color=#00ff88", "--zones", "left", "--interval",
                    "30", "--brightness=80", "--lights", "on", "--music", "off"});
  ASSERT_EQ(c.error, "");
  EXPECT_EQ(c.kind, CommandKind::kSet);
  EXPECT_EQ(c.set.mode, 3);
  EXPECT_EQ(c.set.color, (Rgb{0, 255, 136}));
  EXPECT_EQ(c.set.zones, 2);
  EXPECT_EQ(c.set.interval, 30u);
  EXPECT_EQ(c.set.brightness, 80u);
  EXPECT_EQ(c.set.lights, true);
  EXPECT_EQ(c.set.music, false);
  // "toggle" sets toggleLights and not lights itself.
  EXPECT_TRUE(ParseCommand({"set", "--lights=toggle"}).set.toggleLights);
  // The preference switches take on or off like the others.
  const auto p =
      ParseCommand({"set", "--lights-off-when-locked", "on", "--lights-off-while-asleep=off",
                    "--start-at-login", "on", "--openrgb-server=on"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.set.openRgbServer, true);
  EXPECT_EQ(p.set.lightsOffWhenLocked, true);
  EXPECT_EQ(p.set.lightsOffWhileAsleep, false);
  EXPECT_EQ(p.set.startAtLogin, true);
}

// What a person types, where it cannot mean anything else: words in any
// case, the short and 0x colour forms, colour names; and what stays refused.
TEST(RemoteValues, TheCommandLineReadsWhatAPersonTypes) {
  // An empty color marks text that must be refused.
  struct ColorCase {
    const char* text;
    std::optional<Rgb> color;
  } colors[] = {
      {"#00fF88", Rgb{0, 255, 136}},  // as before
      {"#F00", Rgb{255, 0, 0}},      {"#f80", Rgb{255, 136, 0}},     {"#0aB", Rgb{0, 170, 187}},
      {"0xff0000", Rgb{255, 0, 0}},  {"0X00Ff88", Rgb{0, 255, 136}}, {"red", Rgb{255, 0, 0}},
      {"Lime", Rgb{0, 255, 0}},      {"GREEN", Rgb{0, 128, 0}},  // CSS's green
      {"grey", Rgb{128, 128, 128}},  {"cyan", Rgb{0, 255, 255}},     {"", std::nullopt},
      {"#", std::nullopt},           {"#f0", std::nullopt},          {"#f000", std::nullopt},
      {"#ggg", std::nullopt},        {"0x", std::nullopt},           {"0xfff", std::nullopt},
      {"0x#f0000", std::nullopt},    {"0xff00000", std::nullopt},    {"x0ff0000", std::nullopt},
      {"ff0000", std::nullopt},      {"red ", std::nullopt},         {"dark red", std::nullopt},
      {"orange", std::nullopt},  // not a basic colour
  };
  // Accepted forms are #rgb, #rrggbb, 0xrrggbb in either case and a basic colour name; the short
  // form doubles each digit, so "#f80" is 255, 136, 0.
  for (const ColorCase& c : colors) EXPECT_EQ(remote::ReadTypedColor(c.text), c.color) << c.text;
  // The typed readers ignore case but still need the whole word, so "breath" is refused.
  EXPECT_EQ(remote::ReadTypedMode("BREATHE"), 3);
  EXPECT_EQ(remote::ReadTypedMode("Auto2"), 5);
  EXPECT_FALSE(remote::ReadTypedMode("breath"));
  EXPECT_EQ(remote::ReadTypedZones("LeFt"), 2);
  EXPECT_FALSE(remote::ReadTypedZones("lefts"));
  EXPECT_EQ(remote::ReadTypedOnOff("ON"), true);
  EXPECT_EQ(remote::ReadTypedOnOff("Off"), false);
  // Only the two words count, in any case; yes, true and 1 are not synonyms.
  for (const char* bad : {"", "o", "onn", "yes", "true", "1"}) {
    EXPECT_FALSE(remote::ReadTypedOnOff(bad)) << bad;
  }
  // The bus's own words stay exact: a script's typo is its error.
  EXPECT_FALSE(remote::ParseMode("BREATHE"));
  // The strict parsers keep refusing what the typed readers accept.
  EXPECT_FALSE(remote::ParseColor("red"));
  EXPECT_FALSE(remote::ParseOnOff("ON"));
}

TEST(RemoteCommand, SetTakesWhatAPersonTypes) {
  // ParseCommand reads values with the typed readers, so the case and the colour form do not
  // matter.
  const auto c = ParseCommand({"set", "--mode", "BREATHE", "--zones=Both", "--color", "#F00",
                               "--lights", "ON", "--music=Off", "--start-at-login", "oN"});
  ASSERT_EQ(c.error, "");
  EXPECT_EQ(c.set.mode, 3);
  EXPECT_EQ(c.set.zones, 3);
  EXPECT_EQ(c.set.color, (Rgb{255, 0, 0}));
  EXPECT_EQ(c.set.lights, true);
  EXPECT_EQ(c.set.music, false);
  EXPECT_EQ(c.set.startAtLogin, true);
  EXPECT_TRUE(ParseCommand({"set", "--lights", "Toggle"}).set.toggleLights);
  EXPECT_EQ(ParseCommand({"set", "--color=0xff0000"}).set.color, (Rgb{255, 0, 0}));
  // "navy" is 0, 0, 128.
  EXPECT_EQ(ParseCommand({"set", "--color", "navy"}).set.color, (Rgb{0, 0, 128}));
}

// `lumora set --version` is a person asking which Lumora this is; --help
// still wins over it.
TEST(RemoteCommand, VersionAfterACommandAsksForTheVersion) {
  // A version flag after the command asks for the version even where it stands in the place of an
  // option's value, and it is not an error.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"set", "--version"},
                                               {"get", "-v"},
                                               {"set", "--mode", "--version"}}) {
    const auto c = ParseCommand(args);
    EXPECT_TRUE(c.version) << testing::PrintToString(args);
    EXPECT_EQ(c.error, "") << testing::PrintToString(args);
  }
  // With both flags, help wins and version is cleared.
  const auto both = ParseCommand({"set", "--version", "--help"});
  EXPECT_TRUE(both.help);
  EXPECT_FALSE(both.version);
  EXPECT_FALSE(ParseCommand({"set", "--mode", "flash"}).version);
}

TEST(RemoteCommand, GetTakesPropertiesInAnyCaseAndJson) {
  // Properties keep the order they are given in, and --json may sit among them.
  const auto c = ParseCommand({"get", "mode", "--json", "LEFTCOLOR"});
  ASSERT_EQ(c.error, "");
  EXPECT_TRUE(c.json);
  EXPECT_EQ(c.properties, (std::vector<std::string>{"Mode", "LeftColor"}));
  // get with no names gives an empty list.
  EXPECT_TRUE(ParseCommand({"get"}).properties.empty());
  EXPECT_TRUE(ParseCommand({"quit", "--help"}).help);
  // A help flag silences the usage error of an invalid value before it.
  EXPECT_TRUE(ParseCommand({"set", "--mode", "nonsense", "-h"}).error.empty());
}

TEST(RemoteCommand, PresetTakesItsActionInAnyCaseAndNamesAsTyped) {
  // The action word ignores case; the name is passed through as typed, with spaces, quotes, '='
  // and '|' kept.
  const ParsedCommand apply = ParseCommand({"preset", "Apply", "  night = 1 | \"x\" "});
  EXPECT_EQ(apply.error, "");
  EXPECT_EQ(apply.kind, CommandKind::kPreset);
  EXPECT_EQ(apply.presetAction, PresetAction::kApply);
  EXPECT_EQ(apply.presetNames, std::vector<std::string>{"  night = 1 | \"x\" "});
  // rename takes the old name first, then the new one.
  const ParsedCommand rename = ParseCommand({"preset", "rename", "a", "b"});
  EXPECT_EQ(rename.presetAction, PresetAction::kRename);
  EXPECT_EQ(rename.presetNames, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ParseCommand({"preset", "list"}).presetAction, PresetAction::kList);
}

// Each message is compared whole, so its wording is part of what the command line promises.
TEST(RemoteCommand, UsageErrorsSayWhatWasWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{}, "no command given"},
      {{"sett"}, "unknown command 'sett'"},
      {{"set"}, "set needs at least one option"},
      {{"set", "--mode"}, "option --mode needs a value"},
      {{"set", "--mode", "loud"},
       "--mode: 'loud' is not one of off, bright, flash, breathe, "
       "auto1, auto2"},
      {{"set", "--zones=middle"}, "--zones: 'middle' is not one of right, left, both"},
      {{"set", "--color", "reddish"},
       "--color: 'reddish' is not a colour #rrggbb, #rgb, 0xrrggbb or one of black, silver, gray, "
       "grey, white, maroon, red, purple, fuchsia, magenta, green, lime, olive, yellow, navy, "
       "blue, teal, aqua, cyan"},
      {{"set", "--lights", "Toggled"}, "--lights: 'Toggled' is not on, off or toggle"},
      {{"set", "--brightness", "101"}, "--brightness: '101' is not a whole number 0..100"},
      {{"set", "--interval", "256"}, "--interval: '256' is not a whole number 0..255"},
      {{"set", "--lights", "yes"}, "--lights: 'yes' is not on, off or toggle"},
      {{"set", "--lights", "toggle", "--lights", "on"}, "option --lights given twice"},
      {{"set", "--mode", "flash", "--mode=bright"}, "option --mode given twice"},
      {{"set", "--colour", "#000000"}, "unknown option --colour"},
      {{"set", "--start-at-login", "toggle"}, "--start-at-login: 'toggle' is not on or off"},
      {{"set", "--lights-off-when-locked=on", "--lights-off-when-locked=off"},
       "option --lights-off-when-locked given twice"},
      {{"set", "mode", "flash"}, "unexpected argument 'mode'"},
      {{"set", "--"}, "unexpected argument '--'"},
      {{"get", "Colour"}, "unknown property 'Colour'"},
      {{"get", "--yaml"}, "unknown option '--yaml'"},
      {{"show", "now"}, "unexpected argument 'now'"},
      {{"preset"}, "preset needs one of list, save, apply, delete, rename"},
      {{"preset", "load", "x"}, "unknown preset action 'load'"},
      {{"preset", "list", "x"}, "preset list takes no name"},
      {{"preset", "apply"}, "preset apply needs one name (quote it if it has spaces)"},
      {{"preset", "save", "late", "night"},
       "preset save needs one name (quote it if it has spaces)"},
      {{"preset", "rename", "a"}, "preset rename needs the old name and the new one"},
      {{"quit", "--force"}, "unexpected argument '--force'"},
  };
  // The error alone is checked; the message names the args of any case that fails.
  for (const Case& c : cases) {
    EXPECT_EQ(ParseCommand(c.args).error, c.error) << testing::PrintToString(c.args);
  }
}

}  // namespace
