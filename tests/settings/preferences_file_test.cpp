// The preferences file and the autostart entry: what the reader makes of any
// text, that a written file reads back, and the entry's presence as a switch.
#include "settings/preferences_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace {
// One row of the reader table: the text handed to ParsePreferences, the preferences it must yield,
// and how many lines it must reject.
struct ReadCase {
  const char* name;
  std::string text;
  Preferences want;
  std::size_t ignored;  // how many notes
};

TEST(PreferencesFile, ReaderTable) {
  const Preferences off;
  const Preferences both{true, true};
  const Preferences locked{true, false};
  // The fields are given in order: lights off when locked, lights off while asleep, OpenRGB
  // server, port. With only "openrgb-server=on" read, the port is expected to be 6743.
  const Preferences server{false, false, true, 6743};
  const Preferences port7000{false, false, false, 7000};
  const Preferences all{true, true, true, 1};
  // Each rejected line adds one note and leaves its field at the default. "junk bytes" splits into
  // two lines, so it gets two notes. In the port case each of the five lines is refused, so the
  // port keeps its default and there are five notes.
  const ReadCase cases[] = {
      {"empty", "", off, 0},
      {"written", FormatPreferences(both), both, 0},
      {"crlf, blanks, comments", "# x\r\n  lights-off-when-locked = on \r\n\r\n", locked, 0},
      {"last of repeated keys", "lights-off-when-locked=1\nlights-off-when-locked=0\n", off, 0},
      {"unknown key", "colour=red\nlights-off-while-asleep=true", {false, true}, 1},
      {"no equals sign", "lights-off-when-locked\n", off, 1},
      {"bad value", "lights-off-when-locked=yes please\n", off, 1},
      {"junk bytes", std::string("\0\xff=\x01\n\x80\x80", 7), off, 2},
      {"key case matters", "Lights-Off-When-Locked=true\n", off, 1},
      {"OpenRGB server written", FormatPreferences(all), all, 0},
      {"OpenRGB server on", "openrgb-server=on\n", server, 0},
      {"port", "openrgb-port = 7000\n", port7000, 0},
      {"port 0, 65536, signed, hex, long",
       "openrgb-port=0\nopenrgb-port=65536\nopenrgb-port=+80\n"
       "openrgb-port=0x50\nopenrgb-port=000080\n",
       off, 5},
  };
  // A case fails only if both the parsed preferences and the number of notes match what it
  // expects.
  for (const ReadCase& c : cases) {
    const PreferencesRead read = ParsePreferences(c.text);
    EXPECT_EQ(read.preferences, c.want) << c.name;
    EXPECT_EQ(read.ignored.size(), c.ignored) << c.name;
  }
}

TEST(PreferencesFile, HugeFileReadsOnlyItsStart) {
  // A valid line first, then a megabyte of one line: the line counts, the
  // rest is one note, and the reader holds no more than its bound.
  TempDir dir("lumora-prefs");
  const std::string path = dir.Path() + "/p.conf";
  {
    std::ofstream out(path, std::ios::binary);
    // A newline ends the valid line, then 1 << 20 = 1048576 bytes of 'x' follow with no newline,
    // so the reader hits its bound partway through a line.
    out << "lights-off-while-asleep=true\n" << std::string(1 << 20, 'x');
  }
  const PreferencesRead read = ReadPreferencesFile(path);
  EXPECT_TRUE(read.preferences.lightsOffWhileAsleep);
  // The first note must mention "past", which marks the note about the part beyond the bound.
  ASSERT_EQ(read.ignored.size(), 2u);  // the cut line and the part past the bound
  EXPECT_NE(read.ignored[0].find("past"), std::string::npos);
}

TEST(PreferencesFile, WriteReadBackAndMissingFile) {
  TempDir dir("lumora-prefs");
  const std::string path = dir.Path() + "/" + kPreferencesFileName;
  // A file that does not exist gives the defaults and no notes, unlike a file that is there but
  // unreadable.
  const PreferencesRead none = ReadPreferencesFile(path);
  EXPECT_EQ(none.preferences, Preferences{});
  EXPECT_TRUE(none.ignored.empty());  // no file is no damage
  ASSERT_EQ(WritePreferencesFile(path, {false, true}), 0);
  EXPECT_EQ(ReadPreferencesFile(path).preferences, (Preferences{false, true}));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // Only the owner's read and write bits may be set, whatever the umask would allow.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A folder where the file should be: defaults and a note.
  const std::string folder = dir.Path() + "/folder";
  std::filesystem::create_directory(folder);
  // Opening a directory as the file gives the defaults plus exactly one note.
  const PreferencesRead wrong = ReadPreferencesFile(folder);
  EXPECT_EQ(wrong.preferences, Preferences{});
  EXPECT_EQ(wrong.ignored.size(), 1u);
}

TEST(AutostartEntry, WrittenRemovedAndHiddenIsOff) {
  TempDir dir("lumora-autostart");
  // The entry path sits under the given config directory. Its autostart folder does not exist yet,
  // so SetAutostart(path, true) must create it.
  const std::string path = AutostartPath(dir.Path() + "/config");
  EXPECT_FALSE(AutostartEnabled(path));
  // Switching off when there is no entry still returns 0.
  EXPECT_EQ(SetAutostart(path, false), 0);  // nothing to remove
  ASSERT_EQ(SetAutostart(path, true), 0);   // creates config/autostart
  EXPECT_TRUE(AutostartEnabled(path));
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("\nExec=lumora --background\n"), std::string::npos);
  // Turned off by another program the XDG way: off.
  std::ofstream(path, std::ios::app) << "Hidden=true\n";
  // A Hidden=true line appended after our own keys turns the entry off, even though the file still
  // exists.
  EXPECT_FALSE(AutostartEnabled(path));
  ASSERT_EQ(SetAutostart(path, false), 0);
  // Switching off deletes the file rather than rewriting it.
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(AutostartEntry, TurnedOffTheWaysDesktopsTurnItOff) {
  const std::string head = "[Desktop Entry]\nType=Application\nExec=lumora --background\n";
  // Each case is an entry text and whether AutostartTextEnabled must see it as on. Keys count only
  // inside the [Desktop Entry] group, the last repeated key wins, and blanks and a CR around a
  // value are trimmed.
  const struct {
    const char* name;
    std::string text;
    bool enabled;
  } cases[] = {
      {"ours", AutostartEntryText(), true},
      {"the demo's", AutostartEntryText(kDemoAutostart), true},
      {"GNOME's switch off", head + "X-GNOME-Autostart-enabled=false\n", false},
      {"GNOME's switch off, blanks and CRLF", head + "X-GNOME-Autostart-enabled = false \r\n",
       false},
      {"our entry switched off by GNOME's settings",
       AutostartEntryText() + "X-GNOME-Autostart-enabled=false\n", false},
      {"switched off and on again (the last counts)",
       head + "X-GNOME-Autostart-enabled=false\nX-GNOME-Autostart-enabled=true\n", true},
      {"removed (Hidden)", head + "Hidden=true\n", false},
      {"Hidden=false", head + "Hidden=false\n", true},
      {"keys of another group do not count", head + "[Desktop Action x]\nHidden=true\n", true},
      {"a comment does not count", head + "# Hidden=true\n", true},
      {"no group at all", "Hidden=true\n", true},
  };
  for (const auto& c : cases) EXPECT_EQ(AutostartTextEnabled(c.text), c.enabled) << c.name;
  // Turning it on writes an entry that is on, whatever was there.
  TempDir dir("lumora-autostart");
  // The second argument picks the file name, so the demo's entry gets its own file beside ours.
  const std::string path = AutostartPath(dir.Path(), kDemoAutostart.fileName);
  ASSERT_EQ(SetAutostart(path, true, kDemoAutostart), 0);
  std::ofstream(path, std::ios::app) << "X-GNOME-Autostart-enabled=false\n";
  EXPECT_FALSE(AutostartEnabled(path));
  // Switching on again must replace the whole file, because the appended "false" line would
  // otherwise still turn it off.
  ASSERT_EQ(SetAutostart(path, true, kDemoAutostart), 0);
  EXPECT_TRUE(AutostartEnabled(path));
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("\nExec=lumora-demo --background\n"), std::string::npos);
  EXPECT_EQ(path.substr(path.rfind('/') + 1), "org.lumora.LumoraDemo.desktop");
}
}  // namespace
