// The main window's handlers of its controls' messages, driven by real clicks
// at window coordinates on the simulated pad: what the lighting state, the
// controls and the preview become, and which reports reach the pad.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <set>

#include "app/window_system.h"
#include "lighting/color.h"
#include "window_harness.h"

namespace {

// Control centres, window client coordinates.
constexpr QPoint kModeButton[6] = {{}, {46, 493}, {112, 493}, {178, 493}, {245, 493}, {311, 493}};
constexpr QPoint kToggle{17, 677};
constexpr QPoint kLeftSwitch{139, 445};
constexpr QPoint kRightSwitch{295, 445};
constexpr QPoint kCaptureSwitch{45, 563};
constexpr QPoint kWheelHue{296, 180};        // on the hue half ring
constexpr QPoint kBrightnessDown{325, 375};  // the brightness slider's down arrow
constexpr QPoint kIntervalUp{325, 390};      // the Interval slider's up arrow
constexpr int kBrightnessKnobY = 331 + 25;

// Bytes 0..8 of a Bright report of pure red at brightness 100, Interval 50,
// both zones: what the pad's default state leads to.
const Bytes kBrightRed{0x00, 0x01, 0x00, 0x05, 0xFF, 0x00, 0x00, 0x32, 0xFF};

// The window on a ready pad (default state: both zones Bright, red, Interval
// 50), music mode off, outputs cleared: m_mode 1, mask 3, Bright pressed.
struct Ready {
  Ready() {
    d.m_captureSwitch.m_on = 0;  // as the settings normally leave it (before the state report)
    EXPECT_TRUE(w.WaitReady());
    EXPECT_EQ(d.m_mode, 1);
    EXPECT_EQ(d.m_zoneMask, 3);
    w.ClearOutputs();
  }
  void Click(QPoint p) { w.Click(p.x(), p.y()); }
  std::vector<Bytes> Sent() const { return w.Outputs(9); }
  Bytes Last() const { return w.LastOutput(9).value_or(Bytes{}); }
  // Which mode buttons show pressed, as a mode 1..5 (0 none, -1 several).
  int PressedMode() const {
    int pressed = 0;
    for (int i = 0; i < 5; ++i) {
      if (d.m_modeButtons[i].m_pressed) pressed = pressed ? -1 : i + 1;
    }
    return pressed;
  }
  Rgb Shown(bool left) const {
    const int* s = left ? d.m_led.m_leftShown : d.m_led.m_rightShown;
    return Rgb{s[0], s[1], s[2]};
  }
  Rgb WheelRgb() const {
    return HsvToRgbTruncated(d.m_colorPicker.m_hue, d.m_colorPicker.m_saturation,
                             d.m_colorPicker.m_value);
  }

  static CLumora20Dlg& Started(WindowHarness& h) {
    h.Start();
    return *h.window;
  }

  WindowHarness w{{.padPlugged = true, .start = false}};
  CLumora20Dlg& d = Started(w);
};

TEST(ModeButtons, EachButtonStartsItsModeShowsItAndSendsItsReport) {
  struct Case {
    int mode;
    Bytes report;  // bytes 0..8; Auto keeps bytes 6..8 of the colour report before it
    int intervalEnabled;
  };
  const Case cases[] = {
      {2, {0x00, 0x02, 0x00, 0x05, 0xFF, 0x00, 0x00, 0x32, 0xFF}, 1},
      {3, {0x00, 0x03, 0x00, 0x05, 0xFF, 0x00, 0x00, 0x32, 0xFF}, 1},
      {4, {0x00, 0x04, 0x00, 0x02, 0x32, 0xFF, 0x00, 0x32, 0xFF}, 1},
      {5, {0x00, 0x05, 0x00, 0x02, 0x32, 0xFF, 0x00, 0x32, 0xFF}, 1},
      {1, {0x00, 0x01, 0x00, 0x05, 0xFF, 0x00, 0x00, 0x32, 0xFF}, 0},
  };
  Ready r;
  for (const Case& c : cases) {
    r.w.ClearOutputs();
    r.Click(kModeButton[c.mode]);
    EXPECT_EQ(r.d.m_mode, c.mode);
    EXPECT_EQ(r.d.m_leftMode, c.mode);
    EXPECT_EQ(r.d.m_rightMode, c.mode);
    EXPECT_EQ(r.PressedMode(), c.mode);
    EXPECT_EQ(r.d.m_powerButton.m_on, 1);
    EXPECT_EQ(r.d.m_intervalSlider.m_enabled, c.intervalEnabled) << c.mode;
    ASSERT_EQ(r.Sent().size(), 1u) << c.mode;
    EXPECT_EQ(r.Last(), c.report) << c.mode;
    EXPECT_EQ(r.d.m_savedMode, 1);  // a mode button leaves the saved mode alone
  }
}

// A mode button's picture in the composed window (the five share one skin).
QImage ButtonLook(WindowHarness& w, int mode) {
  return w.Grab().copy(kModeButton[mode].x() - 24, 480, 49, 26);
}

TEST(ModeButtons, BreatheWhileTheLightsAreOffSwitchesThemOn) {
  Ready r;
  const QImage brightPressed = ButtonLook(r.w, 1);  // Bright runs
  r.Click(kToggle);
  ASSERT_EQ(r.d.m_mode, 0);
  ASSERT_EQ(r.d.m_intervalSlider.m_enabled, 0);
  QImage released[6];
  for (int mode = 1; mode <= 5; ++mode) released[mode] = ButtonLook(r.w, mode);
  EXPECT_NE(released[1], brightPressed);
  r.d.m_leftBreatheLevel = 7;
  r.d.m_rightBreatheFalling = 1;
  r.w.ClearOutputs();
  r.w.Press(kModeButton[3].x(), kModeButton[3].y());
  // Checked before the preview timer can step the restarted zones.
  EXPECT_EQ(r.d.m_leftBreatheLevel, 0);
  EXPECT_EQ(r.d.m_rightBreatheFalling, 0);
  r.w.Release(kModeButton[3].x(), kModeButton[3].y());
  EXPECT_EQ(r.d.m_mode, 3);
  EXPECT_EQ(r.PressedMode(), 3);
  for (int mode = 1; mode <= 5; ++mode) {
    EXPECT_EQ(ButtonLook(r.w, mode) == released[mode], mode != 3) << mode;
  }
  EXPECT_EQ(r.d.m_powerButton.m_on, 1);
  EXPECT_EQ(r.d.m_intervalSlider.m_enabled, 1);
  EXPECT_EQ(r.d.m_leftMode, 3);
  EXPECT_EQ(r.d.m_rightMode, 3);
  EXPECT_EQ(r.Sent(), (std::vector<Bytes>{{0x00, 0x03, 0x00, 0x05, 0xFF, 0x00, 0x00, 0x32, 0xFF}}));
}

TEST(ModeButtons, TheActiveButtonResendsTheReportAndResetsNothing) {
  Ready r;
  r.Click(kModeButton[2]);             // Flash, Interval 50 given to both zones
  r.d.m_intervalSlider.m_value = 200;  // moved without a message: not yet given to the zones
  r.d.m_leftFlashTicks = 9;
  r.d.m_leftFlashDark = 1;
  r.w.ClearOutputs();
  r.w.Press(kModeButton[2].x(), kModeButton[2].y());
  EXPECT_GE(r.d.m_leftFlashTicks + r.d.m_leftFlashDark, 1);  // not restarted
  r.w.Release(kModeButton[2].x(), kModeButton[2].y());
  EXPECT_EQ(r.d.m_leftInterval, 50);
  EXPECT_EQ(r.d.m_rightInterval, 50);
  EXPECT_EQ(r.PressedMode(), 2);
  // The report itself is built afresh: it carries the slider's position.
  EXPECT_EQ(r.Sent(), (std::vector<Bytes>{{0x00, 0x02, 0x00, 0x05, 0xFF, 0x00, 0x00, 0xC8, 0xFF}}));
}

TEST(LightsToggle, OffDarkensOnlyTheSelectedZoneAndOnRestoresTheMode) {
  Ready r;
  r.Click(kModeButton[2]);  // both zones Flash
  r.Click(kRightSwitch);    // right off: editing the left zone only
  ASSERT_EQ(r.d.m_zoneMask, 2);
  r.w.ClearOutputs();
  r.Click(kToggle);
  EXPECT_EQ(r.d.m_mode, 0);
  EXPECT_EQ(r.d.m_savedMode, 2);
  EXPECT_EQ(r.PressedMode(), 0);
  EXPECT_EQ(r.d.m_powerButton.m_on, 0);
  EXPECT_EQ(r.d.m_intervalSlider.m_enabled, 0);
  EXPECT_EQ(r.d.m_leftMode, 0);
  EXPECT_EQ(r.d.m_rightMode, 2);
  EXPECT_EQ(r.Shown(true), (Rgb{0, 0, 0}));
  // Command 0, left zone; bytes 3.. keep the Flash report's parameters.
  EXPECT_EQ(r.Sent(), (std::vector<Bytes>{{0x00, 0x00, 0x02, 0x05, 0xFF, 0x00, 0x00, 0x32, 0xFF}}));
  // The right zone keeps flashing in the preview; the left stays dark.
  std::set<int> rightReds;
  for (int i = 0; i < 60; ++i) {
    r.w.Pump(10);
    rightReds.insert(r.Shown(false).r);
    EXPECT_EQ(r.Shown(true), (Rgb{0, 0, 0}));
  }
  EXPECT_EQ(rightReds, (std::set<int>{0, 255}));

  r.w.ClearOutputs();
  r.Click(kToggle);
  EXPECT_EQ(r.d.m_mode, 2);
  EXPECT_EQ(r.PressedMode(), 2);
  EXPECT_EQ(r.d.m_powerButton.m_on, 1);
  EXPECT_EQ(r.d.m_leftMode, 2);
  EXPECT_EQ(r.Sent(), (std::vector<Bytes>{{0x00, 0x02, 0x02, 0x05, 0xFF, 0x00, 0x00, 0x32, 0xFF}}));
}

TEST(LightsToggle, OnWithNoSavedModeStartsBright) {
  Ready r;
  r.Click(kToggle);
  r.d.m_savedMode = 0;
  r.d.m_leftColor = {0, 0, 9};
  r.w.ClearOutputs();
  r.Click(kToggle);
  EXPECT_EQ(r.d.m_mode, 1);
  EXPECT_EQ(r.d.m_savedMode, 1);
  EXPECT_EQ(r.PressedMode(), 1);
  EXPECT_EQ(r.d.m_leftMode, 1);
  EXPECT_EQ(r.Shown(true), (Rgb{0, 0, 9}));  // the zone's colour, not the wheel's
  EXPECT_EQ(r.Sent(), std::vector<Bytes>{kBrightRed});
}

TEST(ZoneSwitches, SwitchingOffTheOnlySelectedZoneFlipsItBack) {
  Ready r;
  r.Click(kRightSwitch);
  ASSERT_EQ(r.d.m_zoneMask, 2);
  r.w.ClearOutputs();
  r.Click(kLeftSwitch);
  EXPECT_EQ(r.d.m_leftSwitch.m_on, 1);
  EXPECT_EQ(r.d.m_rightSwitch.m_on, 0);
  EXPECT_EQ(r.d.m_zoneMask, 2);
  // The switch counts as switched on: Bright is re-applied and sent.
  EXPECT_EQ(r.Sent(), (std::vector<Bytes>{{0x00, 0x01, 0x02, 0x05, 0xFF, 0x00, 0x00, 0x32, 0xFF}}));
}

TEST(ZoneSwitches, RightOnInFlashRestartsBothZonesWithTheSliderAndTheWheel) {
  Ready r;
  r.Click(kRightSwitch);
  r.Click(kModeButton[2]);
  ASSERT_EQ(r.d.m_rightMode, 1);  // the right zone was not selected
  r.d.m_intervalSlider.m_value = 80;
  r.d.m_colorPicker.SetColor(0, 255, 0);
  r.w.Pump(60);
  r.d.m_leftFlashDark = 1;
  r.d.m_rightFlashTicks = 5;
  r.w.ClearOutputs();
  r.w.Press(kRightSwitch.x(), kRightSwitch.y());
  // Restarted (the press may let one preview tick run; a step needs 26).
  EXPECT_LE(r.d.m_leftFlashTicks, 1);
  EXPECT_EQ(r.d.m_leftFlashDark, 0);
  EXPECT_LE(r.d.m_rightFlashTicks, 1);
  r.w.Release(kRightSwitch.x(), kRightSwitch.y());
  EXPECT_EQ(r.d.m_zoneMask, 3);
  EXPECT_EQ(r.d.m_leftMode, 2);
  EXPECT_EQ(r.d.m_rightMode, 2);
  EXPECT_EQ(r.d.m_leftInterval, 80);
  EXPECT_EQ(r.d.m_rightInterval, 80);
  EXPECT_EQ(r.d.m_leftColor, (Rgb{0, 255, 0}));
  EXPECT_EQ(r.d.m_rightColor, (Rgb{0, 255, 0}));
  EXPECT_EQ(r.Sent(), (std::vector<Bytes>{{0x00, 0x02, 0x00, 0x05, 0x00, 0xFF, 0x00, 0x50, 0xFF}}));
}

TEST(ZoneSwitches, AZoneChangeInAutoTwoSendsNothing) {
  Ready r;
  r.Click(kModeButton[5]);
  r.w.ClearOutputs();
  r.Click(kLeftSwitch);
  EXPECT_EQ(r.d.m_zoneMask, 1);
  r.Click(kLeftSwitch);
  EXPECT_EQ(r.d.m_zoneMask, 3);
  EXPECT_TRUE(r.Sent().empty());
  // In Auto 1 the same change is sent.
  r.Click(kModeButton[4]);
  r.w.ClearOutputs();
  r.Click(kLeftSwitch);
  EXPECT_EQ(r.Sent(), (std::vector<Bytes>{{0x00, 0x04, 0x01, 0x02, 0x32, 0xFF, 0x00, 0x00, 0x00}}));
}

TEST(Sliders, BrightnessZeroInBrightSendsBlackAndDarkensThePreview) {
  Ready r;
  r.w.Press(r.d.m_brightnessSlider.m_knobX, kBrightnessKnobY);
  r.w.Move(10, kBrightnessKnobY);
  r.w.Release(10, kBrightnessKnobY);
  ASSERT_EQ(r.d.m_brightnessSlider.m_value, 0);
  EXPECT_EQ(r.d.m_colorPicker.m_value, 0.0f);
  EXPECT_EQ(r.Last(), (Bytes{0x00, 0x01, 0x00, 0x05, 0x00, 0x00, 0x00, 0x32, 0xFF}));
  EXPECT_EQ(r.d.m_leftColor, (Rgb{0, 0, 0}));
  EXPECT_EQ(r.Shown(true), (Rgb{0, 0, 0}));
  EXPECT_EQ(r.Shown(false), (Rgb{0, 0, 0}));
}

TEST(Sliders, BrightnessSendsInEveryModeAndIntervalGoesToTheSelectedZonesOnly) {
  Ready r;
  // Auto 1: the report carries no brightness, but is sent. Bytes 6..8 keep
  // what the buffer held (no colour report has been sent since start).
  r.Click(kModeButton[4]);
  r.w.ClearOutputs();
  r.Click(kBrightnessDown);
  EXPECT_EQ(r.d.m_colorPicker.m_value, 99.0f);
  EXPECT_EQ(r.d.m_leftColor, (Rgb{252, 0, 0}));  // stored all the same
  EXPECT_EQ(r.Sent(), (std::vector<Bytes>{{0x00, 0x04, 0x00, 0x02, 0x32, 0xFF, 0x00, 0x00, 0x00}}));

  r.Click(kRightSwitch);  // left zone only
  r.w.ClearOutputs();
  r.Click(kIntervalUp);
  EXPECT_EQ(r.d.m_leftInterval, 51);
  EXPECT_EQ(r.d.m_rightInterval, 50);
  EXPECT_EQ(r.Sent(), (std::vector<Bytes>{{0x00, 0x04, 0x02, 0x02, 0x33, 0xFF, 0x00, 0x00, 0x00}}));
}

TEST(ColorWheel, PickingSendsOnlyInTheColourModesButAlwaysStores) {
  struct Case {
    int mode;  // 0: lights switched off with the toggle
    bool sends;
  };
  const Case cases[] = {{1, true}, {3, true}, {4, false}, {5, false}, {0, false}};
  for (const Case& c : cases) {
    Ready r;
    if (c.mode == 0) {
      r.Click(kToggle);
    } else if (c.mode != 1) {
      r.Click(kModeButton[c.mode]);
    }
    r.w.ClearOutputs();
    r.Click(kWheelHue);
    const Rgb picked = r.WheelRgb();
    ASSERT_NE(picked, (Rgb{255, 0, 0})) << "the click must pick a new hue";
    EXPECT_EQ(r.d.m_leftColor, picked) << c.mode;
    EXPECT_EQ(r.d.m_rightColor, picked) << c.mode;
    if (c.sends) {
      ASSERT_EQ(r.Sent().size(), 1u) << c.mode;
      const Bytes expected{0x00,
                           static_cast<uint8_t>(c.mode),
                           0x00,
                           0x05,
                           static_cast<uint8_t>(picked.r),
                           static_cast<uint8_t>(picked.g),
                           static_cast<uint8_t>(picked.b),
                           0x32,
                           0xFF};
      EXPECT_EQ(r.Last(), expected);
    } else {
      EXPECT_TRUE(r.Sent().empty()) << c.mode;
    }
  }
}

TEST(ColorWheel, APickShowsAtOnceOnlyInBrightZonesWhileLightsOrMusicAreOn) {
  // ApplyPickedColor's preview rule, with the wheel at green.
  struct Case {
    int mask, leftMode, rightMode, power, capture;
    bool leftShown, rightShown;  // whether each zone shows the new colour
  };
  const Case cases[] = {
      {3, 1, 2, 1, 0, true, true},    // one Bright zone redraws both
      {3, 2, 3, 1, 0, false, false},  // no Bright zone: the animation picks it up
      {2, 1, 1, 1, 0, true, false},  {1, 1, 1, 1, 0, false, true},
      {3, 1, 1, 0, 1, true, true},    // music on, lights toggle off
      {3, 1, 1, 0, 0, false, false},  // lights off, music off: stored only
  };
  Ready r;
  r.d.m_colorPicker.SetColor(0, 255, 0);
  for (const Case& c : cases) {
    r.d.m_zoneMask = c.mask;
    r.d.m_leftMode = c.leftMode;
    r.d.m_rightMode = c.rightMode;
    r.d.m_powerButton.m_on = c.power;
    r.d.m_captureSwitch.m_on = c.capture;
    r.d.m_leftColor = r.d.m_rightColor = {1, 2, 3};
    r.d.m_led.SetLeftColor(7, 7, 7);
    r.d.m_led.SetRightColor(7, 7, 7);
    r.d.ApplyPickedColor();
    const Rgb stored{0, 255, 0};
    const Rgb unchanged{7, 7, 7};
    EXPECT_EQ(r.Shown(true), c.leftShown ? stored : unchanged) << c.mask << c.leftMode;
    EXPECT_EQ(r.Shown(false), c.rightShown ? stored : unchanged) << c.mask << c.rightMode;
  }
  r.d.m_captureSwitch.m_on = 0;
}

TEST(MusicMode, FreezesTheModeWhileTheSlidersAndTheWheelStillSend) {
  Ready r;
  r.Click(kModeButton[3]);  // Breathe
  r.w.ClearOutputs();
  r.Click(kCaptureSwitch);
  EXPECT_TRUE(r.d.m_musicTimer.isActive());
  EXPECT_EQ(r.d.m_mode, 3);
  EXPECT_EQ(r.d.m_savedMode, 3);
  EXPECT_EQ(r.PressedMode(), 0);
  EXPECT_EQ(r.d.m_powerButton.m_on, 0);
  EXPECT_EQ(r.d.m_intervalSlider.m_enabled, 0);
  EXPECT_EQ(r.Shown(true), (Rgb{0, 0, 0}));
  EXPECT_EQ(r.Shown(false), (Rgb{0, 0, 0}));

  // Mode buttons and the toggle are reset and change nothing.
  r.Click(kModeButton[2]);
  EXPECT_EQ(r.d.m_modeButtons[1].m_pressed, 0);
  r.Click(kToggle);
  EXPECT_EQ(r.d.m_powerButton.m_on, 0);
  EXPECT_EQ(r.d.m_mode, 3);
  EXPECT_EQ(r.d.m_savedMode, 3);
  EXPECT_EQ(r.d.m_leftMode, 3);
  // Only music frames (Bright, one zone each) so far: no report for both zones.
  for (const Bytes& b : r.Sent()) EXPECT_NE(b[2], 0x00) << int(b[1]);

  // The brightness slider and the wheel still send ordinary reports of m_mode.
  auto lightingReports = [&] {
    std::vector<Bytes> found;
    for (const Bytes& b : r.Sent()) {
      if (b[2] == 0x00) found.push_back(b);
    }
    return found;
  };
  r.Click(kBrightnessDown);
  r.Click(kWheelHue);
  const auto reports = lightingReports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0][1], 0x03);
  EXPECT_EQ(reports[0][4], 252);  // red at brightness 99
  EXPECT_EQ(reports[1][1], 0x03);
}

TEST(MusicMode, OffReturnsToThePreviousModeAfterAPauseWithOneReport) {
  Ready r;
  r.Click(kModeButton[2]);
  r.Click(kCaptureSwitch);
  r.w.Pump(100);  // a few music frames
  r.d.m_leftColor = {0, 0, 200};
  r.Click(kModeButton[1]);  // refused: Flash stays the mode to return to
  r.w.ClearOutputs();
  const auto before = std::chrono::steady_clock::now();
  r.w.Press(kCaptureSwitch.x(), kCaptureSwitch.y());
  EXPECT_FALSE(r.d.m_musicTimer.isActive());
  const auto outputs = r.w.Received();
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_GE(outputs[0].time - before, std::chrono::milliseconds(100));
  r.w.Release(kCaptureSwitch.x(), kCaptureSwitch.y());
  EXPECT_EQ(r.Last(), (Bytes{0x00, 0x02, 0x00, 0x05, 0xFF, 0x00, 0x00, 0x32, 0xFF}));
  EXPECT_EQ(r.d.m_mode, 2);
  EXPECT_EQ(r.PressedMode(), 2);
  EXPECT_EQ(r.d.m_powerButton.m_on, 1);
  EXPECT_EQ(r.d.m_intervalSlider.m_enabled, 1);
  EXPECT_EQ(r.d.m_leftMode, 2);
  // No more frames; the preview animates again.
  r.w.ClearOutputs();
  r.w.Pump(150);
  EXPECT_TRUE(r.Sent().empty());
  EXPECT_TRUE(QTest::qWaitFor([&] { return r.Shown(true) == Rgb{0, 0, 200}; }, 1000));
}

TEST(MusicMode, OffShowsBrightAndDarkZonesAtOnce) {
  struct Case {
    int savedMode;
    Bytes report;
    Rgb shown;
  };
  const Case cases[] = {
      {1, kBrightRed, {0, 0, 200}},
      {0, {0x00, 0x00, 0x00}, {0, 0, 0}},  // command 0 writes bytes 0..2 only
  };
  for (const Case& c : cases) {
    Ready r;
    r.Click(kCaptureSwitch);
    r.d.m_savedMode = c.savedMode;
    r.d.m_leftColor = r.d.m_rightColor = {0, 0, 200};
    r.d.m_led.SetLeftColor(7, 7, 7);
    r.d.m_led.SetRightColor(7, 7, 7);
    r.w.ClearOutputs();
    r.w.Press(kCaptureSwitch.x(), kCaptureSwitch.y());
    EXPECT_EQ(r.Shown(true), c.shown) << c.savedMode;
    EXPECT_EQ(r.Shown(false), c.shown) << c.savedMode;
    EXPECT_EQ(r.w.Outputs(c.report.size()), std::vector<Bytes>{c.report}) << c.savedMode;
    EXPECT_EQ(r.d.m_leftMode, c.savedMode);
    r.w.Release(kCaptureSwitch.x(), kCaptureSwitch.y());
  }
}

TEST(MusicMode, RefusedWithAMessageOnAnOldSystem) {
  for (int osIndex : {0, 3}) {
    Ready r;
    r.d.m_osIndex = osIndex;
    auto seen = r.w.ExpectModal([&] { r.w.Press(kCaptureSwitch.x(), kCaptureSwitch.y()); });
    r.w.Release(kCaptureSwitch.x(), kCaptureSwitch.y());
    ASSERT_TRUE(seen.has_value()) << osIndex;
    EXPECT_EQ(seen->title, QStringLiteral("Lumora 2.0"));
    EXPECT_TRUE(seen->texts.contains(QStringLiteral("Current system is not supported!")));
    EXPECT_EQ(r.d.m_captureSwitch.m_on, 0);
    EXPECT_FALSE(r.d.m_musicTimer.isActive());
    EXPECT_EQ(r.PressedMode(), 1);
    EXPECT_EQ(r.d.m_savedMode, 1);
    EXPECT_TRUE(r.Sent().empty());
  }
}

// Opens the menu with its button and chooses item `row` (1 Save Current
// Color, 2 Firmware Upgrade, 3 About).
std::optional<ModalSeen> ChooseMenuRow(WindowHarness& w, int row) {
  w.Click(23, 19);
  const int y = 41 + 15 + (row - 1) * 30;
  w.Move(60, y);
  w.Press(60, y);
  return w.ExpectModal([&] { w.Release(60, y); }, 150);
}

TEST(Menu, SaveCurrentColorSendsCommandSixAndNothingElse) {
  Ready r;
  r.Click(kModeButton[2]);
  r.w.ClearOutputs();
  EXPECT_FALSE(ChooseMenuRow(r.w, 1).has_value());
  // 00 06 01; bytes 3.. keep the Flash report's parameters.
  EXPECT_EQ(r.Sent(), (std::vector<Bytes>{{0x00, 0x06, 0x01, 0x05, 0xFF, 0x00, 0x00, 0x32, 0xFF}}));
  EXPECT_EQ(r.d.m_mode, 2);
}

// Writes a shell script at `path` that leaves `mark` (its argument count) in
// its working directory.
void WriteMarkingProgram(const QString& path, const char* mark) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
  QFile program(path);
  ASSERT_TRUE(program.open(QIODevice::WriteOnly));
  program.write(QByteArray("#!/bin/sh\necho \"$#\" > ") + mark + "\n");
  program.close();
  program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(Menu, FirmwareUpgradeStartsOurOwnHelperNeverOneFromTheCurrentDirectory) {
  // The helper's place: <program folder>/<way to libexec>/ISP/ISP, here
  // beside this test program's folder in the build tree.
  const QString helper = UpgradeProgramPath();
  ASSERT_TRUE(helper.startsWith(QFileInfo(QCoreApplication::applicationDirPath()).path()));
  ASSERT_TRUE(helper.endsWith(QStringLiteral("/libexec/lumora/ISP/ISP")));
  const QString helperRoot = QDir::cleanPath(QFileInfo(helper).path() + QStringLiteral("/../.."));
  QDir(helperRoot).removeRecursively();  // anything an interrupted run left

  const QString home = QDir::currentPath();
  QTemporaryDir dir;  // a folder anyone could have written to
  ASSERT_TRUE(dir.isValid());
  WriteMarkingProgram(dir.filePath(QStringLiteral("ISP/ISP.exe")), "planted");
  WriteMarkingProgram(dir.filePath(QStringLiteral("ISP/ISP")), "planted");
  Ready r;
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  QFile planted(dir.filePath(QStringLiteral("planted")));
  QFile started(dir.filePath(QStringLiteral("started")));
  // Our helper missing: nothing shown, nothing sent, nothing planted runs.
  EXPECT_FALSE(ChooseMenuRow(r.w, 2).has_value());
  EXPECT_TRUE(r.Sent().empty());
  // Our helper in place: it runs, with no arguments; the planted ones do not.
  WriteMarkingProgram(helper, "started");
  EXPECT_FALSE(ChooseMenuRow(r.w, 2).has_value());
  EXPECT_TRUE(QTest::qWaitFor([&] { return started.size() > 0; }, 3000));
  ASSERT_TRUE(started.open(QIODevice::ReadOnly));
  EXPECT_EQ(started.readAll(), QByteArray("0\n"));
  QTest::qWait(200);  // time enough for a wrongly started planted program
  EXPECT_FALSE(planted.exists());
  EXPECT_TRUE(r.Sent().empty());
  QDir::setCurrent(home);
  QDir(helperRoot).removeRecursively();
}

TEST(Handlers, UnknownIdsAndCodesDoNothing) {
  struct Case {
    uint32_t message;
    WPARAM_T id;
    LPARAM_T lParam;
  };
  const Case cases[] = {
      {MSG_BUTTON1_CLICKED, 209, 0},
      {MSG_BUTTON1_CLICKED, 215, 0},
      {MSG_BUTTON1_CLICKED, ~WPARAM_T{0}, 0},
      {MSG_BUTTON2_TOGGLED, 222, 0},
      {MSG_SLIDER_MOVED, 233, 0},
      {MSG_COLOR_PICKED, 242, 0},
      {MSG_SWITCH1_TOGGLED, 273, 0},
      {MSG_SWITCH2_TOGGLED, 282, 1},
      {MSG_MENU_ITEM_CHOSEN, 251, 265},
  };
  Ready r;
  for (const Case& c : cases) {
    EXPECT_EQ(r.d.HandleMessage(c.message, c.id, c.lParam), 0);
    EXPECT_EQ(r.d.m_mode, 1) << c.message;
    EXPECT_EQ(r.d.m_zoneMask, 3) << c.message;
    EXPECT_EQ(r.PressedMode(), 1) << c.message;
    EXPECT_EQ(r.d.m_colorPicker.m_value, 100.0f) << c.message;
    EXPECT_FALSE(r.d.m_musicTimer.isActive()) << c.message;
  }
  EXPECT_TRUE(r.Sent().empty());
}

}  // namespace
