// The scripting interface's calls on the real window (simulated pad, no bus:
// the calls are made directly, as Qt makes them for a message): a call
// leaves the window's pixels as the user's click, or the pad's own report of
// the same lighting, leaves them.
#include "desktop/bus_interface.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

#include "desktop/session_bus.h"
#include "resources/window_layout.h"
#include "window_harness.h"

namespace {

// Two windows on their own simulated pads, each ready after the pad's
// version and state reports.
struct Pair {
  WindowHarness byUser{{.padPlugged = false}};
  WindowHarness byBus{{.padPlugged = false}};
  SessionBus bus;  // not connected in tests: nothing goes out
  BusInterface busInterface{bus, byBus.window->Control()};

  void Plug(const plat::SimPadState& state) {
    for (WindowHarness* w : {&byUser, &byBus}) {
      w->window->m_captureSwitch.m_on = 0;
      w->pad->SetState(state);
      w->pad->Plug();
      ASSERT_TRUE(w->WaitAttached());
      ASSERT_TRUE(w->WaitReady());
      w->ClearOutputs();
    }
  }
};

// The window's picture with the preview blanked (its animation runs on each
// window's own clock).
QImage WithoutPreview(QImage image) {
  QPainter(&image).fillRect(layout::kLed.As<QRect>(), Qt::black);
  return image;
}

// Where two pictures differ: the count and the bounding box, or "same".
std::string Difference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return "sizes differ";
  QRect box;
  int count = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) == b.pixel(x, y)) continue;
      ++count;
      box |= QRect(x, y, 1, 1);
    }
  }
  if (count == 0) return "same";
  return std::to_string(count) + " pixels in " + std::to_string(box.x()) + "," +
         std::to_string(box.y()) + " " + std::to_string(box.width()) + "x" +
         std::to_string(box.height());
}

plat::SimPadState BothZones(uint8_t mode, uint8_t r, uint8_t g, uint8_t b) {
  plat::SimPadState s;
  s.left = s.right = {mode, r, g, b, 50};
  s.zoneCode = plat::kPadZoneBoth;
  return s;
}

TEST(BusInterface, AColourCallShowsAsThePadsOwnReportOfTheColour) {
  // The left zone only, value 40 %: the zone switches and the brightness
  // slider must follow the call too.
  Pair p;
  p.Plug(BothZones(1, 255, 0, 0));
  p.busInterface.SetColor(QStringLiteral("#006644"), QStringLiteral("left"));
  // The pad got the colour exactly: 00 01 (Bright) 02 (left) 05 00 66 44 32 ff.
  EXPECT_EQ(p.byBus.LastOutput(9), (Bytes{0x00, 0x01, 0x02, 0x05, 0x00, 0x66, 0x44, 0x32, 0xFF}));
  // The other window is told the same by its pad: the left zone in Bright
  // with that colour (zone code 2), the right one still red.
  plat::SimPadState told = BothZones(1, 255, 0, 0);
  told.left = {1, 0x00, 0x66, 0x44, 50};
  told.zoneCode = plat::kPadZoneLeft;
  p.byUser.pad->SetState(told);
  p.byUser.pad->QueueStateReport();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.byUser.pad->Outputs().empty(); }, 2000));
  p.byBus.Pump(50);
  for (WindowHarness* w : {&p.byBus, &p.byUser}) {
    const CLumora20Dlg& d = *w->window;
    EXPECT_EQ(d.m_brightnessSlider.m_value, 40);
    EXPECT_EQ((Rgb{d.m_led.m_leftShown[0], d.m_led.m_leftShown[1], d.m_led.m_leftShown[2]}),
              (Rgb{0, 0x66, 0x44}));
  }
  EXPECT_EQ(Difference(p.byBus.Grab(), p.byUser.Grab()), "same");
}

TEST(BusInterface, ModeCallsPressTheButtonsAsClicksDo) {
  Pair p;
  p.Plug(BothZones(1, 0, 0, 255));
  struct Step {
    const char* mode;
    QPoint click;  // where the user clicks for it
  } steps[] = {
      {"breathe", {178, 493}},  // the Breathe button
      {"off", {17, 677}},       // the lights toggle
      {"auto1", {245, 493}},    // Auto 1, which also switches the lights on
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.mode);
    p.byUser.Click(s.click.x(), s.click.y());
    p.busInterface.SetMode(QString::fromLatin1(s.mode));
    p.byBus.Pump(30);
    EXPECT_EQ(p.byBus.window->m_mode, p.byUser.window->m_mode);
    EXPECT_EQ(p.byBus.Outputs(9), p.byUser.Outputs(9));
    EXPECT_EQ(Difference(WithoutPreview(p.byBus.Grab()), WithoutPreview(p.byUser.Grab())), "same");
  }
}

}  // namespace
