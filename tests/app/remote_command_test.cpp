// The scripting command line and its values: what is accepted, what is a
// usage error and what each error says.
#include "cli/remote_command.h"

#include <gtest/gtest.h>

#include "scripting/remote_values.h"

namespace {

using remote::CommandKind;
using remote::ParseCommand;

TEST(RemoteValues, AcceptExactlyTheDocumentedWords) {
  EXPECT_EQ(remote::ParseMode("off"), 0);
  EXPECT_EQ(remote::ParseMode("auto2"), 5);
  for (const char* bad : {"", "Bright", "bright ", "auto", "6", "auto3"}) {
    EXPECT_FALSE(remote::ParseMode(bad)) << bad;
  }
  EXPECT_EQ(remote::ParseZones("left"), 2);
  EXPECT_EQ(remote::ParseZones("right"), 1);
  EXPECT_EQ(remote::ParseZones("both"), 3);
  EXPECT_FALSE(remote::ParseZones("none"));
  EXPECT_EQ(remote::ModeName(6), "unknown");
  EXPECT_EQ(remote::ZonesName(0), "none");

  EXPECT_EQ(remote::ParseColor("#00fF88"), (Rgb{0, 255, 136}));
  for (const char* bad : {"00ff88", "#00ff8", "#00ff888", "#gg0000", "# 0ff88", "#-1ff88"}) {
    EXPECT_FALSE(remote::ParseColor(bad)) << bad;
  }
  EXPECT_EQ(remote::FormatColor({0, 255, 136}), "#00ff88");
  EXPECT_EQ(remote::FormatColor({-3, 300, 10}), "#00ff0a");

  EXPECT_EQ(remote::ParseNumber("0", 100), 0u);
  EXPECT_EQ(remote::ParseNumber("100", 100), 100u);
  EXPECT_EQ(remote::ParseNumber("007", 100), 7u);
  for (const char* bad : {"", "101", "-1", "+5", " 5", "5x", "99999999999999999999999"}) {
    EXPECT_FALSE(remote::ParseNumber(bad, 100)) << bad;
  }
  EXPECT_EQ(remote::PropertyName("leftcolor"), "LeftColor");
  EXPECT_FALSE(remote::PropertyName("LeftColour"));
}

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
  EXPECT_TRUE(ParseCommand({"set", "--lights=toggle"}).set.toggleLights);
  const auto p = ParseCommand({"set", "--lights-off-when-locked", "on",
                               "--lights-off-while-asleep=off", "--start-at-login", "on"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.set.lightsOffWhenLocked, true);
  EXPECT_EQ(p.set.lightsOffWhileAsleep, false);
  EXPECT_EQ(p.set.startAtLogin, true);
}

TEST(RemoteCommand, GetTakesPropertiesInAnyCaseAndJson) {
  const auto c = ParseCommand({"get", "mode", "--json", "LEFTCOLOR"});
  ASSERT_EQ(c.error, "");
  EXPECT_TRUE(c.json);
  EXPECT_EQ(c.properties, (std::vector<std::string>{"Mode", "LeftColor"}));
  EXPECT_TRUE(ParseCommand({"get"}).properties.empty());
  EXPECT_TRUE(ParseCommand({"quit", "--help"}).help);
  EXPECT_TRUE(ParseCommand({"set", "--mode", "nonsense", "-h"}).error.empty());
}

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
      {{"set", "--color", "red"}, "--color: 'red' is not a colour #rrggbb"},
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
      {{"quit", "--force"}, "unexpected argument '--force'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseCommand(c.args).error, c.error) << testing::PrintToString(c.args);
  }
}

}  // namespace
