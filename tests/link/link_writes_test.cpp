// What the link says about its writes: a pad that stops taking reports
// (writes that fail, or hang so that later reports are dropped) leaves one
// line in the log when it starts and one when it ends, never one per report.
#include <accepted_ids.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "link/MyHidClass.h"
#include "platform/log.h"
#include "platform/sim_pad.h"
#include "tests/link/test_notify.h"

namespace {

using namespace lumora::config;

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

class LinkWrites : public ::testing::Test {
 protected:
  LinkWrites() {
    plat::SetLogSink(&Collect);
    FillAcceptedIds(*link);
    link->m_notifyWnd = &target;
    link->Start();
    EXPECT_TRUE(target.WaitFor(MSG_HID_ATTACHED, 1, 3000));
    TakeLines();
  }
  ~LinkWrites() override {
    pad.SetWritesHang(false);  // a failed check may leave a write hanging
    pad.SetFailWrites(false);
    target.Close();
    link.reset();
    plat::SetLogSink(nullptr);
  }
  void Send(int reports) {
    target.RunOnUi([&] {
      for (int i = 0; i < reports; ++i) link->SendOutputReport();
    });
  }

  plat::SimHid hid;
  plat::SimPad& pad =
      hid.AddPad(static_cast<uint16_t>(kVendorA), static_cast<uint16_t>(kProductA1));
  lumora::test::TestNotifyTarget target;
  std::unique_ptr<MyHidClass> link = std::make_unique<MyHidClass>(hid);
};

TEST_F(LinkWrites, FailedWritesAreSaidOnceAndTheirEnd) {
  pad.SetFailWrites(true);
  Send(10);
  std::vector<std::string> lines = TakeLines();
  ASSERT_EQ(lines.size(), 1u) << Joined(lines);
  EXPECT_NE(lines[0].find("could not be written"), std::string::npos) << lines[0];
  pad.SetFailWrites(false);
  Send(1);
  ASSERT_TRUE(pad.WaitForOutputs(1, 2000));
  // The writer says it right after the write (bounded wait for the line).
  lines.clear();
  for (int i = 0; i < 200 && lines.empty(); ++i) {
    lines = TakeLines();
    if (lines.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("after 10 failed writes"), std::string::npos) << lines[0];
  for (int i = 0; i < 5; ++i) {
    Send(1);
    ASSERT_TRUE(pad.WaitForOutputs(2 + i, 2000));
  }
  EXPECT_TRUE(TakeLines().empty());  // writes that go through say nothing
}

TEST_F(LinkWrites, DroppedReportsAreSaidOnceAndTheirEnd) {
  pad.SetWritesHang(true);
  Send(1);  // hangs; the window waits briefly
  Send(5);  // dropped
  std::vector<std::string> lines = TakeLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("dropped"), std::string::npos) << lines[0];
  EXPECT_EQ(link->m_droppedWrites.load(), 5u);
  pad.SetWritesHang(false);
  ASSERT_TRUE(pad.WaitForOutputs(1, 2000));
  // The writer ends its write, then frees the hand-over: poll until it takes one.
  std::size_t outputs = 1;
  for (int i = 0; i < 200 && outputs < 2; ++i) {
    Send(1);
    outputs = pad.Outputs().size();
    if (outputs < 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  lines = TakeLines();
  ASSERT_FALSE(lines.empty()) << outputs;
  EXPECT_NE(lines.back().find("were dropped meanwhile"), std::string::npos) << lines.back();
}

}  // namespace
