// Which items a record restores: the reading order stops at the first field
// the record lacks. (The window applies these items; its tests check the
// controls.)
#include "settings/settings_record.h"

#include <gtest/gtest.h>

namespace {
// Builds SettingsFields as the file reader does: count is the number of non-empty pieces, and
// texts is cut to kFullRecordFields.
SettingsFields Fields(const std::string& line) {
  SettingsFields f;
  f.texts = SplitFields(line, "|");
  f.count = f.texts.size();
  // Only the texts are cut, so an 18-field line keeps count 18 while holding just the first
  // kFullRecordFields texts.
  if (f.texts.size() > kFullRecordFields) f.texts.resize(kFullRecordFields);
  return f;
}
}  // namespace

// The full record has 17 numbers in this order: wheel RGB, interval, zone mask, mode, capture
// sound, left RGB, right RGB, left mode, right mode, left interval, right interval.
TEST(SettingsRecord, SaveFormatsTheFullRecord) {
  SavedSettings s;
  s.wheelRgb = {127, 0, 0};
  s.interval = 80;
  s.zoneMask = 2;
  s.mode = 3;
  s.captureSound = 0;
  s.leftColor = {127, 0, 0};
  s.rightColor = {0, 0, 255};
  s.leftMode = 3;
  s.rightMode = 1;
  s.leftInterval = 80;
  s.rightInterval = 50;
  EXPECT_EQ(FormatFullRecord(s), "127|0|0|80|2|3|0|127|0|0|0|0|255|3|1|80|50");
  EXPECT_EQ(FormatSettingsRecord(kDefaultSettingsRecord), "255|0|0|50|3|1|0");
  // The smallest int32 is written as -2147483647 - 1 because the literal 2147483648 does not fit
  // in an int.
  const int32_t extremes[] = {-2147483647 - 1, 2147483647, -1};
  EXPECT_EQ(FormatSettingsRecord(extremes), "-2147483648|2147483647|-1");
}

// An 18th field beyond the full record is ignored, and the record is still complete.
TEST(SettingsRecord, FullShortAndThirteenFieldRecords) {
  const RestoredSettings full =
      ReadSettingsRecord(Fields("127|0|0|80|2|3|0|127|0|0|0|0|255|3|1|80|50|9"));
  ASSERT_TRUE(full.complete);
  EXPECT_EQ(*full.rightColor[2], 255);
  EXPECT_EQ(*full.leftMode, 3);
  EXPECT_EQ(*full.rightMode, 1);
  EXPECT_EQ(*full.rightInterval, 50);

  // In a 7-field record both zones take their values from the shared fields: the colour from the
  // wheel (0,255,0), the zone modes from mode (2) and the zone intervals from interval (10).
  const RestoredSettings shortRecord = ReadSettingsRecord(Fields("0|255|0|10|1|2|0"));
  ASSERT_TRUE(shortRecord.complete);
  EXPECT_EQ(*shortRecord.leftColor[1], 255);
  EXPECT_EQ(*shortRecord.rightColor[1], 255);
  EXPECT_EQ(*shortRecord.rightMode, 2);
  EXPECT_EQ(*shortRecord.rightInterval, 10);

  const RestoredSettings thirteen = ReadSettingsRecord(Fields("1|2|3|40|3|5|0|10|11|12|20|21|22"));
  ASSERT_TRUE(thirteen.complete);
  EXPECT_EQ(*thirteen.leftColor[0], 10);
  EXPECT_EQ(*thirteen.rightColor[2], 22);
  EXPECT_EQ(*thirteen.leftMode, 5);        // zone modes from field 6
  EXPECT_EQ(*thirteen.rightInterval, 40);  // zone Intervals from field 4
}

TEST(SettingsRecord, DamagedRecordsStopAtTheFirstMissingField) {
  // How far each record length gets, by the last item it still gives.
  struct Case {
    std::string line;
    // Each flag tells whether that item was restored.
    bool wheel, leftRed, leftBlue, rightRed, zoneModes, interval, mode;
  };
  const Case cases[] = {
      {"", false, false, false, false, false, false, false},
      {"1|2", false, false, false, false, false, false, false},
      {"1|2|3|4", true, true, true, true, false, false, false},   // colours only
      {"1|2|3|4|5|6", true, true, true, true, true, true, true},  // up to the mode
      {"1|2|3|4|5|6|7|8", true, true, false, false, false, false, false},
      {"1|2|3|4|5|6|7|8|9|10|11|12", true, true, true, true, false, false, false},
      {"1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16", true, true, true, true, true, false, false},
  };
  for (const Case& c : cases) {
    const RestoredSettings r = ReadSettingsRecord(Fields(c.line));
    EXPECT_FALSE(r.complete) << c.line;
    EXPECT_EQ(r.wheelRgb[2].has_value(), c.wheel) << c.line;
    EXPECT_EQ(r.leftColor[0].has_value(), c.leftRed) << c.line;
    EXPECT_EQ(r.leftColor[2].has_value(), c.leftBlue) << c.line;
    EXPECT_EQ(r.rightColor[0].has_value(), c.rightRed) << c.line;
    EXPECT_EQ(r.leftMode.has_value(), c.zoneModes) << c.line;
    EXPECT_EQ(r.interval.has_value(), c.interval) << c.line;
    EXPECT_EQ(r.mode.has_value(), c.mode) << c.line;
    // None of these records restores the capture sound, not even the ones that hold a seventh
    // field.
    EXPECT_FALSE(r.captureSound.has_value()) << c.line;
  }
  // 14 to 16 fields: the zone modes of fields 14.. are read one by one.
  const RestoredSettings fifteen =
      ReadSettingsRecord(Fields("1|2|3|4|5|6|7|8|9|10|11|12|13|14|15"));
  // With 15 fields, left mode is field 14 and right mode is field 15; left interval would be field
  // 16.
  EXPECT_EQ(*fifteen.leftMode, 14);
  EXPECT_EQ(*fifteen.rightMode, 15);
  EXPECT_FALSE(fifteen.leftInterval.has_value());
}
