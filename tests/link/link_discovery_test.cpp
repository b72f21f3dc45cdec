// Discovery without threads: the identity rule, enumeration order, path
// identity across replugs, skipped candidates, the write path, and that
// polling and plugging leak no descriptor.
#include <accepted_ids.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "link/MyHidClass.h"
#include "platform/sim_pad.h"
#include "tests/hid/fake_sysfs.h"

namespace {

using namespace lumora::config;
using lumora::test::FakeSysfs;
using lumora::test::OpenFdCount;
using lumora::test::VendorDescriptor;

constexpr uint16_t kForeignVendor = 0x046D;
constexpr uint16_t kForeignProduct = 0xC077;

uint16_t Id(uint32_t id) { return static_cast<uint16_t>(id); }

// One pass of the monitor's poll, without its sleeps and threads.
void Poll(MyHidClass& link) {
  if (!link.IsStillPresent()) link.FindAndOpen();
}

class LinkDiscovery : public ::testing::Test {
 protected:
  LinkDiscovery() { FillAcceptedIds(link); }
  plat::SimHid hid;
  MyHidClass link{hid};
};

struct IdentityCase {
  uint32_t vendor, product;
  bool accepted;
};

class IdentityRule : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(IdentityRule, DecidesWhetherTheInterfaceIsOpened) {
  const IdentityCase& c = GetParam();
  plat::SimHid hid;
  hid.AddPad(Id(c.vendor), Id(c.product));
  MyHidClass link(hid);
  FillAcceptedIds(link);
  EXPECT_EQ(link.IsAccepted(Id(c.vendor), Id(c.product)), c.accepted);
  EXPECT_EQ(link.FindAndOpen(), c.accepted);
  EXPECT_EQ(link.m_open, c.accepted ? 1 : 0);
  EXPECT_EQ(hid.OpenHandles(), c.accepted ? 3 : 0);  // a rejected candidate is closed again
}

INSTANTIATE_TEST_SUITE_P(
    Link, IdentityRule,
    ::testing::Values(IdentityCase{kVendorA, kProductA1, true}, IdentityCase{kVendorA, kProductA2, true},
                      IdentityCase{kVendorA, kProductA3, true}, IdentityCase{kVendorB, kProductB1, true},
                      // Identities crossed between the two vendors.
                      IdentityCase{kVendorA, kProductB1, false}, IdentityCase{kVendorB, kProductA1, false},
                      IdentityCase{kVendorB, kProductA3, false},
                      // Product or vendor swapped, or another device.
                      IdentityCase{kProductA1, kVendorA, false}, IdentityCase{kVendorA, 0, false},
                      IdentityCase{0, kProductA1, false}, IdentityCase{kForeignVendor, kForeignProduct, false}));

TEST_F(LinkDiscovery, NoAcceptedDeviceLeavesNothingOpen) {
  hid.AddPad(kForeignVendor, kForeignProduct);
  EXPECT_FALSE(link.FindAndOpen());
  EXPECT_EQ(link.m_open, 0);
  EXPECT_STREQ(link.m_devicePath, "");
  EXPECT_EQ(link.m_device, plat::kInvalidHidHandle);
  EXPECT_FALSE(link.IsStillPresent());
  EXPECT_EQ(hid.OpenHandles(), 0);
}

TEST_F(LinkDiscovery, FirstAcceptedInEnumerationOrderAndPathIdentity) {
  hid.AddPad(kForeignVendor, kForeignProduct);
  plat::SimPad& first = hid.AddPad(Id(kVendorB), Id(kProductB1));
  first.SetInterfaceCount(2);  // two accepted interfaces: the first one is taken
  plat::SimPad& second = hid.AddPad(Id(kVendorA), Id(kProductA2));

  ASSERT_TRUE(link.FindAndOpen());
  EXPECT_EQ(link.m_devicePath, first.Paths()[0]);
  EXPECT_EQ(link.m_vendorId, static_cast<int32_t>(kVendorB));
  EXPECT_EQ(link.m_productId, static_cast<int32_t>(kProductB1));
  EXPECT_EQ(link.m_reportLength, 65);
  EXPECT_EQ(first.OpenHandles(), 3);

  // The other pad coming and going does not matter.
  second.Unplug();
  EXPECT_TRUE(link.IsStillPresent());
  second.Plug();
  EXPECT_TRUE(link.IsStillPresent());
  EXPECT_EQ(hid.OpenHandles(), 3);  // the probes were closed

  // The pad comes back with a new path: lost once, then the new one opens.
  const std::string oldPath = link.m_devicePath;
  second.Unplug();  // else its earlier instance would now come first
  first.Unplug();
  first.Plug();
  EXPECT_FALSE(link.IsStillPresent());
  EXPECT_EQ(link.m_open, 0);
  EXPECT_EQ(link.m_device, plat::kInvalidHidHandle);
  EXPECT_EQ(std::string(link.m_devicePath, sizeof link.m_devicePath),
            std::string(sizeof link.m_devicePath, '\0'));
  EXPECT_FALSE(link.IsStillPresent());
  ASSERT_TRUE(link.FindAndOpen());
  EXPECT_NE(oldPath, link.m_devicePath);
  EXPECT_EQ(link.m_devicePath, first.Paths()[0]);
  EXPECT_EQ(hid.OpenHandles(), 3);  // the old write and read handles were released
  EXPECT_TRUE(link.IsStillPresent());
}

// A candidate that fails a step is skipped with every handle it got closed,
// and the next accepted one is taken.
struct SkipCase {
  const char* name;
  void (*breakIt)(plat::SimPad&);
};

class SkippedCandidate : public LinkDiscovery, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(SkippedCandidate, IsClosedAndTheNextOneTaken) {
  plat::SimPad& broken = hid.AddPad(Id(kVendorA), Id(kProductA1));
  GetParam().breakIt(broken);
  EXPECT_FALSE(link.FindAndOpen());
  EXPECT_EQ(hid.OpenHandles(), 0);
  EXPECT_EQ(link.m_open, 0);
  EXPECT_EQ(link.m_writeHandle, plat::kInvalidHidHandle);
  EXPECT_EQ(link.m_readHandle, plat::kInvalidHidHandle);

  plat::SimPad& good = hid.AddPad(Id(kVendorA), Id(kProductA3));
  ASSERT_TRUE(link.FindAndOpen());
  EXPECT_EQ(link.m_devicePath, good.Paths()[0]);
  EXPECT_EQ(broken.OpenHandles(), 0);
  EXPECT_EQ(good.OpenHandles(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Link, SkippedCandidate,
    ::testing::Values(SkipCase{"capabilities", [](plat::SimPad& p) { p.SetFailCapabilities(true); }},
                      SkipCase{"attributes", [](plat::SimPad& p) { p.SetFailAttributes(true); }},
                      SkipCase{"open", [](plat::SimPad& p) { p.SetFailOpen(true); }},
                      // Longer than the 65-byte buffers: skipped, never clamped.
                      SkipCase{"reportOver65", [](plat::SimPad& p) { p.SetReportLength(66); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkDiscovery, SendOutputReportWritesExactlyTheReportLengthWhileOpen) {
  plat::SimPad& pad = hid.AddPad(Id(kVendorA), Id(kProductA1));
  for (int i = 0; i < 65; ++i) link.m_outReport[i] = static_cast<uint8_t>(i);

  link.SendOutputReport();  // nothing open: nothing written
  EXPECT_TRUE(pad.Outputs().empty());

  for (uint16_t length : {uint16_t{65}, uint16_t{9}, uint16_t{2}}) {
    pad.SetReportLength(length);
    pad.ClearOutputs();
    pad.Unplug();
    pad.Plug();
    Poll(link);  // forget the old plug (and open the new one)
    Poll(link);
    ASSERT_EQ(link.m_open, 1);
    EXPECT_EQ(link.m_reportLength, length);
    link.SendOutputReport();
    const auto outs = pad.Outputs();
    ASSERT_EQ(outs.size(), 1u);
    EXPECT_EQ(outs[0].length, length);
    EXPECT_EQ(0, std::memcmp(outs[0].bytes.data(), link.m_outReport, length));
  }

  // The list cannot be obtained: the pad is forgotten though its handles still
  // work, and no report goes out until it is found again.
  hid.SetFailEnumeration(true);
  EXPECT_FALSE(link.IsStillPresent());
  EXPECT_EQ(link.m_open, 0);
  pad.ClearOutputs();
  link.SendOutputReport();
  EXPECT_TRUE(pad.Outputs().empty());
  EXPECT_FALSE(link.FindAndOpen());
  hid.SetFailEnumeration(false);
  ASSERT_TRUE(link.FindAndOpen());
  EXPECT_EQ(link.m_devicePath, pad.Paths()[0]);
  link.SendOutputReport();
  EXPECT_EQ(pad.Outputs().size(), 1u);
  EXPECT_EQ(hid.OpenHandles(), 3);
}

TEST_F(LinkDiscovery, PollingAndPluggingLeakNothingWithTheSimulatedPad) {
  hid.AddPad(kForeignVendor, kForeignProduct);
  plat::SimPad& pad = hid.AddPad(Id(kVendorA), Id(kProductA1));
  const int fds = OpenFdCount();
  Poll(link);
  ASSERT_EQ(link.m_open, 1);
  for (int i = 0; i < 500; ++i) Poll(link);  // attached
  EXPECT_EQ(OpenFdCount(), fds + 3);
  pad.Unplug();
  for (int i = 0; i < 500; ++i) Poll(link);  // searching
  EXPECT_EQ(OpenFdCount(), fds);
  EXPECT_EQ(hid.OpenHandles(), 0);

  for (int i = 0; i < 200; ++i) {
    pad.Plug();
    Poll(link);
    ASSERT_EQ(link.m_open, 1);
    pad.Unplug();
    Poll(link);
    ASSERT_EQ(link.m_open, 0);
  }
  EXPECT_EQ(OpenFdCount(), fds);
  EXPECT_EQ(hid.OpenHandles(), 0);
}

TEST(LinkDiscoveryHidraw, PollingAndPluggingLeakNothingOnSysfs) {
  FakeSysfs fs;
  for (int n = 0; n < 19; ++n) fs.AddNode(n, kForeignVendor, static_cast<uint16_t>(n), VendorDescriptor(8));
  const std::string firstPath = fs.AddNode(19, Id(kVendorA), Id(kProductA2), VendorDescriptor(64));
  auto hid = plat::MakeHidrawAccess(fs.SysRoot(), fs.DevRoot());
  auto link = std::make_unique<MyHidClass>(*hid);
  FillAcceptedIds(*link);

  const int fds = OpenFdCount();
  Poll(*link);
  ASSERT_EQ(link->m_open, 1);
  EXPECT_EQ(link->m_devicePath, firstPath);
  EXPECT_EQ(link->m_reportLength, 65);
  for (int i = 0; i < 500; ++i) Poll(*link);
  EXPECT_EQ(OpenFdCount(), fds + 3);
  fs.RemoveNode(19);
  for (int i = 0; i < 500; ++i) Poll(*link);
  EXPECT_EQ(link->m_open, 0);
  EXPECT_EQ(OpenFdCount(), fds);

  std::string lastPath = firstPath;
  for (int i = 0; i < 200; ++i) {
    const std::string path = fs.AddNode(19, Id(kVendorA), Id(kProductA2), VendorDescriptor(64));
    ASSERT_NE(path, lastPath);  // a new instance at every plug
    lastPath = path;
    Poll(*link);
    ASSERT_EQ(link->m_devicePath, path);
    fs.RemoveNode(19);
    Poll(*link);
    ASSERT_EQ(link->m_open, 0);
  }
  EXPECT_EQ(OpenFdCount(), fds);
  fs.AddNode(19, Id(kVendorA), Id(kProductA2), VendorDescriptor(64));
  Poll(*link);
  ASSERT_EQ(link->m_open, 1);
  link.reset();  // the teardown closes what is still held, and the link's two events
  EXPECT_EQ(OpenFdCount(), fds - 2);
}

}  // namespace
