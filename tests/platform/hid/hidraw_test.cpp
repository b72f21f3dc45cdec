// The hidraw backend against a fake sysfs tree: enumeration order, ids,
// lengths, skipped garbage, and reads/writes through FIFO device nodes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/hid.h"
#include "tests/support/fake_sysfs.h"

namespace {

using lumora::test::FakeSysfs;
using lumora::test::VendorDescriptor;

TEST(Hidraw, EnumeratesInNodeOrderAndSkipsGarbage) {
  FakeSysfs fs;
  const std::string p10 = fs.AddNode(10, 0xFFF0, 0x0A01, VendorDescriptor(64));
  const std::string p2 = fs.AddNode(2, 0x046D, 0xC077, VendorDescriptor(8, 1));
  const std::string p1 = fs.AddNode(1, 0xFFF1, 0x0B01, VendorDescriptor(32, 7));
  // Garbage the enumeration must step over:
  fs.AddNode(3, 1, 2, {0x96, 0x40});  // truncated descriptor
  const std::string p4 = fs.AddNode(4, 1, 2, VendorDescriptor(8));
  FakeSysfs::WriteFile(FakeSysfs::DeviceOf(p4) + "/uevent", "DRIVER=x\nHID_NAME=no id line\n");
  const std::string p5 = fs.AddNode(5, 1, 2, VendorDescriptor(8));
  FakeSysfs::WriteFile(FakeSysfs::DeviceOf(p5) + "/uevent", "HID_ID=0003:0000ZZZZ:00000002\n");
  const std::string p6 = fs.AddNode(6, 1, 2, VendorDescriptor(8));
  FakeSysfs::WriteFile(FakeSysfs::DeviceOf(p6) + "/uevent",
                       "HID_ID=0003:00010000:00000002\n");        // vendor over 16 bits
  std::filesystem::create_directory(fs.ClassDir() + "/hidraw7");  // no device link
  std::filesystem::create_directory(fs.ClassDir() + "/hidrawX");  // not a node name
  std::filesystem::create_directory(fs.ClassDir() + "/mouse0");

  auto hid = plat::MakeHidrawAccess(fs.SysRoot(), fs.DevRoot(), fs.Inspector());
  std::vector<plat::HidInterfaceInfo> list;
  ASSERT_TRUE(hid->Enumerate(list));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].path, p1);
  EXPECT_EQ(list[0].vendorId, 0xFFF1);
  EXPECT_EQ(list[0].productId, 0x0B01);
  EXPECT_EQ(list[0].inputReportLength, 33);
  EXPECT_EQ(list[1].path, p2);
  EXPECT_EQ(list[1].vendorId, 0x046D);
  EXPECT_EQ(list[1].inputReportLength, 9);
  EXPECT_EQ(list[2].path, p10);
  EXPECT_EQ(list[2].inputReportLength, 65);
  EXPECT_EQ(list[2].outputReportLength, 65);
  EXPECT_FALSE(list[2].keyboardOrMouseOnly);
  // The path names the plug (the instance part) and the node.
  EXPECT_TRUE(p10.ends_with(".0001/hidraw/hidraw10")) << p10;

  // Per-handle queries agree with the enumeration.
  const plat::HidHandle h = hid->Open(p10, plat::HidOpenMode::kReadWrite, nullptr);
  ASSERT_NE(h, plat::kInvalidHidHandle);
  plat::HidAttributes a;
  uint16_t length = 0;
  ASSERT_TRUE(hid->GetAttributes(h, a));
  ASSERT_TRUE(hid->GetInputReportLength(h, length));
  EXPECT_EQ(a.vendorId, 0xFFF0);
  EXPECT_EQ(a.productId, 0x0A01);
  EXPECT_EQ(length, 65);
  hid->Close(h);

  // A vanished path cannot be opened, also when the last enumeration saw it.
  fs.RemoveNode(10);
  EXPECT_EQ(hid->Open(p10, plat::HidOpenMode::kReadWrite, nullptr), plat::kInvalidHidHandle);
  ASSERT_TRUE(hid->Enumerate(list));
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(hid->Open(p10, plat::HidOpenMode::kReadWrite, nullptr), plat::kInvalidHidHandle);

  // Only what the last enumeration described is opened: a path it did not
  // see is refused, also by a backend that never enumerated.
  fs.OpenedNodes();
  auto fresh = plat::MakeHidrawAccess(fs.SysRoot(), fs.DevRoot(), fs.Inspector());
  EXPECT_EQ(fresh->Open(p2, plat::HidOpenMode::kReadWrite, nullptr), plat::kInvalidHidHandle);
  EXPECT_TRUE(fs.OpenedNodes().count("hidraw2") == 0);
}

TEST(Hidraw, ANodeSwappedOrReboundAfterTheEnumerationIsRefused) {
  FakeSysfs fs;
  const std::string pad = fs.AddNode(0, 0xFFF0, 0x0A01, VendorDescriptor(64));
  auto hid = plat::MakeHidrawAccess(fs.SysRoot(), fs.DevRoot(), fs.Inspector());
  std::vector<plat::HidInterfaceInfo> list;
  ASSERT_TRUE(hid->Enumerate(list));
  // Another device takes number 0 before the open: refused, nothing kept.
  fs.RemoveNode(0);
  fs.AddNode(0, 0x046D, 0xC077, VendorDescriptor(64));
  plat::HidOpenError why = plat::HidOpenError::kNone;
  EXPECT_EQ(hid->Open(pad, plat::HidOpenMode::kReadWrite, &why), plat::kInvalidHidHandle);
  EXPECT_EQ(why, plat::HidOpenError::kOther);

  // A rebind gives the same device folder a new node: a new path.
  const std::string before = fs.AddNode(1, 0xFFF0, 0x0A01, VendorDescriptor(64));
  ASSERT_TRUE(hid->Enumerate(list));
  const std::string after = fs.Rebind(1, 2);
  EXPECT_NE(after, before);
  EXPECT_EQ(FakeSysfs::DeviceOf(after), FakeSysfs::DeviceOf(before));
  EXPECT_EQ(hid->Open(before, plat::HidOpenMode::kReadWrite, nullptr), plat::kInvalidHidHandle);
  ASSERT_TRUE(hid->Enumerate(list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].path, after);
  const plat::HidHandle h = hid->Open(after, plat::HidOpenMode::kReadWrite, &why);
  EXPECT_NE(h, plat::kInvalidHidHandle);
  EXPECT_EQ(why, plat::HidOpenError::kNone);
  hid->Close(h);
}

TEST(Hidraw, ANodeThisUserMayNotOpenSaysSo) {
  FakeSysfs fs;
  const std::string path = fs.AddNode(0, 0xFFF0, 0x0A01, VendorDescriptor(64));
  chmod((fs.DevRoot() + "/hidraw0").c_str(), 0);
  auto hid = plat::MakeHidrawAccess(fs.SysRoot(), fs.DevRoot(), fs.Inspector());
  std::vector<plat::HidInterfaceInfo> list;
  ASSERT_TRUE(hid->Enumerate(list));
  plat::HidOpenError why = plat::HidOpenError::kNone;
  {
    lumora::test::WithoutFileAccessOverride asUser;
    EXPECT_EQ(hid->Open(path, plat::HidOpenMode::kReadWrite, &why), plat::kInvalidHidHandle);
  }
  EXPECT_EQ(why, plat::HidOpenError::kPermission);
}

// An opened node counts only as the character device whose number sysfs
// gives and whose kernel ids are the described ones; whatever differs, the
// open is refused and nothing stays open.
struct IdentityCase {
  const char* name;
  std::optional<plat::HidNodeIdentity> identity;  // nullopt: the info request fails
};
class NodeIdentity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(NodeIdentity, OnlyTheDescribedCharacterDeviceIsOpened) {
  FakeSysfs fs;
  const std::string path = fs.AddNode(0, 0xFFF0, 0x0A01, VendorDescriptor(64));
  auto hid = plat::MakeHidrawAccess(fs.SysRoot(), fs.DevRoot(), fs.Inspector());
  std::vector<plat::HidInterfaceInfo> list;
  ASSERT_TRUE(hid->Enumerate(list));
  fs.SetNodeIdentity(0, GetParam().identity);
  const int fds = lumora::test::OpenFdCount();
  const plat::HidHandle h = hid->Open(path, plat::HidOpenMode::kReadWrite, nullptr);
  const bool described = std::string(GetParam().name) == "theDescribedNode";
  EXPECT_EQ(h != plat::kInvalidHidHandle, described);
  hid->Close(h);
  EXPECT_EQ(lumora::test::OpenFdCount(), fds);
}

INSTANTIATE_TEST_SUITE_P(
    Hidraw, NodeIdentity,
    ::testing::Values(
        IdentityCase{"theDescribedNode", plat::HidNodeIdentity{true, 245, 0, 0xFFF0, 0x0A01}},
        IdentityCase{"notADevice", plat::HidNodeIdentity{false, 245, 0, 0xFFF0, 0x0A01}},
        IdentityCase{"anotherMinor", plat::HidNodeIdentity{true, 245, 1, 0xFFF0, 0x0A01}},
        IdentityCase{"anotherMajor", plat::HidNodeIdentity{true, 1, 0, 0xFFF0, 0x0A01}},
        IdentityCase{"anotherVendor", plat::HidNodeIdentity{true, 245, 0, 0xFFF1, 0x0A01}},
        IdentityCase{"anotherProduct", plat::HidNodeIdentity{true, 245, 0, 0xFFF0, 0x0A02}},
        IdentityCase{"notAHidrawNode", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The kernel's answer: a plain file is no device; /dev/null is one (1:3) but
// refuses the hidraw info request.
TEST(Hidraw, TheKernelInspectorTellsFilesAndForeignDevicesApart) {
  plat::HidNodeIdentity identity;
  const int file = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  EXPECT_TRUE(plat::InspectKernelNode(file, identity));
  EXPECT_FALSE(identity.characterDevice);
  close(file);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(null, 0);
  EXPECT_FALSE(plat::InspectKernelNode(null, identity));
  close(null);
}

TEST(Hidraw, ListThatCannotBeObtainedFails) {
  FakeSysfs fs;
  std::filesystem::remove_all(fs.ClassDir());
  auto hid = plat::MakeHidrawAccess(fs.SysRoot(), fs.DevRoot(), fs.Inspector());
  std::vector<plat::HidInterfaceInfo> list(1);
  EXPECT_FALSE(hid->Enumerate(list));
  EXPECT_TRUE(list.empty());
}

// The machine's own tree is known by what it is, however its path is
// spelled: a test that reaches it fails loudly.
class HidrawDeathTest : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(HidrawDeathTest, RealRootIsForbiddenInTests) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto hid = plat::MakeHidrawAccess(GetParam().first, GetParam().second);
        std::vector<plat::HidInterfaceInfo> list;
        hid->Enumerate(list);
      },
      "hidraw");
}

INSTANTIATE_TEST_SUITE_P(Hidraw, HidrawDeathTest,
                         ::testing::Values(std::make_pair("/sys", "/dev"),
                                           std::make_pair("/sys/", "/tmp/none"),
                                           std::make_pair("//sys", "/tmp/none"),
                                           std::make_pair("/tmp/none", "/dev/"),
                                           std::make_pair("/tmp/none", "/dev/../dev")));

// Reads and writes through FIFO nodes, which block like a device node.
class HidrawIo : public ::testing::Test {
 protected:
  FakeSysfs fs;
  std::unique_ptr<plat::HidAccess> hid =
      plat::MakeHidrawAccess(fs.SysRoot(), fs.DevRoot(), fs.Inspector());
  plat::WakeEvent wake;
  uint8_t buf[65] = {};

  // Adds a node and enumerates: only enumerated nodes can be opened.
  std::string AddEnumerated(int n, const std::vector<uint8_t>& descriptor) {
    const std::string path = fs.AddNode(n, 0xFFF0, 0x0A01, descriptor, /*fifo=*/true);
    std::vector<plat::HidInterfaceInfo> list;
    hid->Enumerate(list);
    return path;
  }
  int OpenNodePeer(int n, int flags) {
    return open((fs.DevRoot() + "/hidraw" + std::to_string(n)).c_str(), flags | O_CLOEXEC);
  }
};

TEST_F(HidrawIo, UnnumberedReadGetsReportIdZeroInFront) {
  const std::string path = AddEnumerated(0, VendorDescriptor(64));
  const plat::HidHandle h = hid->Open(path, plat::HidOpenMode::kReadOnly, nullptr);
  ASSERT_NE(h, plat::kInvalidHidHandle);
  const int peer = OpenNodePeer(0, O_WRONLY);
  ASSERT_GE(peer, 0);
  uint8_t report[64];
  for (int i = 0; i < 64; ++i) report[i] = static_cast<uint8_t>(0x80 + i);
  ASSERT_EQ(write(peer, report, 64), 64);
  buf[0] = 0xEE;
  const plat::HidReadResult r = hid->Read(h, buf, 65, wake);
  ASSERT_EQ(r.status, plat::HidReadStatus::kReport);
  EXPECT_EQ(r.bytes, 65u);
  EXPECT_EQ(buf[0], 0);     // report id
  EXPECT_EQ(buf[1], 0x80);  // kind byte
  EXPECT_EQ(buf[64], 0x80 + 63);

  // Removal: the last writer goes away -> POLLHUP -> the read fails.
  close(peer);
  EXPECT_EQ(hid->Read(h, buf, 65, wake).status, plat::HidReadStatus::kFailed);
  hid->Close(h);
}

TEST_F(HidrawIo, NumberedReadKeepsTheDevicesIdByte) {
  const std::string path = AddEnumerated(0, VendorDescriptor(64, 5));
  const plat::HidHandle h = hid->Open(path, plat::HidOpenMode::kReadOnly, nullptr);
  const int peer = OpenNodePeer(0, O_WRONLY);
  uint8_t report[65] = {5, 0x81, 0, 0, 1, 5};
  ASSERT_EQ(write(peer, report, 65), 65);
  const plat::HidReadResult r = hid->Read(h, buf, 65, wake);
  ASSERT_EQ(r.status, plat::HidReadStatus::kReport);
  EXPECT_EQ(r.bytes, 65u);
  EXPECT_EQ(buf[0], 5);
  EXPECT_EQ(buf[1], 0x81);
  EXPECT_EQ(buf[5], 5);
  close(peer);
  hid->Close(h);
}

TEST_F(HidrawIo, WakeEventEndsAPendingReadPromptly) {
  const std::string path = AddEnumerated(0, VendorDescriptor(64));
  const plat::HidHandle h = hid->Open(path, plat::HidOpenMode::kReadOnly, nullptr);
  const int peer = OpenNodePeer(0, O_WRONLY);  // keeps the FIFO from hanging up
  const auto start = std::chrono::steady_clock::now();
  std::thread waker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    wake.Signal();
  });
  EXPECT_EQ(hid->Read(h, buf, 65, wake).status, plat::HidReadStatus::kWoken);
  waker.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  // Still signalled: the next read ends at once, too.
  EXPECT_EQ(hid->Read(h, buf, 65, wake).status, plat::HidReadStatus::kWoken);
  close(peer);
  hid->Close(h);
}

TEST_F(HidrawIo, WriteSendsTheReportAsGivenAndBadHandlesFail) {
  const std::string path = AddEnumerated(0, VendorDescriptor(64));
  const int peer = OpenNodePeer(0, O_RDONLY | O_NONBLOCK);
  const plat::HidHandle h = hid->Open(path, plat::HidOpenMode::kWriteOnly, nullptr);
  ASSERT_NE(h, plat::kInvalidHidHandle);
  uint8_t out[65] = {0, 1, 0, 5, 255, 0, 0, 50, 0xFF};
  EXPECT_TRUE(hid->Write(h, out, 65));
  uint8_t got[80] = {};
  ASSERT_EQ(read(peer, got, sizeof got), 65);
  EXPECT_EQ(0, std::memcmp(got, out, 65));

  hid->Close(h);
  EXPECT_FALSE(hid->Write(h, out, 65));  // closed handle
  EXPECT_FALSE(hid->Write(plat::kInvalidHidHandle, out, 65));
  EXPECT_EQ(hid->Read(plat::kInvalidHidHandle, buf, 65, wake).status, plat::HidReadStatus::kFailed);
  close(peer);
}

TEST(WakeEvent, SignalResetWait) {
  plat::WakeEvent e;
  EXPECT_FALSE(e.IsSignalled());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(e.Wait(30));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
  e.Signal();
  e.Signal();
  EXPECT_TRUE(e.Wait(-1));
  EXPECT_TRUE(e.IsSignalled());  // waiting does not reset
  e.Reset();
  EXPECT_FALSE(e.IsSignalled());
  e.Reset();  // resetting twice is harmless
  EXPECT_FALSE(e.IsSignalled());
}

}  // namespace
