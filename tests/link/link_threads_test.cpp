// The monitor and reader threads against the simulated pad, with real
// timings: attach announced ~500 ms after the open, input reports handed
// over, detach only after the reader has ended, never two readers, no
// spinning on a dead handle, and a prompt teardown. Delays are checked from
// below (nothing comes early); the upper bounds that are the point (a prompt
// quit, a bounded wait) grow with the sanitizer builds' time scale, and
// everything else is checked by order and counts.
#include <accepted_ids.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "link/MyHidClass.h"
#include "platform/sim_pad.h"
#include "tests/link/link_wait.h"
#include "tests/link/test_notify.h"
#include "tests/support/fake_sysfs.h"
#include "tests/support/time_scale.h"

namespace {

using namespace std::chrono;
using namespace lumora::config;
using lumora::test::kGenerousMs;
using lumora::test::ScaledMs;
using lumora::test::SendUntilTaken;
using lumora::test::TestNotifyTarget;
using lumora::test::WaitUntil;

long Ms(steady_clock::duration d) {
  return static_cast<long>(duration_cast<milliseconds>(d).count());
}

class LinkThreads : public ::testing::Test {
 protected:
  LinkThreads() {
    FillAcceptedIds(*link);
    link->m_notifyWnd = &target;
  }
  ~LinkThreads() override {
    target.Close();
    link.reset();
  }
  // Quits as the program does: the window (notify target) goes first.
  long QuitMs() {
    target.Close();
    const auto start = steady_clock::now();
    link.reset();
    return Ms(steady_clock::now() - start);
  }

  plat::SimHid hid;
  TestNotifyTarget target;
  std::unique_ptr<MyHidClass> link = std::make_unique<MyHidClass>(hid);
};

TEST_F(LinkThreads, AttachInputDetachAndReplug) {
  plat::SimPad& pad =
      hid.AddPad(static_cast<uint16_t>(kVendorA), static_cast<uint16_t>(kProductA1));
  std::vector<std::vector<uint8_t>> inputs;
  int readersAtDetach = -1;
  bool readerJoinableAtDetach = true;
  target.onMessage = [&](uint32_t message) {
    if (message == MSG_HID_INPUT_READY)
      inputs.emplace_back(link->m_inReport, link->m_inReport + 17);
    if (message == MSG_HID_DETACHED) {
      // Runs on the monitor thread, which owns m_readerThread.
      readersAtDetach = pad.ActiveReads();
      readerJoinableAtDetach = link->m_readerThread.joinable();
    }
  };

  const auto start = steady_clock::now();
  link->Start();
  steady_clock::time_point attached;
  ASSERT_TRUE(target.WaitFor(MSG_HID_ATTACHED, 1, 3000, &attached));
  // First look 500 ms after the start, the announcement 500 ms after the open.
  EXPECT_GE(Ms(attached - start), 950);
  EXPECT_LE(Ms(attached - start), ScaledMs(1400));
  EXPECT_EQ(target.Records().size(), 1u);
  EXPECT_EQ(pad.ActiveReads(), 1);  // the reader waits for a report

  // Command 7: the pad answers with its version and its state.
  target.RunOnUi([&] {
    const uint8_t attach[] = {0, 7, 0};
    std::memcpy(link->m_outReport, attach, sizeof attach);
    link->SendOutputReport();
  });
  ASSERT_TRUE(target.WaitFor(MSG_HID_INPUT_READY, 2, 2000));
  target.RunOnUi([&] {
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0][1], plat::kPadReportVersion);
    EXPECT_EQ(inputs[0][4], 1);
    EXPECT_EQ(inputs[0][5], 5);
    EXPECT_EQ(inputs[1][1], plat::kPadReportState);
  });
  ASSERT_EQ(pad.Outputs().size(), 1u);
  EXPECT_EQ(pad.Outputs()[0].length, 65u);

  // Pulled while a read is pending: detached within one poll period, after
  // the reader has ended.
  const auto pulled = steady_clock::now();
  pad.Unplug();
  steady_clock::time_point detached;
  ASSERT_TRUE(target.WaitFor(MSG_HID_DETACHED, 1, 2000, &detached));
  EXPECT_LE(Ms(detached - pulled), ScaledMs(800));
  target.RunOnUi([&] {
    EXPECT_EQ(readersAtDetach, 0);
    EXPECT_FALSE(readerJoinableAtDetach);
    link->SendOutputReport();  // not open: nothing goes out
  });
  EXPECT_EQ(pad.Outputs().size(), 1u);

  pad.Plug();
  ASSERT_TRUE(target.WaitFor(MSG_HID_ATTACHED, 2, 3000));
  EXPECT_EQ(pad.MaxConcurrentReads(), 1);  // never two readers

  // Message order: attach, two inputs, detach, attach; no input after detach.
  std::vector<uint32_t> order;
  for (const auto& r : target.Records()) order.push_back(r.message);
  EXPECT_EQ(order,
            (std::vector<uint32_t>{MSG_HID_ATTACHED, MSG_HID_INPUT_READY, MSG_HID_INPUT_READY,
                                   MSG_HID_DETACHED, MSG_HID_ATTACHED}));

  // Quitting while attached ends both threads well within a second.
  EXPECT_LT(QuitMs(), ScaledMs(300));
  EXPECT_EQ(hid.OpenHandles(), 0);
}

TEST_F(LinkThreads, NoPadMeansPollingWithoutMessages) {
  hid.AddPad(0x046D, 0xC077);  // another device only
  const auto start = steady_clock::now();
  link->Start();
  // One enumeration a poll (with no pad open there is nothing for
  // IsStillPresent to look for), a poll every 500 ms from 500 ms on: the
  // third comes no sooner than 1.5 s after the start.
  const auto deadline = start + milliseconds(ScaledMs(5000));
  while (hid.EnumerationCount() < 3 && steady_clock::now() < deadline)
    std::this_thread::sleep_for(milliseconds(5));
  ASSERT_GE(hid.EnumerationCount(), 3);
  EXPECT_GE(Ms(steady_clock::now() - start), 1450);
  EXPECT_TRUE(target.Records().empty());
  EXPECT_EQ(hid.OpenHandles(), 0);
  EXPECT_LT(QuitMs(), ScaledMs(300));
}

TEST_F(LinkThreads, FailingReadsDoNotSpin) {
  plat::SimPad& pad =
      hid.AddPad(static_cast<uint16_t>(kVendorB), static_cast<uint16_t>(kProductB1));
  pad.SetFailReads(true);
  link->Start();
  ASSERT_TRUE(target.WaitFor(MSG_HID_ATTACHED, 1, 3000));
  // After a failed read the reader waits one poll period (500 ms) before it
  // tries again: at most three reads in any second, however slow the
  // machine; a reader retrying at once would make thousands.
  const int readsBefore = pad.ReadCalls();
  const auto start = steady_clock::now();
  std::this_thread::sleep_for(milliseconds(1000));
  const long elapsed = Ms(steady_clock::now() - start);
  EXPECT_LE(pad.ReadCalls() - readsBefore, elapsed / 500 + 2);
  EXPECT_EQ(target.Count(MSG_HID_INPUT_READY), 0u);
  EXPECT_LT(QuitMs(), ScaledMs(300));
}

TEST_F(LinkThreads, QuitDuringTheAttachDelayIsPrompt) {
  plat::SimPad& pad =
      hid.AddPad(static_cast<uint16_t>(kVendorA), static_cast<uint16_t>(kProductA3));
  link->Start();
  ASSERT_TRUE(WaitUntil([&] { return pad.OpenHandles() >= 3; }));
  ASSERT_EQ(pad.OpenHandles(), 3);  // opened; the monitor now waits 500 ms to announce it
  EXPECT_LT(QuitMs(), ScaledMs(300));
  EXPECT_EQ(target.Count(MSG_HID_ATTACHED), 0u);
  EXPECT_EQ(hid.OpenHandles(), 0);
}

TEST_F(LinkThreads, EveryWriteHasTheReportLengthOfThePad) {
  plat::SimPad& pad = hid.AddPad(static_cast<uint16_t>(kVendorA), static_cast<uint16_t>(kProductA2),
                                 /*plugged=*/false);
  uint8_t report[65];
  for (int i = 0; i < 65; ++i) report[i] = static_cast<uint8_t>(i);
  link->Start();
  std::size_t attaches = 0;
  for (uint16_t length : {uint16_t{65}, uint16_t{17}, uint16_t{33}}) {
    pad.SetReportLength(length);
    pad.Plug();
    ASSERT_TRUE(target.WaitFor(MSG_HID_ATTACHED, ++attaches, 3000));
    pad.ClearOutputs();
    target.RunOnUi([&] {
      std::memcpy(link->m_outReport, report, sizeof report);
      link->SendOutputReport();  // waits at most 50 ms for the writer
    });
    ASSERT_TRUE(pad.WaitForOutputs(1, static_cast<int>(ScaledMs(kGenerousMs))));
    const auto outs = pad.Outputs();
    ASSERT_EQ(outs.size(), 1u);
    EXPECT_EQ(outs[0].length, length);
    EXPECT_EQ(0, std::memcmp(outs[0].bytes.data(), report, length));
    pad.Unplug();
    ASSERT_TRUE(target.WaitFor(MSG_HID_DETACHED, attaches, 3000));
  }
  EXPECT_LT(QuitMs(), ScaledMs(300));
}

TEST_F(LinkThreads, ShortReportsAreNotHandedOn) {
  plat::SimPad& pad =
      hid.AddPad(static_cast<uint16_t>(kVendorA), static_cast<uint16_t>(kProductA1));
  std::vector<uint8_t> kinds;
  target.onMessage = [&](uint32_t message) {
    if (message == MSG_HID_INPUT_READY) kinds.push_back(link->m_inReport[1]);
  };
  link->Start();
  ASSERT_TRUE(target.WaitFor(MSG_HID_ATTACHED, 1, 3000));
  // "00 80": two bytes of a 65-byte report, which would read as lights off.
  pad.QueueShortInputReport({0x00, 0x80});
  pad.QueueShortInputReport(std::vector<uint8_t>(64, 0x80));  // one byte short
  pad.QueueVersionReport();                                   // a whole one
  ASSERT_TRUE(target.WaitFor(MSG_HID_INPUT_READY, 1, 2000));
  std::this_thread::sleep_for(milliseconds(100));
  target.RunOnUi([&] { EXPECT_EQ(kinds, std::vector<uint8_t>{plat::kPadReportVersion}); });
  EXPECT_EQ(pad.QueuedInputReports(), 0u);
  EXPECT_LT(QuitMs(), ScaledMs(300));
}

// A pad that stopped taking reports holds a hidraw write for the kernel's USB
// time-out (5 s). The window's thread waits for it only briefly once; reports
// that come while the write still hangs are dropped at once; unplugging ends it.
TEST_F(LinkThreads, AStuckPadDoesNotHoldTheWindow) {
  plat::SimPad& pad =
      hid.AddPad(static_cast<uint16_t>(kVendorA), static_cast<uint16_t>(kProductA1));
  link->Start();
  ASSERT_TRUE(target.WaitFor(MSG_HID_ATTACHED, 1, 3000));
  pad.SetWritesHang(true);
  long firstMs = 0, restMs = 0;
  target.RunOnUi([&] {
    auto start = steady_clock::now();
    link->SendOutputReport();
    firstMs = Ms(steady_clock::now() - start);
    start = steady_clock::now();
    for (int i = 0; i < 20; ++i) link->SendOutputReport();
    restMs = Ms(steady_clock::now() - start);
  });
  EXPECT_LT(firstMs, ScaledMs(1000));  // bounded by the short wait, not the hang
  EXPECT_LT(restMs, ScaledMs(200));    // dropped without waiting
  EXPECT_EQ(link->m_droppedWrites.load(), 20u);
  // The writer holds the first (it may start it after the window's wait).
  EXPECT_TRUE(WaitUntil([&] { return pad.HangingWrites() == 1; }));

  // The pad takes reports again: the hung one arrives, and so do new ones.
  pad.SetWritesHang(false);
  ASSERT_TRUE(pad.WaitForOutputs(1, static_cast<int>(ScaledMs(kGenerousMs))));
  ASSERT_TRUE(SendUntilTaken(*link, target));
  EXPECT_TRUE(pad.WaitForOutputs(2, static_cast<int>(ScaledMs(kGenerousMs))));
  EXPECT_EQ(pad.Outputs().size(), 2u);

  // Stuck again and then pulled: the hanging write fails at once, the link
  // detaches and quitting stays prompt.
  pad.SetWritesHang(true);
  ASSERT_TRUE(SendUntilTaken(*link, target));
  ASSERT_TRUE(WaitUntil([&] { return pad.HangingWrites() == 1; }));
  pad.Unplug();
  ASSERT_TRUE(target.WaitFor(MSG_HID_DETACHED, 1, 2000));
  EXPECT_EQ(pad.HangingWrites(), 0);
  EXPECT_LT(QuitMs(), ScaledMs(300));
}

// A driver rebind on a real tree: the device folder stays, its hidraw node is
// made anew. The link lets the old node go (DETACHED) and takes the new one
// (ATTACHED) with a new path, keeping no old handle.
TEST(LinkThreadsOnSysfs, ARebindIsARemovalAndAnArrival) {
  lumora::test::FakeSysfs fs;
  const std::string first =
      fs.AddNode(0, static_cast<uint16_t>(kVendorA), static_cast<uint16_t>(kProductA1),
                 lumora::test::VendorDescriptor(64));
  auto hid = plat::MakeHidrawAccess(fs.SysRoot(), fs.DevRoot(), fs.Inspector());
  TestNotifyTarget target;
  auto link = std::make_unique<MyHidClass>(*hid);
  FillAcceptedIds(*link);
  link->m_notifyWnd = &target;
  const int fds = lumora::test::OpenFdCount();
  link->Start();
  ASSERT_TRUE(target.WaitFor(MSG_HID_ATTACHED, 1, 3000));
  EXPECT_EQ(link->m_devicePath, first);
  const std::string second = fs.Rebind(0, 1);
  ASSERT_TRUE(target.WaitFor(MSG_HID_ATTACHED, 2, 3000));
  std::vector<uint32_t> order;
  for (const auto& r : target.Records()) order.push_back(r.message);
  EXPECT_EQ(order, (std::vector<uint32_t>{MSG_HID_ATTACHED, MSG_HID_DETACHED, MSG_HID_ATTACHED}));
  target.RunOnUi([&] { EXPECT_EQ(link->m_devicePath, second); });
  // The three handles of the new node and the reader's and writer's work;
  // none of the old node.
  EXPECT_EQ(lumora::test::OpenFdCount(), fds + 3);
  target.Close();
  link.reset();
}

}  // namespace
