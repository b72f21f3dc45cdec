/*
 * Encodes output reports into a fixed buffer and checks exactly which of its first nine bytes each
 * encoder writes, and that later bytes keep whatever they held. Lighting reports depend on mode,
 * zone mask, colour and Interval; out-of-range modes write nothing.
 */
#include "lighting/reports.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Buffer = std::array<uint8_t, kOutputReportSize>;

std::vector<int> Head(const Buffer& b, int n = 9) {
  return std::vector<int>(b.begin(), b.begin() + n);
}

// Only bytes 0..8 may ever be written.
void ExpectTailUntouched(const Buffer& b, uint8_t fill) {
  for (std::size_t i = 9; i < b.size(); ++i) ASSERT_EQ(b[i], fill) << "byte " << i;
}

// Only a single-zone mask maps to a wire code; both zones, none or anything else give 0.
TEST(WireZoneCode, FromMask) {
  EXPECT_EQ(WireZoneCode(1), 1);
  EXPECT_EQ(WireZoneCode(2), 2);
  for (int mask : {3, 0, 4, -1, 255}) EXPECT_EQ(WireZoneCode(mask), 0) << mask;
}

TEST(LightingReport, BrightRedBothZones) {
  Buffer b{};
  ASSERT_TRUE(EncodeLightingReport(b, 1, 3, 0, 100, 100, 50));
  // Bytes: 0, mode, zone code, 5, red, green, blue, Interval (50 is 0x32), 0xFF.
  EXPECT_EQ(Head(b), (std::vector<int>{0x00, 0x01, 0x00, 0x05, 0xFF, 0x00, 0x00, 0x32, 0xFF}));
  ExpectTailUntouched(b, 0);

  ASSERT_TRUE(EncodeLightingReport(b, 1, 2, 0, 100, 100, 50));
  EXPECT_EQ(b[2], 0x02);
  ASSERT_TRUE(EncodeLightingReport(b, 1, 1, 0, 100, 100, 50));
  EXPECT_EQ(b[2], 0x01);
}

TEST(LightingReport, BytesNotNamedKeepTheirContents) {
  Buffer b;
  b.fill(0xAA);
  ASSERT_TRUE(EncodeLightingReport(b, 1, 3, 0, 100, 100, 50));
  // Auto after Bright: bytes 6..8 still hold blue, Interval and 0xFF of the colour report.
  ASSERT_TRUE(EncodeLightingReport(b, 4, 3, 0, 100, 100, 50));
  // Auto writes only bytes 0..5: 2 in byte 3, Interval in byte 4 and 0xFF in byte 5.
  EXPECT_EQ(Head(b), (std::vector<int>{0x00, 0x04, 0x00, 0x02, 0x32, 0xFF, 0x00, 0x32, 0xFF}));
  ExpectTailUntouched(b, 0xAA);

  // Off after Flash: only bytes 1 and 2 change.
  ASSERT_TRUE(EncodeLightingReport(b, 2, 3, 240, 100, 100, 7));
  const Buffer flash = b;
  // Mode 0 clears byte 1 and writes mask 1's code in byte 2; restoring those two gives back the
  // Flash report unchanged.
  ASSERT_TRUE(EncodeLightingReport(b, 0, 1, 120, 100, 100, 99));
  EXPECT_EQ(b[1], 0x00);
  EXPECT_EQ(b[2], 0x01);
  b[1] = flash[1];
  b[2] = flash[2];
  EXPECT_EQ(b, flash);
}

TEST(LightingReport, ColourAndIntervalBytes) {
  Buffer b{};
  // Brightness 0: black in every colour mode.
  for (int mode : {1, 2, 3}) {
    ASSERT_TRUE(EncodeLightingReport(b, mode, 3, 200, 80, 0, 10));
    EXPECT_EQ(Head(b), (std::vector<int>{0, mode, 0, 5, 0, 0, 0, 10, 0xFF})) << mode;
  }
  // Brightness 50 on red: (127, 0, 0), truncated.
  ASSERT_TRUE(EncodeLightingReport(b, 3, 3, 0, 100, 50, 0));
  EXPECT_EQ(Head(b), (std::vector<int>{0, 3, 0, 5, 127, 0, 0, 0, 0xFF}));
  // Interval 255 in byte 7 (colour) and byte 4 (Auto); only its low 8 bits.
  ASSERT_TRUE(EncodeLightingReport(b, 2, 3, 0, 100, 100, 255));
  EXPECT_EQ(b[7], 0xFF);
  ASSERT_TRUE(EncodeLightingReport(b, 5, 3, 0, 100, 100, 255));
  EXPECT_EQ(b[4], 0xFF);
  ASSERT_TRUE(EncodeLightingReport(b, 5, 3, 0, 100, 100, 0x132));
  EXPECT_EQ(b[4], 0x32);
}

TEST(LightingReport, ModeOutsideRangeWritesNothing) {
  Buffer b;
  b.fill(0x5C);
  const Buffer before = b;
  for (int mode : {6, 7, -1, 255}) {
    // A false return means no byte was written, not even the mode.
    EXPECT_FALSE(EncodeLightingReport(b, mode, 3, 0, 100, 100, 50)) << mode;
    EXPECT_EQ(b, before) << mode;
  }
}

TEST(OtherReports, MusicFrameAndSimpleCommands) {
  Buffer b;
  b.fill(0x77);
  EncodeMusicFrameReport(b, kWireZoneLeft, Rgb{127, 1, 254}, 50);
  // The left zone gives wire code 2, the right 1; the last argument goes to byte 7 as given.
  EXPECT_EQ(Head(b), (std::vector<int>{0, 1, 2, 5, 127, 1, 254, 50, 0xFF}));
  EncodeMusicFrameReport(b, kWireZoneRight, Rgb{0, 0, 0}, 255);
  EXPECT_EQ(Head(b), (std::vector<int>{0, 1, 1, 5, 0, 0, 0, 255, 0xFF}));
  ExpectTailUntouched(b, 0x77);

  const Buffer frame = b;
  struct {
    void (*encode)(OutputReport);
    int command, zone;
  } simple[] = {
      {EncodeSaveColorReport, 6, 1}, {EncodeAttachReport, 7, 0}, {EncodeAcknowledgeReport, 8, 0}};
  // Each simple command writes only bytes 0..2, so starting from the music frame shows every later
  // byte left as it was.
  for (const auto& s : simple) {
    b = frame;
    s.encode(b);
    Buffer expected = frame;
    expected[0] = 0;
    expected[1] = uint8_t(s.command);
    expected[2] = uint8_t(s.zone);
    EXPECT_EQ(b, expected) << "command " << s.command;
  }
}

}  // namespace
