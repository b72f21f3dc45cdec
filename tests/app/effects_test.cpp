// The preview animation and the music frames, running in the real window on
// its timers, with the simulated pad and meter.
#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <set>

#include "window_harness.h"

namespace {

// Puts the window into a lighting state directly (the control-event
// handlers that normally do this are built on top of the window); the
// caller sets Capture sound first.
void SetZones(CLumora20Dlg& d, int leftMode, int rightMode, int interval, Rgb left, Rgb right) {
  d.m_leftMode = leftMode;
  d.m_rightMode = rightMode;
  d.m_leftInterval = d.m_rightInterval = interval;
  d.m_leftColor = left;
  d.m_rightColor = right;
  d.SyncPreviewTimer();  // as the handlers do after they change a zone's mode
}

TEST(PreviewAnimation, BreatheAnimatesAndBrightZonesAreNeverRedrawn) {
  WindowHarness w({.padPlugged = false});
  CLumora20Dlg& d = *w.window;
  d.m_captureSwitch.m_on = 0;
  SetZones(d, 3, 1, 0, {255, 0, 0}, {0, 0, 255});
  d.m_led.m_rightShown[0] = 7;  // a Bright zone keeps what it was given
  std::set<int> leftReds;
  for (int i = 0; i < 40; ++i) {
    w.Pump(10);
    leftReds.insert(d.m_led.m_leftShown[0]);
  }
  EXPECT_GT(leftReds.size(), 5u);  // the level walks 1, 2, 3 ... at one step a tick
  EXPECT_EQ(d.m_led.m_rightShown[0], 7);
  EXPECT_EQ(d.m_led.m_rightShown[2], 0);
}

TEST(PreviewAnimation, StopsWhileCaptureSoundIsOn) {
  WindowHarness w({.padPlugged = false});
  CLumora20Dlg& d = *w.window;
  d.m_captureSwitch.m_on = 1;
  SetZones(d, 2, 4, 0, {255, 0, 0}, {0, 255, 0});
  d.m_led.m_leftShown[0] = 9;
  d.m_led.m_rightShown[0] = 9;
  w.Pump(200);
  EXPECT_FALSE(d.m_previewTimer.isActive());
  for (int i = 0; i < 5; ++i) d.PreviewTimerProc();  // a tick itself does nothing either
  EXPECT_EQ(d.m_led.m_leftShown[0], 9);
  EXPECT_EQ(d.m_led.m_rightShown[0], 9);
  EXPECT_EQ(d.m_leftFlashTicks, 0);
}

TEST(PreviewAnimation, AutoTwoStartsRightBlueAndLeftMagenta) {
  WindowHarness w({.padPlugged = false});
  CLumora20Dlg& d = *w.window;
  d.m_captureSwitch.m_on = 0;
  SetZones(d, 5, 5, 0, {}, {});
  ASSERT_TRUE(QTest::qWaitFor([&] { return d.m_leftAuto2Step >= 1; }, 500));
  // Both zones step on the same ticks: the right zone starts at blue, the
  // left at magenta (a few more 0.5 steps may have run by now).
  EXPECT_EQ(d.m_led.m_rightShown[0], 0);
  EXPECT_EQ(d.m_led.m_rightShown[2], 255);
  EXPECT_GE(d.m_led.m_leftShown[0], 200);
  EXPECT_EQ(d.m_led.m_leftShown[2], 255);
}

// Music mode on with a ready pad and a steady meter.
struct MusicFixture {
  explicit MusicFixture(std::vector<float> peaks) {
    w.audio.SetPeaks(std::move(peaks));
    w.Start();
    EXPECT_TRUE(w.WaitReady());
    CLumora20Dlg& d = *w.window;
    d.m_leftColor = {255, 0, 0};
    d.m_rightColor = {0, 0, 255};
    d.m_intervalSlider.m_value = 50;
    w.ClearOutputs();
    d.StartMusicTimer();
  }
  // The music frames the pad received: (left, right) pairs of bytes 0..8.
  std::vector<std::pair<Bytes, Bytes>> Frames(std::size_t count) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.pad->Outputs().size() >= 2 * count; }, 3000));
    const auto outputs = w.Outputs(9);
    std::vector<std::pair<Bytes, Bytes>> frames;
    for (std::size_t i = 0; i + 1 < outputs.size() && frames.size() < count; i += 2) {
      frames.emplace_back(outputs[i], outputs[i + 1]);
    }
    return frames;
  }
  WindowHarness w{{.padPlugged = true, .start = false}};
};

TEST(MusicFrames, LeftThenRightTwentyMillisecondsApart) {
  MusicFixture m({0.5f});
  const auto frames = m.Frames(3);
  ASSERT_EQ(frames.size(), 3u);
  // First frame: from silence to 0.5 overshoots to the full colour.
  EXPECT_EQ(frames[0].first, (Bytes{0x00, 0x01, 0x02, 0x05, 0xFF, 0x00, 0x00, 0x32, 0xFF}));
  EXPECT_EQ(frames[0].second, (Bytes{0x00, 0x01, 0x01, 0x05, 0x00, 0x00, 0xFF, 0x32, 0xFF}));
  // Steady 0.5: half brightness.
  EXPECT_EQ(frames[1].first, (Bytes{0x00, 0x01, 0x02, 0x05, 0x7F, 0x00, 0x00, 0x32, 0xFF}));
  EXPECT_EQ(frames[1].second, (Bytes{0x00, 0x01, 0x01, 0x05, 0x00, 0x00, 0x7F, 0x32, 0xFF}));
  const auto outputs = m.w.Received();
  for (std::size_t i = 0; i + 1 < outputs.size(); i += 2) {
    EXPECT_GE(outputs[i + 1].time - outputs[i].time, std::chrono::milliseconds(19));
    EXPECT_EQ(outputs[i].length, 65u);
  }
  // The preview shows each frame's colours: a steady 0.5 gives half red and half blue.
  EXPECT_EQ(m.w.window->m_led.m_leftShown[0], 127);
  EXPECT_EQ(m.w.window->m_led.m_rightShown[2], 127);
}

TEST(MusicFrames, NothingWhileThePadIsNotReadyOrThereIsNoMeter) {
  {
    WindowHarness w({.padPlugged = false});
    w.window->StartMusicTimer();
    w.Pump(200);
    EXPECT_TRUE(w.Outputs().empty());
  }
  {
    WindowHarness w({.padPlugged = true, .start = false});
    w.audio.SetNoServer(true);
    w.Start();
    ASSERT_TRUE(w.WaitReady());
    EXPECT_EQ(w.window->m_audioMeter, nullptr);
    EXPECT_NE(w.window->m_audioResult, 0);
    w.ClearOutputs();
    w.window->StartMusicTimer();
    w.Pump(200);
    EXPECT_TRUE(w.Outputs().empty());
  }
}

TEST(MusicFrames, TheMeterRunsOnlyWithTimerOne) {
  WindowHarness w;
  EXPECT_FALSE(w.audio.Active());
  w.window->StartMusicTimer();
  EXPECT_TRUE(w.audio.Active());
  EXPECT_TRUE(w.window->m_musicTimer.isActive());
  w.window->StopMusicTimer();
  EXPECT_FALSE(w.audio.Active());
  EXPECT_FALSE(w.window->m_musicTimer.isActive());
}

}  // namespace

namespace {

TEST(LightingReports, SentByTheWindowFromTheWheelAndTheIntervalSlider) {
  WindowHarness w;
  ASSERT_TRUE(w.WaitReady());
  CLumora20Dlg& d = *w.window;
  w.ClearOutputs();
  d.m_zoneMask = 3;
  // One report per user action: each written before the next is made.
  d.SendLightingReport(1);  // wheel red at 100, Interval 50
  ASSERT_TRUE(w.WaitWritesEnded());
  d.SendLightingReport(4);  // Auto 1 keeps bytes 6..8 of the colour report
  ASSERT_TRUE(w.WaitWritesEnded());
  d.SendLightingReport(6);  // not a lighting mode: nothing
  const auto out = w.Outputs(9);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], (Bytes{0x00, 0x01, 0x00, 0x05, 0xFF, 0x00, 0x00, 0x32, 0xFF}));
  EXPECT_EQ(out[1], (Bytes{0x00, 0x04, 0x00, 0x02, 0x32, 0xFF, 0x00, 0x32, 0xFF}));
  EXPECT_EQ(w.Received()[0].length, 65u);
  EXPECT_EQ(w.pad->State().left.mode, 4);  // the pad runs Auto 1 now
}

TEST(LightingReports, NothingReachesAnAbsentPadWhileTheBufferStillChanges) {
  WindowHarness w({.padPlugged = false});
  CLumora20Dlg& d = *w.window;
  d.m_zoneMask = 2;
  d.SendLightingReport(2);
  EXPECT_EQ(d.m_hid.m_outReport[1], 0x02);
  EXPECT_EQ(d.m_hid.m_outReport[2], 0x02);  // left zone
  EXPECT_EQ(d.m_hid.m_outReport[4], 0xFF);
  w.Pump(50);
  EXPECT_TRUE(w.Outputs().empty());
}

}  // namespace
