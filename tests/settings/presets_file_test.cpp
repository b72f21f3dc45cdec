// The presets file: names with every awkward character survive a write and a
// read; a typed name is trimmed and checked; a damaged line is skipped with a
// note naming it while the others are read; the bound and a folder in the
// file's place.
#include "settings/presets_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace {

// A lighting with every field away from its default, varied by `seed`.
Lighting SampleLighting(int seed) {
  Lighting l;
  l.wheel.hue = 123.456f + static_cast<float>(seed);
  l.wheel.saturation = 0.1f;
  l.wheel.value = 99.99f;
  l.wheel.hueMarker = {1, -2, 300, 4 + seed};
  l.wheel.satMarker = {5, 6, -7, 8};
  l.brightness = 42;
  l.interval = 200;
  l.zoneMask = 2;
  l.mode = 3;
  l.savedMode = 4;
  l.captureSound = true;
  l.left = {Rgb{1, 2, 3}, 5, 17};
  l.right = {Rgb{250, 128, static_cast<uint8_t>(seed)}, 2, 255};
  return l;
}

TEST(PresetsFile, AwkwardNamesRoundTrip) {
  const char* names[] = {
      "a=b",
      "x|y|z",
      "\"quoted\" and 'single'",
      "50% off",
      "%41 stays",
      "#not a comment",
      "back\\slash",
      "Nacht",
      "ночь",
      "夜の照明",
      "🌙 night 🌙",
      "a  b",
      "\xc2\xa0inner\xe3\x80\x80nbsp-free-ends",
  };
  std::vector<Preset> presets;
  int seed = 0;
  for (const char* raw : names) {
    const std::optional<std::string> name = PresetNameFrom(raw);
    ASSERT_TRUE(name) << raw;
    presets.push_back({*name, SampleLighting(seed++)});
  }
  const PresetsRead read = ParsePresets(FormatPresets(presets));
  EXPECT_TRUE(read.ignored.empty()) << read.ignored.front();
  EXPECT_EQ(read.presets, presets);
}

TEST(PresetsFile, NameRules) {
  struct Case {
    std::string typed;
    std::optional<std::string> want;
  };
  const std::string max64(64, 'n');
  std::string emoji64;
  for (int i = 0; i < 64; ++i) emoji64 += "🌙";  // 64 code points, 256 bytes
  const Case cases[] = {
      {"work", "work"},
      {"  work\t ", "work"},
      {"\xc2\xa0work\xe3\x80\x80", "work"},  // no-break and ideographic spaces trimmed
      {"Work", "Work"},                      // case kept
      {"", std::nullopt},
      {"   ", std::nullopt},
      {max64, max64},
      {max64 + "n", std::nullopt},
      {emoji64, emoji64},
      {emoji64 + "!", std::nullopt},
      {"two\nlines", std::nullopt},
      {"car\rriage", std::nullopt},
      {"in\ttab", std::nullopt},
      {"nul" + std::string(1, '\0'), std::nullopt},
      {"del\x7f", std::nullopt},
      {"c1\xc2\x85", std::nullopt},      // NEL
      {"ls\xe2\x80\xa8", std::nullopt},  // line separator
      {"bad\xff", std::nullopt},
      {"overlong\xc0\xaf", std::nullopt},
      {"surrogate\xed\xa0\x80", std::nullopt},
      {"cut\xe2\x82", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PresetNameFrom(c.typed), c.want) << c.typed;
}

TEST(PresetsFile, DamagedLinesAreSkippedAndNamed) {
  const std::vector<Preset> good = {{"one", SampleLighting(1)}, {"two", SampleLighting(2)}};
  const std::string one = FormatPresets({good[0]});
  const std::string lineOne = one.substr(one.find('\n') + 1);
  const std::string two = FormatPresets({good[1]});
  const std::string lineTwo = two.substr(two.find('\n') + 1);
  struct Case {
    const char* what;
    std::string bad;  // one line, between the two good ones (line 2)
  };
  const Case cases[] = {
      {"too few numbers", "short|1|2|3"},
      {"a number too many", lineOne.substr(0, lineOne.size() - 1) + "|0"},
      {"mode out of range", "m|0|0|0|0|0|0|0|0|0|0|0|0|0|1|9|0|0|0|0|0|0|0|0|0|0|0|0"},
      {"not a number", "n|x|0|0|0|0|0|0|0|0|0|0|0|0|1|1|0|0|0|0|0|0|0|0|0|0|0|0"},
      {"nan hue", "n|nan|0|0|0|0|0|0|0|0|0|0|0|0|1|1|0|0|0|0|0|0|0|0|0|0|0|0"},
      {"raw blank in a name", "a b|" + lineOne.substr(lineOne.find('|') + 1)},
      {"bad escape", "a%G1|" + lineOne.substr(lineOne.find('|') + 1)},
      {"escaped line feed", "a%0Ab|" + lineOne.substr(lineOne.find('|') + 1)},
      {"untrimmed name", "%20a|" + lineOne.substr(lineOne.find('|') + 1)},
      {"empty name", lineOne.substr(lineOne.find('|'))},
      {"a name read before", lineOne},
      {"junk", std::string("\x01\xff\0zz", 5) + "\n"},
  };
  for (const Case& c : cases) {
    std::string bad = c.bad;
    if (bad.back() != '\n') bad += '\n';
    const PresetsRead read = ParsePresets(lineOne + bad + "\r\n# comment\n" + lineTwo);
    EXPECT_EQ(read.presets, good) << c.what;
    ASSERT_EQ(read.ignored.size(), 1u) << c.what;
    EXPECT_EQ(read.ignored[0].rfind("line 2 ", 0), 0u) << c.what << ": " << read.ignored[0];
  }
}

TEST(PresetsFile, AtMostAHundred) {
  std::vector<Preset> many;
  for (int i = 0; i < 101; ++i) many.push_back({"p" + std::to_string(i), SampleLighting(i)});
  const PresetsRead read = ParsePresets(FormatPresets(many));
  ASSERT_EQ(read.presets.size(), kMaxPresets);
  EXPECT_EQ(read.presets.back().name, "p99");
  EXPECT_EQ(read.ignored.size(), 1u);
}

TEST(PresetsFile, BoundFolderAndMode) {
  TempDir dir("lumora-presets");
  const std::string path = dir.Path() + "/" + kPresetsFileName;
  // Missing: none, no note.
  EXPECT_TRUE(ReadPresetsFile(path).presets.empty());
  EXPECT_TRUE(ReadPresetsFile(path).ignored.empty());

  // Written whole, the owner's only.
  const std::vector<Preset> two = {{"night", SampleLighting(1)}, {"work", SampleLighting(2)}};
  ASSERT_EQ(WritePresetsFile(path, two), 0);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadPresetsFile(path).presets, two);

  // Over the bound: the whole lines before it count, the rest is one note.
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << std::string(4 << 20, 'x');  // 4 MiB of one line
  }
  const PresetsRead big = ReadPresetsFile(path);
  EXPECT_EQ(big.presets, two);
  ASSERT_EQ(big.ignored.size(), 1u);
  EXPECT_NE(big.ignored[0].find("past"), std::string::npos);

  // A folder in its place: none, a note; a write fails and leaves it.
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  const PresetsRead folder = ReadPresetsFile(path);
  EXPECT_TRUE(folder.presets.empty());
  EXPECT_EQ(folder.ignored.size(), 1u);
  EXPECT_NE(WritePresetsFile(path, two), 0);
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

}  // namespace
