// The report-descriptor parser: input report length as the pad's host API
// counts it (report-id byte included) and numbered/unnumbered reports.
#include <gtest/gtest.h>

#include <vector>

#include "platform/linux/hid_descriptor.h"
#include "tests/hid/fake_sysfs.h"

namespace {

struct Case {
  const char* name;
  std::vector<uint8_t> descriptor;
  bool ok;
  bool numbered;
  uint16_t length;
};

class DescriptorCases : public ::testing::TestWithParam<Case> {};

TEST_P(DescriptorCases, GivesLengthAndNumbering) {
  const Case& c = GetParam();
  plat::HidDescriptorSummary s;
  ASSERT_EQ(plat::ParseHidReportDescriptor(c.descriptor.data(), c.descriptor.size(), s), c.ok);
  if (!c.ok) return;
  EXPECT_EQ(s.numbered, c.numbered);
  EXPECT_EQ(s.inputReportLength, c.length);
}

INSTANTIATE_TEST_SUITE_P(
    Parser, DescriptorCases,
    ::testing::Values(
        Case{"unnumbered64", lumora::test::VendorDescriptor(64), true, false, 65},
        Case{"numbered64", lumora::test::VendorDescriptor(64, 3), true, true, 65},
        Case{"unnumbered8", lumora::test::VendorDescriptor(8), true, false, 9},
        // id 1: 8-byte input, id 2: 32-byte input -> largest + id byte.
        Case{"twoReportsLargestCounts",
             {0x75, 0x08, 0x85, 0x01, 0x95, 0x08, 0x81, 0x02, 0x85, 0x02, 0x95, 0x20, 0x81, 0x02},
             true, true, 33},
        // Bits add up within a report and round up to whole bytes: 8 + 4 bits.
        Case{"bitsRoundUp", {0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0x75, 0x04, 0x81, 0x03}, true, false, 3},
        // Output and feature items do not count.
        Case{"noInput", {0x75, 0x08, 0x95, 0x40, 0x91, 0x02, 0xB1, 0x02}, true, false, 0},
        // Push keeps size 8 / count 2; the pushed size 1 applies to one input only.
        Case{"pushPop",
             {0x75, 0x08, 0x95, 0x02, 0xA4, 0x75, 0x01, 0x81, 0x02, 0xB4, 0x81, 0x02}, true, false, 4},
        // A long item (0xFE, size 2, tag) is skipped whole; a 4-byte count item.
        Case{"longAnd4ByteItems",
             {0xFE, 0x02, 0x10, 0x81, 0x02, 0x75, 0x08, 0x97, 0x10, 0x00, 0x00, 0x00, 0x81, 0x02},
             true, false, 17},
        // Absurd sizes are capped instead of wrapping.
        Case{"hugeCapped", {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02},
             true, false, 65535},
        Case{"truncatedItem", {0x75, 0x08, 0x96, 0x40}, false, false, 0},
        Case{"truncatedLongItem", {0xFE, 0x05, 0x10, 0x00}, false, false, 0},
        Case{"popWithoutPush", {0xB4}, false, false, 0},
        Case{"reportIdZero", {0x85, 0x00}, false, false, 0},
        Case{"empty", {}, true, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
