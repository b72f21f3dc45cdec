// What the link says about its writes: a pad that stops taking reports
// (writes that fail, or hang so that later reports are dropped) leaves one
// line in the log when it starts and one when it ends, never one per report.
#include <accepted_ids.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "link/MyHidClass.h"
#include "platform/log.h"
#include "platform/sim_pad.h"
#include "tests/link/link_wait.h"
#include "tests/link/test_notify.h"
#include "tests/support/time_scale.h"

namespace {

using namespace lumora::config;
using lumora::test::kGenerousMs;
using lumora::test::ScaledMs;
using lumora::test::SendUntilTaken;
using lumora::test::WaitUntil;

std::mutex g_mutex;
std::vector<std::string> g_lines;  // guarded by g_mutex
void Collect(plat::LogArea area, const char* text) {
  if (area != plat::LogArea::kLink) return;
  std::lock_guard lock(g_mutex);
  g_lines.emplace_back(text);
}
std::vector<std::string> TakeLines() {
  std::lock_guard lock(g_mutex);
  return std::exchange(g_lines, {});
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

// The writer's lines, without those of a stretch of dropped reports (said
// on the window's side): on a loaded machine a report may be dropped though
// the pad is fine (see SendUntilTaken); those lines have their own test below
// and may only come when a report was dropped.
std::vector<std::string> WriterLines(std::vector<std::string> lines, const MyHidClass& link) {
  const auto drops = std::erase_if(
      lines, [](const std::string& l) { return l.find("dropped") != std::string::npos; });
  EXPECT_TRUE(drops == 0 || link.m_droppedWrites.load() > 0) << "drop lines without a drop";
  return lines;
}

class LinkWrites : public ::testing::Test {
 protected:
  LinkWrites() {
    plat::SetLogSink(&Collect);
    FillAcceptedIds(*link);
    link->m_notifyWnd = &target;
    link->Start();
    EXPECT_TRUE(target.WaitFor(MSG_HID_ATTACHED, 1, ScaledMs(kGenerousMs)));
    TakeLines();
  }
  ~LinkWrites() override {
    pad.SetWritesHang(false);  // a failed check may leave a write hanging
    pad.SetFailWrites(false);
    target.Close();
    link.reset();
    plat::SetLogSink(nullptr);
  }
  // One report the writer takes (a drop on a slow machine is sent again).
  void Send() { ASSERT_TRUE(SendUntilTaken(*link, target)); }

  plat::SimHid hid;
  plat::SimPad& pad =
      hid.AddPad(static_cast<uint16_t>(kVendorA), static_cast<uint16_t>(kProductA1));
  lumora::test::TestNotifyTarget target;
  std::unique_ptr<MyHidClass> link = std::make_unique<MyHidClass>(hid);
};

TEST_F(LinkWrites, FailedWritesAreSaidOnceAndTheirEnd) {
  pad.SetFailWrites(true);
  for (int i = 0; i < 10; ++i) Send();
  // The tenth was taken, so the first has failed and been said.
  std::vector<std::string> lines = WriterLines(TakeLines(), *link);
  ASSERT_EQ(lines.size(), 1u) << Joined(lines);
  EXPECT_NE(lines[0].find("could not be written"), std::string::npos) << lines[0];
  pad.SetFailWrites(false);
  Send();
  ASSERT_TRUE(pad.WaitForOutputs(1, static_cast<int>(ScaledMs(kGenerousMs))));
  // The writer says it right after the write.
  ASSERT_TRUE(WaitUntil([&] {
    lines = WriterLines(TakeLines(), *link);
    return !lines.empty();
  }));
  ASSERT_EQ(lines.size(), 1u) << Joined(lines);
  EXPECT_NE(lines[0].find("after 10 failed writes"), std::string::npos) << lines[0];
  for (int i = 0; i < 5; ++i) {
    Send();
    ASSERT_TRUE(pad.WaitForOutputs(2 + i, static_cast<int>(ScaledMs(kGenerousMs))));
  }
  // Writes that go through say nothing.
  lines = WriterLines(TakeLines(), *link);
  EXPECT_TRUE(lines.empty()) << Joined(lines);
}

TEST_F(LinkWrites, DroppedReportsAreSaidOnceAndTheirEnd) {
  pad.SetWritesHang(true);
  target.RunOnUi([&] {
    link->SendOutputReport();  // hangs in the writer; the window waits briefly
    for (int i = 0; i < 5; ++i) link->SendOutputReport();  // dropped
  });
  std::vector<std::string> lines = TakeLines();
  ASSERT_EQ(lines.size(), 1u) << Joined(lines);
  EXPECT_NE(lines[0].find("dropped"), std::string::npos) << lines[0];
  EXPECT_EQ(link->m_droppedWrites.load(), 5u);
  ASSERT_TRUE(WaitUntil([&] { return pad.HangingWrites() == 1; }));  // the writer holds it
  pad.SetWritesHang(false);
  ASSERT_TRUE(pad.WaitForOutputs(1, static_cast<int>(ScaledMs(kGenerousMs))));
  // The first report the writer takes again ends the stretch and counts it
  // (tries made before the writer ended the hung write are drops too).
  Send();
  ASSERT_TRUE(pad.WaitForOutputs(2, static_cast<int>(ScaledMs(kGenerousMs))));
  lines = TakeLines();
  ASSERT_EQ(lines.size(), 1u) << Joined(lines);
  EXPECT_NE(lines[0].find(std::to_string(link->m_droppedWrites.load()) + " were dropped meanwhile"),
            std::string::npos)
      << lines[0];
}

}  // namespace
