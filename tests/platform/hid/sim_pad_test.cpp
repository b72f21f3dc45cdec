// The simulated pad: the exchange it honours (command 7 -> version + state,
// lighting commands 0..5 on its zones), replug paths, failure switches and
// reads that a removal or the wake event ends.
#include "platform/sim_pad.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

using plat::HidOpenMode;
using plat::HidReadStatus;

// Members initialise in declaration order, so hid exists before AddPad binds pad to it; each test
// starts with a fresh SimHid holding this one pad.
class SimPadTest : public ::testing::Test {
 protected:
  plat::SimHid hid;
  plat::SimPad& pad = hid.AddPad(0xFFF0, 0x0A01);
  plat::WakeEvent wake;
  // Every Read in these tests fills this 65-byte buffer, the same length Send pads writes to and
  // that GetInputReportLength reports later.
  uint8_t in[65] = {};

  // at(0) throws if the pad has no path, as happens while it is unplugged.
  plat::HidHandle OpenFirst(HidOpenMode mode) { return hid.Open(pad.Paths().at(0), mode, nullptr); }
  void Send(plat::HidHandle h, std::vector<uint8_t> bytes) {
    // Short commands are zero-padded to 65 bytes so tables hold only the meaningful prefix; the
    // ASSERT_TRUE returns only from Send, so the calling test continues after a failed write.
    bytes.resize(65, 0);
    ASSERT_TRUE(hid.Write(h, bytes.data(), bytes.size()));
  }
};

TEST_F(SimPadTest, AttachCommandIsAnsweredWithVersionThenState) {
  pad.SetVersion(2, 12);
  plat::SimPadState s;
  s.right = {3, 0, 255, 0, 100};
  s.left = {4, 1, 2, 3, 200};
  s.zoneCode = plat::kPadZoneRight;
  pad.SetState(s);
  const plat::HidHandle h = OpenFirst(HidOpenMode::kReadWrite);
  // Byte 0 is report ID 0 and byte 1 the command.
  Send(h, {0, plat::kPadCommandAttach, 0});

  // The attach command queues two input reports, read in order: first the version, with major at
  // byte 4 and minor at byte 5.
  ASSERT_EQ(hid.Read(h, in, 65, wake).status, HidReadStatus::kReport);
  EXPECT_EQ(in[0], 0);
  EXPECT_EQ(in[1], plat::kPadReportVersion);
  EXPECT_EQ(in[4], 2);
  EXPECT_EQ(in[5], 12);
  ASSERT_EQ(hid.Read(h, in, 65, wake).status, HidReadStatus::kReport);
  // The state report traced from s: 0x80 at byte 1, the right zone's five bytes 3,0,255,0,100 at
  // bytes 4-8, a zero, the left zone's 4,1,2,3,200 at bytes 10-14, a zero, then 1 for
  // kPadZoneRight.
  const uint8_t expect[17] = {0, 0x80, 0, 0, 3, 0, 255, 0, 100, 0, 4, 1, 2, 3, 200, 0, 1};
  EXPECT_EQ(0, std::memcmp(in, expect, sizeof expect));

  // With the version switched off, attach queues only the state report, so exactly one report
  // waits before the read.
  pad.SetSendsVersion(false);
  Send(h, {0, plat::kPadCommandAttach, 0});
  EXPECT_EQ(pad.QueuedInputReports(), 1u);
  ASSERT_EQ(hid.Read(h, in, 65, wake).status, HidReadStatus::kReport);
  EXPECT_EQ(in[1], plat::kPadReportState);
  hid.Close(h);
}

TEST_F(SimPadTest, LightingCommandsChangeTheChosenZones) {
  const plat::HidHandle h = OpenFirst(HidOpenMode::kWriteOnly);
  struct Step {
    std::vector<uint8_t> report;
    plat::SimZone right, left;
    uint8_t zoneCode;
  };
  // Each row expects the state left by all earlier rows; a zone reads mode, red, green, blue,
  // Interval, and zoneCode follows byte 2. The Auto row traced: command 4 on zone 1 makes right
  // {4,255,0,0,99}, with red kept from the first row and 99 taken from byte 4.
  const Step steps[] = {
      // Bright, both zones, (255,0,0) Interval 50.
      {{0, 1, 0, 5, 255, 0, 0, 50, 0xFF}, {1, 255, 0, 0, 50}, {1, 255, 0, 0, 50}, 0},
      // Flash, left only, green, Interval 10.
      {{0, 2, 2, 5, 0, 255, 0, 10, 0xFF}, {1, 255, 0, 0, 50}, {2, 0, 255, 0, 10}, 2},
      // Auto 1, right only: Interval only, colour kept.
      {{0, 4, 1, 2, 99, 0xFF}, {4, 255, 0, 0, 99}, {2, 0, 255, 0, 10}, 1},
      // Lights off, both: modes 0, colours and Intervals kept.
      {{0, 0, 0}, {0, 255, 0, 0, 99}, {0, 0, 255, 0, 10}, 0},
      // Save (6) and acknowledge (8) change nothing and are not answered.
      {{0, 6, 1}, {0, 255, 0, 0, 99}, {0, 0, 255, 0, 10}, 0},
      {{0, 8, 0}, {0, 255, 0, 0, 99}, {0, 0, 255, 0, 10}, 0},
  };
  // Each EXPECT prints the command byte, so a failure names its step.
  for (const Step& step : steps) {
    Send(h, step.report);
    const plat::SimPadState s = pad.State();
    EXPECT_EQ(s.right, step.right) << int(step.report[1]);
    EXPECT_EQ(s.left, step.left) << int(step.report[1]);
    EXPECT_EQ(s.zoneCode, step.zoneCode) << int(step.report[1]);
  }
  // No command in the table queues an answer.
  EXPECT_EQ(pad.QueuedInputReports(), 0u);
  // Every accepted write is recorded, one per step, with its full length, bytes, path and a
  // non-decreasing time.
  const auto outs = pad.Outputs();
  ASSERT_EQ(outs.size(), std::size(steps));
  EXPECT_EQ(outs[0].length, 65u);
  EXPECT_EQ(outs[0].bytes.size(), 65u);
  EXPECT_EQ(outs[0].path, pad.Paths()[0]);
  EXPECT_LE(outs[0].time, outs[1].time);
  // A read through a write-only handle fails; a write through a read-only one too.
  EXPECT_EQ(hid.Read(h, in, 65, wake).status, HidReadStatus::kFailed);
  const plat::HidHandle r = OpenFirst(HidOpenMode::kReadOnly);
  EXPECT_FALSE(hid.Write(r, in, 65));
  hid.Close(h);
  hid.Close(r);
  // OpenHandles counts live handles, so it reaches 0 only after both closes.
  EXPECT_EQ(hid.OpenHandles(), 0);
}

TEST_F(SimPadTest, UnplugEndsAPendingReadAndReplugGivesANewPath) {
  const std::string first = pad.Paths().at(0);
  const plat::HidHandle h = OpenFirst(HidOpenMode::kReadOnly);
  // The unplug waits until the main thread is blocked inside Read, so it ends a pending read, not
  // a later one.
  std::thread unplugger([&] {
    while (pad.ActiveReads() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    pad.Unplug();
  });
  EXPECT_EQ(hid.Read(h, in, 65, wake).status, HidReadStatus::kFailed);
  unplugger.join();
  EXPECT_TRUE(pad.Paths().empty());
  pad.Plug();
  // Replugging gives a fresh path, and the old one no longer opens.
  const std::string second = pad.Paths().at(0);
  EXPECT_NE(first, second);
  EXPECT_EQ(hid.Open(first, HidOpenMode::kReadWrite, nullptr), plat::kInvalidHidHandle);
  // The old handle stays dead after the replug.
  EXPECT_FALSE(hid.Write(h, in, 65));
  plat::HidAttributes a;
  EXPECT_FALSE(hid.GetAttributes(h, a));
  hid.Close(h);
}

TEST_F(SimPadTest, WakeEventEndsAPendingRead) {
  const plat::HidHandle h = OpenFirst(HidOpenMode::kReadOnly);
  std::thread waker([&] {
    while (pad.ActiveReads() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    wake.Signal();
  });
  // kWoken, not kFailed, tells a wake apart from a lost device.
  EXPECT_EQ(hid.Read(h, in, 65, wake).status, HidReadStatus::kWoken);
  waker.join();
  EXPECT_EQ(pad.MaxConcurrentReads(), 1);
  hid.Close(h);
}

// A write to a pad that stopped taking reports ends as the kernel ends it:
// taken if the pad reads again in time, failed and lost at the time-out.
TEST_F(SimPadTest, AHangingWriteIsTakenInTimeOrFailsAtTheTimeOut) {
  const plat::HidHandle h = OpenFirst(HidOpenMode::kWriteOnly);
  std::vector<uint8_t> report(65, 0);
  report[1] = 8;
  pad.SetWritesHang(true);
  // With writes hanging and a 100 ms time-out, the write blocks at least that long, fails, and
  // nothing is recorded.
  pad.SetWriteTimeout(100);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(hid.Write(h, report.data(), report.size()));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_TRUE(pad.Outputs().empty());

  // The long time-out leaves release as the only way this write can end; the loop waits until it
  // is blocked before releasing it.
  pad.SetWriteTimeout(60000);
  std::thread writer([&] { EXPECT_TRUE(hid.Write(h, report.data(), report.size())); });
  while (pad.HangingWrites() == 0) std::this_thread::yield();
  pad.SetWritesHang(false);
  writer.join();
  EXPECT_EQ(pad.Outputs().size(), 1u);
  hid.Close(h);
}

TEST_F(SimPadTest, FailureSwitches) {
  plat::SimPad& other = hid.AddPad(0xFFF1, 0x0B01);
  other.SetInterfaceCount(2);
  other.SetReportLength(129);
  std::vector<plat::HidInterfaceInfo> list;
  ASSERT_TRUE(hid.Enumerate(list));
  // Each interface is its own entry, in the order the pads were added.
  ASSERT_EQ(list.size(), 3u);  // pad, then the other pad's two interfaces
  EXPECT_EQ(list[1].inputReportLength, 129);
  EXPECT_EQ(list[1].path.back(), list[2].path.back() - 1);  // consecutive instances

  hid.SetFailEnumeration(true);
  EXPECT_FALSE(hid.Enumerate(list));
  // A failed enumeration also empties the list left from the earlier call.
  EXPECT_TRUE(list.empty());
  hid.SetFailEnumeration(false);

  pad.SetFailOpen(true);
  EXPECT_EQ(OpenFirst(HidOpenMode::kReadWrite), plat::kInvalidHidHandle);
  pad.SetFailOpen(false);

  const plat::HidHandle h = OpenFirst(HidOpenMode::kReadWrite);
  plat::HidAttributes a;
  uint16_t length = 0;
  // These switches act on an already open handle; clearing them lets the same handle succeed
  // again.
  pad.SetFailAttributes(true);
  pad.SetFailCapabilities(true);
  EXPECT_FALSE(hid.GetAttributes(h, a));
  EXPECT_FALSE(hid.GetInputReportLength(h, length));
  pad.SetFailAttributes(false);
  pad.SetFailCapabilities(false);
  EXPECT_TRUE(hid.GetAttributes(h, a));
  EXPECT_TRUE(hid.GetInputReportLength(h, length));
  EXPECT_EQ(length, 65);

  pad.SetFailWrites(true);
  EXPECT_FALSE(hid.Write(h, in, 65));
  EXPECT_TRUE(pad.Outputs().empty());
  // The report queued before the failing read survives it and is returned by the next read.
  pad.QueueStateReport();
  pad.SetFailReads(true);
  EXPECT_EQ(hid.Read(h, in, 65, wake).status, HidReadStatus::kFailed);
  pad.SetFailReads(false);
  EXPECT_EQ(hid.Read(h, in, 65, wake).status, HidReadStatus::kReport);
  hid.Close(h);
}

}  // namespace
