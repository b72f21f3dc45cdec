// The report-descriptor parser: input report length as the pad's host API
// counts it (report-id byte included) and numbered/unnumbered reports.
#include "platform/linux/hid_descriptor.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/fake_sysfs.h"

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
             true,
             true,
             33},
        // Bits add up within a report and round up to whole bytes: 8 + 4 bits.
        Case{"bitsRoundUp",
             {0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0x75, 0x04, 0x81, 0x03},
             true,
             false,
             3},
        // Output and feature items do not count.
        Case{"noInput", {0x75, 0x08, 0x95, 0x40, 0x91, 0x02, 0xB1, 0x02}, true, false, 0},
        // Push keeps size 8 / count 2; the pushed size 1 applies to one input only.
        Case{"pushPop",
             {0x75, 0x08, 0x95, 0x02, 0xA4, 0x75, 0x01, 0x81, 0x02, 0xB4, 0x81, 0x02},
             true,
             false,
             4},
        // A long item (0xFE, size 2, tag) is skipped whole; a 4-byte count item.
        Case{"longAnd4ByteItems",
             {0xFE, 0x02, 0x10, 0x81, 0x02, 0x75, 0x08, 0x97, 0x10, 0x00, 0x00, 0x00, 0x81, 0x02},
             true,
             false,
             17},
        // Absurd sizes are capped instead of wrapping.
        Case{"hugeCapped",
             {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02},
             true,
             false,
             65535},
        Case{"truncatedItem", {0x75, 0x08, 0x96, 0x40}, false, false, 0},
        Case{"truncatedLongItem", {0xFE, 0x05, 0x10, 0x00}, false, false, 0},
        Case{"popWithoutPush", {0xB4}, false, false, 0},
        Case{"reportIdZero", {0x85, 0x00}, false, false, 0}, Case{"empty", {}, true, false, 0},
        Case{"endCollectionWithoutCollection", {0xC0}, false, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// What the top-level collections are, and the output report length: the
// link never opens an interface whose collections are all keyboards or mice,
// and skips one whose output report cannot hold the pad's commands.
struct CollectionCase {
  const char* name;
  std::vector<uint8_t> descriptor;
  uint32_t topLevel;
  uint32_t keyboardOrMouse;
  bool keyboardOrMouseOnly;
  uint16_t outputLength;
};

class CollectionCases : public ::testing::TestWithParam<CollectionCase> {};

TEST_P(CollectionCases, TellKeyboardsAndMiceFromTheRest) {
  using lumora::test::Concat;
  const CollectionCase& c = GetParam();
  plat::HidDescriptorSummary s;
  ASSERT_TRUE(plat::ParseHidReportDescriptor(c.descriptor.data(), c.descriptor.size(), s));
  EXPECT_EQ(s.topLevelCollections, c.topLevel);
  EXPECT_EQ(s.keyboardOrMouseCollections, c.keyboardOrMouse);
  EXPECT_EQ(s.KeyboardOrMouseOnly(), c.keyboardOrMouseOnly);
  EXPECT_EQ(s.outputReportLength, c.outputLength);
}

using lumora::test::Concat;
using lumora::test::KeyboardDescriptor;
using lumora::test::MouseDescriptor;
using lumora::test::VendorDescriptor;

INSTANTIATE_TEST_SUITE_P(
    Parser, CollectionCases,
    ::testing::Values(
        CollectionCase{"vendor", VendorDescriptor(64), 1, 0, false, 65},
        CollectionCase{"vendorWithoutOutput", VendorDescriptor(64, 0, 0), 1, 0, false, 0},
        CollectionCase{"vendorShortOutput", VendorDescriptor(64, 0, 8), 1, 0, false, 9},
        CollectionCase{"keyboard", KeyboardDescriptor(), 1, 1, true, 2},
        // The mouse's pointer collection is nested: one top-level collection.
        CollectionCase{"mouse", MouseDescriptor(), 1, 1, true, 0},
        CollectionCase{"keyboardAndMouse", Concat(KeyboardDescriptor(1), MouseDescriptor(2)), 2, 2,
                       true, 2},
        // A vendor collection beside a keyboard: reachable only through this
        // interface, so it is not the system's input alone.
        CollectionCase{"keyboardAndVendor", Concat(KeyboardDescriptor(1), VendorDescriptor(64, 2)),
                       2, 1, false, 65},
        CollectionCase{"vendorAndMouse", Concat(VendorDescriptor(64, 2), MouseDescriptor(1)), 2, 1,
                       false, 65},
        // A 4-byte usage carries its page: Generic Desktop / Keyboard.
        CollectionCase{"extendedUsageKeyboard",
                       {0x06, 0x00, 0xFF, 0x0B, 0x06, 0x00, 0x01, 0x00, 0xA1, 0x01, 0xC0},
                       1,
                       1,
                       true,
                       0},
        // Usage 6 of another page is not a keyboard; nor is a collection
        // whose usage was given before an earlier main item.
        CollectionCase{
            "usage6OfVendorPage", {0x06, 0x00, 0xFF, 0x09, 0x06, 0xA1, 0x01, 0xC0}, 1, 0, false, 0},
        CollectionCase{
            "staleUsage",
            {0x05, 0x01, 0x09, 0x06, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0xA1, 0x01, 0xC0},
            1,
            0,
            false,
            0},
        CollectionCase{"noCollection", {0x75, 0x08, 0x95, 0x02, 0x81, 0x02}, 0, 0, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SysfsText, HidIdAndDevNumber) {
  uint16_t v = 0, p = 0;
  EXPECT_TRUE(plat::ParseHidUeventId("DRIVER=x\nHID_ID=0003:0000FFF0:00000A01\n", v, p));
  EXPECT_EQ(v, 0xFFF0);
  EXPECT_EQ(p, 0x0A01);
  for (const char* bad : {"HID_ID=0003:0000FFF0:00000A0", "HID_ID=0003:0001FFF0:00000A01",
                          "HID_ID=0003-0000FFF0:00000A01", "XHID_ID=0003:0000FFF0:00000A01", ""})
    EXPECT_FALSE(plat::ParseHidUeventId(bad, v, p)) << bad;

  unsigned major = 0, minor = 0;
  EXPECT_TRUE(plat::ParseDevNumber("245:12\n", major, minor));
  EXPECT_EQ(major, 245u);
  EXPECT_EQ(minor, 12u);
  for (const char* bad : {"245", "245:", ":1", "24a:1", "1:2:3", "1234567890:1", "245:1\n\n"})
    EXPECT_FALSE(plat::ParseDevNumber(bad, major, minor)) << bad;
}

}  // namespace
