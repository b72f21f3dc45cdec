// The window's way in, as the desktop services use it, on the real window
// and the simulated pad: a lighting taken and applied again gives back the
// window and the pad's report; while the lights are held off every change is
// refused and nothing reaches the pad; before a sleep the night watch lets
// the sleep go on only once the pad has taken the off report.
#include "desktop/window_control.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include "desktop/night_watch.h"
#include "resources/window_layout.h"
#include "time_scale.h"
#include "window_harness.h"

namespace {

// The night watch must never reach this machine's system bus from a test.
const bool kNoSystemBus =
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/lumora-test-system-bus", 1) == 0;

// The window's picture with the preview blanked (it animates on its own clock).
QImage WithoutPreview(QImage image) {
  QPainter(&image).fillRect(layout::kLed.As<QRect>(), Qt::black);
  return image;
}

// The window on a ready pad (both zones Bright, red, Interval 50).
struct Ready {
  Ready() {
    w.window->m_captureSwitch.m_on = 0;
    EXPECT_TRUE(w.WaitReady());
    w.ClearOutputs();
  }
  WindowControl& c() { return w.window->Control(); }
  Bytes Last() const { return w.LastOutput(9).value_or(Bytes{}); }
  WindowHarness w;
};

// A lighting made by the way in's own clicks.
struct Scene {
  const char* name;
  void (*make)(WindowControl&);
};

const Scene kScenes[] = {
    {"Breathe on the left zone, green, Interval 90",
     [](WindowControl& c) {
       c.PickColor({0, 200, 0}, kZoneMaskLeft);
       c.ClickMode(kModeBreathe);
       c.MoveInterval(90);
     }},
    {"Auto 2 on both zones at brightness 40",
     [](WindowControl& c) {
       c.MoveBrightness(40);
       c.ClickMode(kModeAuto2);
     }},
    {"lights off after Flash in blue",
     [](WindowControl& c) {
       c.PickColor({0, 0, 255}, kZoneMaskBoth);
       c.ClickMode(kModeFlash);
       c.SetLights(false);
     }},
};

TEST(WindowControl, ALightingTakenAndAppliedAgainGivesTheWindowAndThePadsReportBack) {
  ASSERT_TRUE(kNoSystemBus);
  for (const Scene& scene : kScenes) {
    SCOPED_TRACE(scene.name);
    Ready r;
    scene.make(r.c());
    const Lighting taken = r.c().CurrentLighting();
    // The off report is its first three bytes (the rest of the buffer is
    // whatever the report before it left there).
    const std::size_t length = taken.LightsOn() ? 9 : 3;
    const Bytes report = r.w.LastOutput(length).value_or(Bytes{});
    const QImage picture = WithoutPreview(r.w.Grab());
    // Something else entirely, then the taken lighting again.
    r.c().PickColor({255, 255, 0}, kZoneMaskRight);
    r.c().ClickMode(kModeBright);
    r.c().MoveBrightness(100);
    ASSERT_NE(r.c().CurrentLighting(), taken);
    r.w.ClearOutputs();
    EXPECT_EQ(r.c().Apply(taken), Refusal::kNone);
    EXPECT_EQ(r.c().CurrentLighting(), taken);
    EXPECT_EQ(r.w.LastOutput(length).value_or(Bytes{}), report) << "the pad's last report differs";
    // The preview animates on its own clock: compare the rest.
    EXPECT_EQ(WithoutPreview(r.w.Grab()), picture);
  }
}

TEST(WindowControl, ZonesOfTwoColoursAppliedAgainLeaveTheWheelWhereItStood) {
  Ready r;
  // Both zones selected, each given its own colour: the wheel ends on the
  // right zone's. Applied again, the mode's button first gives the wheel's
  // colour to both zones, and giving the left zone its own back moves the
  // wheel: it must end where it stood.
  r.c().ClickMode(kModeBreathe);
  ASSERT_EQ(r.c().SetZoneColors({250, 0, 0}, {0, 0, 250}), Refusal::kNone);
  const Lighting taken = r.c().CurrentLighting();
  const QImage picture = WithoutPreview(r.w.Grab());
  r.c().PickColor({255, 255, 0}, kZoneMaskRight);
  r.c().ClickMode(kModeBright);
  ASSERT_EQ(r.c().Apply(taken), Refusal::kNone);
  EXPECT_EQ(r.c().CurrentLighting(), taken);
  EXPECT_EQ(WithoutPreview(r.w.Grab()), picture);
}

TEST(WindowControl, WhileTheLightsAreHeldOffEveryChangeIsRefusedAndNothingIsSent) {
  Ready r;
  r.c().HoldLightsOff(true);
  r.c().TurnDark();  // what holding does: the off report
  EXPECT_TRUE(r.w.WaitWritesEnded());
  EXPECT_EQ(r.w.LastOutput(3), (Bytes{0x00, 0x00, 0x00}));
  EXPECT_TRUE(r.c().PadTookOffReport());
  const Lighting dark = r.c().CurrentLighting();
  r.w.ClearOutputs();
  const struct {
    const char* what;
    Refusal (*act)(WindowControl&);
  } actions[] = {
      {"mode", [](WindowControl& c) { return c.ClickMode(kModeFlash); }},
      {"colour",
       [](WindowControl& c) {
         return c.PickColor({1, 2, 3}, std::nullopt);
       }},
      {"zones", [](WindowControl& c) { return c.SetZones(kZoneMaskLeft); }},
      {"brightness", [](WindowControl& c) { return c.MoveBrightness(10); }},
      {"interval", [](WindowControl& c) { return c.MoveInterval(10); }},
      {"lights", [](WindowControl& c) { return c.SetLights(true); }},
      {"capture sound", [](WindowControl& c) { return c.SetCaptureSound(true); }},
      {"a lighting", [](WindowControl& c) { return c.Apply(Lighting{}); }},
  };
  for (const auto& a : actions) {
    EXPECT_EQ(a.act(r.c()), Refusal::kHeldOff) << a.what;
  }
  r.w.Pump(100);
  EXPECT_TRUE(r.w.Outputs(9).empty());
  EXPECT_EQ(r.c().CurrentLighting(), dark);
  r.c().HoldLightsOff(false);
  EXPECT_EQ(r.c().SetLights(true), Refusal::kNone);
  EXPECT_EQ(r.Last()[1], kModeBright);
}

// The night watch without buses (nothing of the machine's is watched): its
// sleep road is driven by the signal's own slot.
TEST(NightWatch, TheSleepGoesOnOnlyOnceASettlingPadHasTakenTheOffReport) {
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  WindowHarness w;
  w.window->m_captureSwitch.m_on = 0;
  ASSERT_TRUE(w.WaitReady());
  NightWatch night(w.window->Control(), QDBusConnection(QStringLiteral("none")),
                   config.path().toStdString());
  night.SetLightsOffWhileAsleep(true);
  QSignalSpy ready(&night, &NightWatch::ReadyForSleep);
  // Replugged: the pad is back, but settles after its version report.
  w.pad->Unplug();
  ASSERT_TRUE(w.WaitDetached());
  w.pad->Plug();
  ASSERT_TRUE(w.WaitAttached());
  ASSERT_FALSE(w.window->Control().Status().padReady);
  w.ClearOutputs();
  ASSERT_TRUE(QMetaObject::invokeMethod(&night, "OnPrepareForSleep", Q_ARG(bool, true)));
  ASSERT_TRUE(ready.wait(static_cast<int>(lumora::test::ScaledMs(5000))));
  // By then the pad has the off report, and nothing after it.
  ASSERT_TRUE(w.WaitWritesEnded());
  const std::vector<Bytes> sent = w.Outputs(3);
  ASSERT_FALSE(sent.empty()) << "the sleep went on before any report";
  EXPECT_EQ(sent.back(), (Bytes{0x00, 0x00, 0x00}));
  EXPECT_TRUE(ready.front().front().toString().startsWith(QStringLiteral("the pad took the off")))
      << ready.front().front().toString().toStdString();
}

TEST(NightWatch, TheSleepGoesOnAtOnceWhenThePadsLightsWereOffAlready) {
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  Ready r;
  ASSERT_EQ(r.c().SetLights(false), Refusal::kNone);
  NightWatch night(r.c(), QDBusConnection(QStringLiteral("none")), config.path().toStdString());
  night.SetLightsOffWhileAsleep(true);
  QSignalSpy ready(&night, &NightWatch::ReadyForSleep);
  r.w.ClearOutputs();
  ASSERT_TRUE(QMetaObject::invokeMethod(&night, "OnPrepareForSleep", Q_ARG(bool, true)));
  ASSERT_TRUE(ready.wait(static_cast<int>(lumora::test::ScaledMs(5000))));
  EXPECT_EQ(ready.front().front().toString(), QStringLiteral("the pad's lights were off already"));
  EXPECT_TRUE(r.w.Outputs(3).empty());
}

}  // namespace
