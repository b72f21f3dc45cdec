// Discovery without threads: the identity rule, enumeration order, path
// identity across replugs, which interfaces are opened at all (keyboards,
// mice, report lengths), skipped candidates, permission failures, a node
// swapped under the link, and that polling and plugging leak no descriptor.
#include <accepted_ids.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <utility>

#include "link/MyHidClass.h"
#include "platform/sim_pad.h"
#include "tests/support/fake_sysfs.h"

namespace {

using namespace lumora::config;
using lumora::test::Concat;
using lumora::test::FakeSysfs;
using lumora::test::KeyboardDescriptor;
using lumora::test::MouseDescriptor;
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

INSTANTIATE_TEST_SUITE_P(Link, IdentityRule,
                         ::testing::Values(IdentityCase{kVendorA, kProductA1, true},
                                           IdentityCase{kVendorA, kProductA2, true},
                                           IdentityCase{kVendorA, kProductA3, true},
                                           IdentityCase{kVendorB, kProductB1, true},
                                           // Identities crossed between the two vendors.
                                           IdentityCase{kVendorA, kProductB1, false},
                                           IdentityCase{kVendorB, kProductA1, false},
                                           IdentityCase{kVendorB, kProductA3, false},
                                           // Product or vendor swapped, or another device.
                                           IdentityCase{kProductA1, kVendorA, false},
                                           IdentityCase{kVendorA, 0, false},
                                           IdentityCase{0, kProductA1, false},
                                           IdentityCase{kForeignVendor, kForeignProduct, false}));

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
    ::testing::Values(SkipCase{"capabilities",
                               [](plat::SimPad& p) { p.SetFailCapabilities(true); }},
                      SkipCase{"attributes", [](plat::SimPad& p) { p.SetFailAttributes(true); }},
                      SkipCase{"open", [](plat::SimPad& p) { p.SetFailOpen(true); }},
                      // Longer than the 65-byte buffers: skipped, never clamped.
                      SkipCase{"reportOver65", [](plat::SimPad& p) { p.SetReportLength(66); }},
                      // Too short for the state report's zone code (byte 16).
                      SkipCase{"reportUnder17", [](plat::SimPad& p) { p.SetReportLength(16); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkDiscovery, NothingIsWrittenWhileClosedAndAListThatCannotBeObtainedForgetsThePad) {
  plat::SimPad& pad = hid.AddPad(Id(kVendorA), Id(kProductA1));
  link.SendOutputReport();  // nothing open: nothing written
  EXPECT_TRUE(pad.Outputs().empty());

  pad.SetReportLength(33);
  pad.Unplug();
  pad.Plug();
  Poll(link);
  ASSERT_EQ(link.m_open, 1);
  EXPECT_EQ(link.m_reportLength, 33);

  // The list cannot be obtained: the pad is forgotten though its handles still
  // work, and no report goes out until it is found again.
  hid.SetFailEnumeration(true);
  EXPECT_FALSE(link.IsStillPresent());
  EXPECT_EQ(link.m_open, 0);
  link.SendOutputReport();
  EXPECT_TRUE(pad.Outputs().empty());
  EXPECT_FALSE(link.FindAndOpen());
  hid.SetFailEnumeration(false);
  ASSERT_TRUE(link.FindAndOpen());
  EXPECT_EQ(link.m_devicePath, pad.Paths()[0]);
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
  for (int n = 0; n < 19; ++n)
    fs.AddNode(n, kForeignVendor, static_cast<uint16_t>(n), VendorDescriptor(8));
  const std::string firstPath = fs.AddNode(19, Id(kVendorA), Id(kProductA2), VendorDescriptor(64));
  auto hid = plat::MakeHidrawAccess(fs.SysRoot(), fs.DevRoot(), fs.Inspector());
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
  link.reset();  // the teardown closes what is still held, and the link's four events
  EXPECT_EQ(OpenFdCount(), fds - 4);
}

// ---- The hidraw backend on fake sysfs trees ---------------------------------

// A HID access layer in front of the real one that can act between the
// enumeration and the opens, and fail chosen opens.
class Intercept : public plat::HidAccess {
 public:
  explicit Intercept(plat::HidAccess& inner) : m_inner(inner) {}
  std::function<void()> afterEnumerate;         // runs once, then is cleared
  std::function<bool(plat::HidOpenMode)> fail;  // true: that open fails

  bool Enumerate(std::vector<plat::HidInterfaceInfo>& out) override {
    const bool ok = m_inner.Enumerate(out);
    if (afterEnumerate) std::exchange(afterEnumerate, nullptr)();
    return ok;
  }
  plat::HidHandle Open(const std::string& path, plat::HidOpenMode mode,
                       plat::HidOpenError* error) override {
    if (fail && fail(mode)) {
      if (error) *error = plat::HidOpenError::kOther;
      return plat::kInvalidHidHandle;
    }
    return m_inner.Open(path, mode, error);
  }
  bool GetAttributes(plat::HidHandle h, plat::HidAttributes& out) override {
    return m_inner.GetAttributes(h, out);
  }
  bool GetInputReportLength(plat::HidHandle h, uint16_t& out) override {
    return m_inner.GetInputReportLength(h, out);
  }
  bool Write(plat::HidHandle h, const uint8_t* data, std::size_t length) override {
    return m_inner.Write(h, data, length);
  }
  plat::HidReadResult Read(plat::HidHandle h, uint8_t* buf, std::size_t length,
                           plat::WakeEvent& wake) override {
    return m_inner.Read(h, buf, length, wake);
  }
  void Close(plat::HidHandle h) override { m_inner.Close(h); }

 private:
  plat::HidAccess& m_inner;
};

class LinkOnSysfs : public ::testing::Test {
 protected:
  LinkOnSysfs() { FillAcceptedIds(*link); }
  FakeSysfs fs;
  std::unique_ptr<plat::HidAccess> hidraw =
      plat::MakeHidrawAccess(fs.SysRoot(), fs.DevRoot(), fs.Inspector());
  Intercept hid{*hidraw};
  std::unique_ptr<MyHidClass> link = std::make_unique<MyHidClass>(hid);
};

struct Node {
  uint16_t vendor, product;
  std::vector<uint8_t> descriptor;
};

struct ChoiceCase {
  const char* name;
  std::vector<Node> nodes;  // hidraw0, hidraw1, ...
  int chosen;               // index of the node taken; -1: none
};

class InterfaceChoice : public LinkOnSysfs, public ::testing::WithParamInterface<ChoiceCase> {};

// The first node that may be the pad is taken, and no other node is ever
// opened: not a keyboard or mouse of the pad, not another device.
TEST_P(InterfaceChoice, TakesTheFirstThatMayBeThePadAndOpensNothingElse) {
  const ChoiceCase& c = GetParam();
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < c.nodes.size(); ++i)
    paths.push_back(fs.AddNode(static_cast<int>(i), c.nodes[i].vendor, c.nodes[i].product,
                               c.nodes[i].descriptor));
  fs.OpenedNodes();  // the tree's own writes
  const int fds = OpenFdCount();
  for (int poll = 0; poll < 3; ++poll) Poll(*link);
  const std::set<std::string> opened = fs.OpenedNodes();
  if (c.chosen < 0) {
    EXPECT_EQ(link->m_open, 0);
    EXPECT_TRUE(opened.empty()) << *opened.begin();
    EXPECT_EQ(OpenFdCount(), fds);
  } else {
    ASSERT_EQ(link->m_open, 1);
    EXPECT_EQ(link->m_devicePath, paths[c.chosen]);
    EXPECT_EQ(opened, std::set<std::string>{"hidraw" + std::to_string(c.chosen)});
    EXPECT_EQ(OpenFdCount(), fds + 3);
  }
}

const uint16_t kA = Id(kVendorA), kA1 = Id(kProductA1), kB = Id(kVendorB), kB1 = Id(kProductB1);

INSTANTIATE_TEST_SUITE_P(
    Link, InterfaceChoice,
    ::testing::Values(
        ChoiceCase{
            "keyboardFirst", {{kA, kA1, KeyboardDescriptor()}, {kA, kA1, VendorDescriptor(64)}}, 1},
        ChoiceCase{
            "mouseFirst", {{kB, kB1, MouseDescriptor()}, {kB, kB1, VendorDescriptor(32)}}, 1},
        ChoiceCase{"vendorOnly", {{kA, kA1, VendorDescriptor(64)}}, 0},
        ChoiceCase{"keyboardAndMouseOnly",
                   {{kA, kA1, Concat(KeyboardDescriptor(1), MouseDescriptor(2))}},
                   -1},
        // One interface with the vendor collection beside a keyboard: the
        // vendor collection is reachable only there.
        ChoiceCase{"mixedKeyboardAndVendor",
                   {{kA, kA1, Concat(KeyboardDescriptor(1), VendorDescriptor(64, 2))}},
                   0},
        ChoiceCase{"foreignDevicesOnly",
                   {{kForeignVendor, kForeignProduct, VendorDescriptor(64)},
                    {kA, kB1, VendorDescriptor(64)}},
                   -1},
        // Report lengths: the state report needs 17 bytes in, a lighting
        // report 9 bytes out; nothing beyond the 65-byte buffers.
        ChoiceCase{"input16", {{kA, kA1, VendorDescriptor(15)}}, -1},
        ChoiceCase{"input17", {{kA, kA1, VendorDescriptor(16)}}, 0},
        ChoiceCase{"input66", {{kA, kA1, VendorDescriptor(65)}}, -1},
        ChoiceCase{"noInput",
                   {{kA,
                     kA1,
                     {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x40, 0x91, 0x02,
                      0xC0}}},
                   -1},
        ChoiceCase{"noOutput", {{kA, kA1, VendorDescriptor(64, 0, 0)}}, -1},
        // Output report bytes after the id: 7 cannot hold bytes 1..8.
        ChoiceCase{"output7", {{kA, kA1, VendorDescriptor(64, 0, 7)}}, -1},
        ChoiceCase{"output8", {{kA, kA1, VendorDescriptor(64, 0, 8)}}, 0},
        ChoiceCase{"tooShortThenGood",
                   {{kA, kA1, VendorDescriptor(8)}, {kA, kA1, VendorDescriptor(64)}},
                   1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkOnSysfs, APadThisUserMayNotOpenIsExplainedOnceAndTakenWhenAllowed) {
  fs.AddNode(0, kForeignVendor, kForeignProduct, VendorDescriptor(64));
  EXPECT_FALSE(link->FindAndOpen());
  EXPECT_EQ(link->m_accessDenied, 0);  // no pad: nothing to explain

  fs.AddNode(1, kA, kA1, VendorDescriptor(64));
  const std::string node = fs.DevRoot() + "/hidraw1";
  chmod(node.c_str(), 0);
  {
    lumora::test::WithoutFileAccessOverride asUser;
    testing::internal::CaptureStderr();
    for (int poll = 0; poll < 3; ++poll) {
      EXPECT_FALSE(link->IsStillPresent());
      EXPECT_FALSE(link->FindAndOpen());
      EXPECT_EQ(link->m_accessDenied, 1);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    // Said once, with the rule for the accepted ids and the reload command.
    EXPECT_EQ(log.find("may not open"), log.rfind("may not open")) << log;
    EXPECT_NE(
        log.find("SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"fff0\", ATTRS{idProduct}==\"0a01\", "
                 "TAG+=\"uaccess\""),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("/etc/udev/rules.d/70-lumora.rules"), std::string::npos);
    EXPECT_NE(
        log.find("sudo udevadm control --reload && sudo udevadm trigger --subsystem-match=hidraw"),
        std::string::npos);
    EXPECT_EQ(link->m_open, 0);
    EXPECT_EQ(link->m_writeHandle, plat::kInvalidHidHandle);
  }
  chmod(node.c_str(), 0600);  // the rule took effect
  Poll(*link);
  EXPECT_EQ(link->m_open, 1);
  EXPECT_EQ(link->m_accessDenied, 0);
}

TEST_F(LinkOnSysfs, ANodeSwappedForAnotherDeviceBeforeTheOpenIsRefused) {
  fs.AddNode(0, kA, kA1, VendorDescriptor(64));
  const int fds = OpenFdCount();
  // The pad goes and a device that must never be written takes hidraw0
  // between the enumeration and the open.
  hid.afterEnumerate = [&] {
    fs.RemoveNode(0);
    fs.AddNode(0, kForeignVendor, kForeignProduct, VendorDescriptor(64));
  };
  EXPECT_FALSE(link->FindAndOpen());
  EXPECT_EQ(link->m_open, 0);
  EXPECT_EQ(OpenFdCount(), fds);
  Poll(*link);  // the next poll sees the other device and leaves it alone
  EXPECT_EQ(link->m_open, 0);

  // Swapped for another accepted pad: refused this poll, taken at the next.
  fs.RemoveNode(0);
  fs.AddNode(0, kA, kA1, VendorDescriptor(64));
  hid.afterEnumerate = [&] {
    fs.RemoveNode(0);
    fs.AddNode(0, kB, kB1, VendorDescriptor(64));
  };
  EXPECT_FALSE(link->FindAndOpen());
  ASSERT_TRUE(link->FindAndOpen());
  EXPECT_EQ(link->m_vendorId, static_cast<int32_t>(kVendorB));
}

TEST_F(LinkOnSysfs, AFailedWriteOrReadHandleLeavesTheLinkClosedUntilTheNextPoll) {
  fs.AddNode(0, kA, kA1, VendorDescriptor(64));
  const int fds = OpenFdCount();
  for (plat::HidOpenMode failing : {plat::HidOpenMode::kWriteOnly, plat::HidOpenMode::kReadOnly}) {
    hid.fail = [failing](plat::HidOpenMode mode) { return mode == failing; };
    EXPECT_FALSE(link->FindAndOpen());
    EXPECT_EQ(link->m_open, 0);
    EXPECT_EQ(link->m_writeHandle, plat::kInvalidHidHandle);
    EXPECT_EQ(link->m_readHandle, plat::kInvalidHidHandle);
    EXPECT_EQ(OpenFdCount(), fds);  // the handles that did open were closed
  }
  hid.fail = nullptr;
  Poll(*link);
  EXPECT_EQ(link->m_open, 1);
  EXPECT_EQ(OpenFdCount(), fds + 3);
}

}  // namespace
