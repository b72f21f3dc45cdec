// End-to-end scenarios of the main window on the simulated pad.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <thread>

#include "app/dialogs.h"
#include "link/access_help.h"
#include "lumora_version.h"
#include "tests/link/link_wait.h"
#include "window_harness.h"

namespace {

constexpr QRgb kLampOn = 0xC80000;   // RGB(200, 0, 0)
constexpr QRgb kLampOff = 0x5A5A5A;  // RGB(90, 90, 90)
constexpr int kLampX = 129, kLampY = 19;

void ExpectControlsEnabled(WindowHarness& w, bool enabled) {
  const auto controls = w.OperableControls();
  ASSERT_EQ(controls.size(), 12u);
  for (QWidget* c : controls) EXPECT_EQ(c->isEnabled(), enabled) << typeid(*c).name();
  // The menu, its button, the lamp and the preview are never disabled.
  EXPECT_TRUE(w.window->m_menuButton.isEnabled());
  EXPECT_TRUE(w.window->m_fileMenu.isEnabled());
}

TEST(MainWindow, StartsDisconnectedWithControlsDisabledAndSendsNothing) {
  WindowHarness w({.padPlugged = false});
  CLumora20Dlg& d = *w.window;
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Lumora 2.0"));
  EXPECT_EQ(d.size(), QSize(360, 695));
  EXPECT_TRUE(d.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(d.m_osIndex, 8);
  ExpectControlsEnabled(w, false);
  EXPECT_EQ(w.Pixel(kLampX, kLampY), kLampOff);
  EXPECT_EQ(d.m_brightnessSlider.m_knobX, 181);
  EXPECT_EQ(d.m_intervalSlider.m_knobX, 111);
  EXPECT_EQ(d.m_captureSwitch.m_on, 0);  // no settings folder: the defaults, music off
  EXPECT_TRUE(d.m_fileMenu.isHidden());
  w.Pump(700);  // more than one poll
  EXPECT_TRUE(w.Outputs().empty());
  EXPECT_EQ(d.m_hid.m_open.load(), 0);
}

TEST(MainWindow, MembersNotSetByTheConstructorStartAtZero) {
  WindowHarness w({.padPlugged = false, .start = false});
  LumoraBackends backends;
  backends.hid = &w.hid;
  CLumora20Dlg d(backends);
  EXPECT_EQ(d.m_deviceReady, 0);
  EXPECT_EQ(d.m_mode + d.m_savedMode + d.m_zoneMask + d.m_leftMode + d.m_rightMode, 0);
  EXPECT_EQ(d.m_leftInterval + d.m_rightInterval + d.m_osIndex + d.m_audioResult, 0);
  EXPECT_EQ(d.m_leftColor, Rgb{});
  EXPECT_EQ(d.m_leftFlashTicks + d.m_rightBreatheLevel + d.m_leftAuto2Step, 0);
  EXPECT_EQ(d.m_leftAuto1Rgb[0], 25.5f);  // the Auto colours start at 25.5
  EXPECT_EQ(d.m_dragging, 0);
  EXPECT_EQ(d.m_audioMeter, nullptr);
  EXPECT_TRUE(d.m_firmwareMajor.isEmpty());
}

TEST(MainWindow, PlugAndUnplugFollowTheLamp) {
  WindowHarness w({.padPlugged = false});
  w.pad->Plug();
  ASSERT_TRUE(w.WaitAttached());
  w.Pump(50);
  EXPECT_EQ(w.Pixel(kLampX, kLampY), kLampOn);
  ExpectControlsEnabled(w, true);
  // The attach report is the first thing the pad receives: 00 07 00.
  ASSERT_FALSE(w.Outputs(3).empty());
  EXPECT_EQ(w.Outputs(3).front(), (Bytes{0x00, 0x07, 0x00}));
  EXPECT_EQ(w.Received().front().length, 65u);
  ASSERT_TRUE(w.WaitReady());
  EXPECT_EQ(w.window->m_firmwareMajor, QStringLiteral("1"));
  EXPECT_EQ(w.window->m_firmwareMinor, QStringLiteral("05"));

  w.pad->Unplug();
  ASSERT_TRUE(w.WaitDetached());
  w.Pump(50);
  EXPECT_EQ(w.Pixel(kLampX, kLampY), kLampOff);
  ExpectControlsEnabled(w, false);
  EXPECT_EQ(w.window->m_deviceReady, 0);

  w.pad->Plug();  // a new plug: a new path, attached again
  ASSERT_TRUE(w.WaitAttached());
  EXPECT_EQ(w.Pixel(kLampX, kLampY), kLampOn);
}

TEST(MainWindow, AttachReportWaitsTwoHundredMilliseconds) {
  WindowHarness w;
  ASSERT_TRUE(w.WaitAttached());
  w.ClearOutputs();
  const auto before = std::chrono::steady_clock::now();
  w.window->HandleMessage(MSG_HID_ATTACHED, 0, 0);
  const auto received = w.Received();  // handed to the writer inside the handler
  ASSERT_FALSE(received.empty());
  const auto sent = received.front().time;
  EXPECT_GE(sent - before, std::chrono::milliseconds(195));
  // Generous: loaded machines and the sanitizer builds.
  EXPECT_LT(sent - before, std::chrono::milliseconds(lumora::test::ScaledMs(1000)));
}

// The harness reads the pad's reports only once the link's writer has ended
// what the window handed it, however long after the window's own wait that
// is, and a report the link dropped meanwhile fails the test.
TEST(Harness, ReadsWaitForTheWriterAndDropsFail) {
  WindowHarness w;
  w.failOnDroppedReports = true;
  ASSERT_TRUE(w.WaitReady());
  CLumora20Dlg& d = *w.window;
  w.ClearOutputs();
  w.pad->SetWritesHang(true);
  d.SendLightingReport(2);  // the window waits kWriteWaitMs and goes on
  ASSERT_TRUE(lumora::test::WaitUntil([&] { return w.pad->HangingWrites() == 1; }));
  d.SendLightingReport(3);  // dropped: the write before still hangs
  // The pad takes the held write well after the window stopped waiting.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    w.pad->SetWritesHang(false);
  });
  std::vector<Bytes> out;
  EXPECT_NONFATAL_FAILURE(out = w.Outputs(2), "the link dropped 1 report(s)");
  release.join();
  EXPECT_EQ(out, (std::vector<Bytes>{{0x00, 0x02}}));
  EXPECT_EQ(w.Outputs(2), out);  // said once: no second failure
}

// The pad's state report for the right zone: (1, 0, 255, 0, 100), zone code 1.
void PlugWithRightZoneState(WindowHarness& w) {
  plat::SimPadState state;
  state.right = {1, 0, 255, 0, 100};
  state.zoneCode = 1;
  w.pad->SetState(state);
  w.pad->Plug();
  ASSERT_TRUE(w.WaitAttached());
  ASSERT_TRUE(w.WaitReady());
  // 00 07 00, then the acknowledgement 00 08 00 of the state report.
  // Waiting here must keep the window's thread running: it sends the reply.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.pad->Outputs().size() >= 2; }, 2000));
  EXPECT_EQ(w.Outputs(3).at(1), (Bytes{0x00, 0x08, 0x00}));
}

TEST(MainWindow, StateReportReplacesTheLightingAndIsAcknowledged) {
  WindowHarness w({.padPlugged = false});
  CLumora20Dlg& d = *w.window;
  d.m_captureSwitch.m_on = 0;  // music mode off, as the settings normally leave it
  PlugWithRightZoneState(w);
  EXPECT_EQ(d.m_mode, 1);
  EXPECT_NEAR(d.m_colorPicker.m_hue, 120.0f, 1e-4);
  EXPECT_EQ(d.m_colorPicker.m_saturation, 100.0f);
  EXPECT_EQ(d.m_brightnessSlider.m_value, 100);
  EXPECT_EQ(d.m_intervalSlider.m_value, 100);
  EXPECT_EQ(d.m_rightColor, (Rgb{0, 255, 0}));
  EXPECT_EQ(d.m_rightMode, 1);
  EXPECT_EQ(d.m_rightInterval, 100);
  EXPECT_EQ(d.m_zoneMask, 1);
  EXPECT_EQ(d.m_leftSwitch.m_on, 0);
  EXPECT_EQ(d.m_rightSwitch.m_on, 1);
  EXPECT_EQ(d.m_modeButtons[0].m_pressed, 1);
  EXPECT_EQ(d.m_powerButton.m_on, 1);
  EXPECT_EQ(d.m_intervalSlider.m_enabled, 0);  // Bright has no speed
  EXPECT_EQ(d.m_savedMode, 1);
  EXPECT_EQ(d.m_led.m_rightShown[1], 255);
}

TEST(MainWindow, StateReportWhileMusicModeIsOnLeavesTheWheel) {
  WindowHarness w({.padPlugged = false});
  CLumora20Dlg& d = *w.window;
  d.m_captureSwitch.m_on = 1;
  PlugWithRightZoneState(w);
  EXPECT_EQ(d.m_mode, 1);
  EXPECT_EQ(d.m_rightColor, (Rgb{0, 255, 0}));
  EXPECT_EQ(d.m_colorPicker.m_hue, 0.0f);  // still the red it was created with
  EXPECT_EQ(d.m_brightnessSlider.m_value, 50);
  for (auto& button : d.m_modeButtons) EXPECT_EQ(button.m_pressed, 0);
  EXPECT_EQ(d.m_powerButton.m_on, 0);
}

TEST(MainWindow, DraggingTheTitleStripKeepsTheGrabbedPointUnderThePointer) {
  WindowHarness w({.padPlugged = false});
  const QPoint start = w.window->pos();
  w.Press(10, 10);
  w.Move(30, 45);
  EXPECT_EQ(w.window->pos(), start + QPoint(20, 35));
  // With Ctrl held the window stays.
  const QPoint held = w.window->pos();
  QMouseEvent ctrlMove(QEvent::MouseMove, QPointF(60, 60), w.window->mapToGlobal(QPointF(60, 60)),
                       Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
  QApplication::sendEvent(w.window.get(), &ctrlMove);
  EXPECT_EQ(w.window->pos(), held);
  w.Release(30, 45);
  EXPECT_EQ(w.window->m_dragging, 0);
  // A press right of x = 260 in the strip starts no drag.
  w.Press(270, 10);
  EXPECT_EQ(w.window->m_dragging, 0);
  w.Release(270, 30);
}

TEST(MainWindow, HotAreasActOnReleaseWithRightAndBottomEdgesExcluded) {
  struct Case {
    QPoint at;
    bool minimises;
    bool asksToQuit;
  };
  const Case cases[] = {
      {{267, 8}, true, false},   {{282, 20}, true, false},  {{283, 20}, false, false},
      {{282, 21}, false, false}, {{335, 5}, false, true},   {{351, 19}, false, true},
      {{352, 19}, false, false}, {{351, 20}, false, false},
  };
  for (const Case& c : cases) {
    WindowHarness w({.padPlugged = false, .trayAvailable = true});
    w.Press(c.at.x(), c.at.y());
    // The close mark asks first (answered No here: the window stays).
    auto question = w.ExpectModal([&] { w.Release(c.at.x(), c.at.y()); }, c.asksToQuit ? 300 : 0);
    EXPECT_EQ(question.has_value(), c.asksToQuit) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(w.window->isMinimized(), c.minimises) << c.at.x() << "," << c.at.y();
    EXPECT_TRUE(w.window->isVisible()) << c.at.x() << "," << c.at.y();
    if (c.minimises) {
      // Hidden about 300 ms later; the timer stops at its next tick.
      EXPECT_TRUE(QTest::qWaitFor([&] { return !w.window->isVisible(); }, 1000));
      EXPECT_TRUE(QTest::qWaitFor([&] { return !w.window->m_hideTimer.isActive(); }, 1000));
    }
  }
}

TEST(MainWindow, NoticeBelowTheTitleStripWhileNoPadIsOpen) {
  WindowHarness w({.padPlugged = false});
  // On the (disabled) colour wheel: its click reaches the window.
  auto seen = w.ExpectModal([&] { w.Press(100, 200); });
  w.Release(100, 200);
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->title, QStringLiteral("Tip"));
  EXPECT_TRUE(
      seen->texts.contains(QStringLiteral("The Lumora is not connected and can not be operated")));
  // In the title strip (y up to 33) nothing is shown.
  for (QPoint p : {QPoint(100, 30), QPoint(100, 33), QPoint(300, 10)}) {
    auto none = w.ExpectModal([&] { w.Press(p.x(), p.y()); }, 150);
    w.Release(p.x(), p.y());
    EXPECT_FALSE(none.has_value()) << p.x() << "," << p.y();
  }
}

TEST(MainWindow, APadThisUserMayNotOpenGetsTheRuleInTheNotice) {
  WindowHarness w({.padPlugged = false});
  // Nothing is explained while there is simply no pad.
  auto plain = w.ExpectModal([&] { w.Press(100, 200); });
  w.Release(100, 200);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->texts,
            QStringList{QStringLiteral("The Lumora is not connected and can not be operated")});

  w.pad->SetDenyAccess(true);
  w.pad->Plug();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.window->m_hid.m_accessDenied.load() == 1; }, 3000));
  auto seen = w.ExpectModal([&] { w.Press(100, 200); });
  w.Release(100, 200);
  ASSERT_TRUE(seen.has_value());
  ASSERT_EQ(seen->texts.size(), 2);
  EXPECT_EQ(seen->texts[0], QStringLiteral("The Lumora is not connected and can not be operated"));
  EXPECT_EQ(seen->texts[1], QString::fromStdString(AccessHelpText(w.window->m_hid.m_acceptedIds)));
  EXPECT_TRUE(
      seen->texts[1].contains(QStringLiteral("SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"fff0\", "
                                             "ATTRS{idProduct}==\"0a01\", TAG+=\"uaccess\"")));

  // Access given: the pad attaches and the notice is gone with the flag.
  w.pad->SetDenyAccess(false);
  ASSERT_TRUE(w.WaitAttached());
  EXPECT_EQ(w.window->m_hid.m_accessDenied.load(), 0);
}

TEST(MainWindow, NoNoticeWhileThePadIsOpen) {
  WindowHarness w;
  ASSERT_TRUE(w.WaitAttached());
  auto seen = w.ExpectModal([&] { w.Press(5, 600); }, 150);
  w.Release(5, 600);
  EXPECT_FALSE(seen.has_value());
}

TEST(MainWindow, AReleaseOverAControlAfterAPressOnTheWindowReachesTheControl) {
  WindowHarness w;
  ASSERT_TRUE(w.WaitReady());  // after the state report, which sets the toggle
  CLumora20Dlg& d = *w.window;
  d.m_captureSwitch.m_on = 0;  // music mode would reset the toggle at once
  const int before = d.m_powerButton.m_on;
  w.Press(100, 650);   // on the window's background
  w.Release(17, 677);  // over the lights toggle: it toggles at any release over it
  EXPECT_EQ(d.m_powerButton.m_on, 1 - before);
  // A drag keeps its release: the hot areas and the toggle stay untouched.
  w.Press(10, 10);
  w.Release(17, 677);
  EXPECT_EQ(d.m_powerButton.m_on, 1 - before);
  EXPECT_EQ(d.m_dragging, 0);
}

// Opens the menu with the menu button, moves to `row` and releases there.
std::optional<ModalSeen> ChooseMenuRow(WindowHarness& w, int row) {
  w.Click(23, 19);
  EXPECT_TRUE(w.window->m_fileMenu.isVisible());
  const int y = 41 + 15 + (row - 1) * 30;
  w.Move(60, y);
  EXPECT_EQ(w.window->m_fileMenu.m_hoverRow, row);
  w.Press(60, y);
  return w.ExpectModal([&] { w.Release(60, y); });
}

// The fourth row opens what the run gave the window for it (the preferences
// dialog); a window given nothing does nothing there.
TEST(MainWindow, PreferencesRowOpensWhatTheRunGaveIt) {
  WindowHarness w({.padPlugged = false});
  int opened = 0;
  w.window->m_openPreferences = [&] { ++opened; };
  const int y = 41 + 15 + 3 * 29;
  w.Click(23, 19);
  w.Move(60, y);
  EXPECT_EQ(w.window->m_fileMenu.m_hoverRow, 4);
  w.Click(60, y);
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(w.window->m_fileMenu.isVisible());
  w.window->m_openPreferences = nullptr;
  w.Click(23, 19);
  w.Click(60, y);
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(w.window->m_fileMenu.isVisible());
}

TEST(MainWindow, AboutShowsTheFirmwareLineOnlyWhileThePadIsReady) {
  WindowHarness w({.padPlugged = false});
  auto before = ChooseMenuRow(w, 3);
  ASSERT_TRUE(before.has_value());
  EXPECT_FALSE(w.window->m_fileMenu.isVisible());
  EXPECT_EQ(before->title, QStringLiteral("About Lumora 2.0"));
  EXPECT_EQ(before->texts,
            (QStringList{QStringLiteral("App Version:V" LUMORA_VERSION), QString()}));

  w.pad->Plug();
  ASSERT_TRUE(w.WaitReady());
  auto ready = ChooseMenuRow(w, 3);
  ASSERT_TRUE(ready.has_value());
  EXPECT_EQ(ready->texts, (QStringList{QStringLiteral("App Version:V" LUMORA_VERSION),
                                       QStringLiteral("Firmware Version:V1.05")}));

  w.pad->Unplug();
  ASSERT_TRUE(w.WaitDetached());
  auto after = ChooseMenuRow(w, 3);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->texts.value(1), QString());
}

TEST(MainWindow, WindowMenuAboutShowsTheResourceTexts) {
  WindowHarness w;
  ASSERT_TRUE(w.WaitReady());
  for (int command : {16, 16 + 0xF}) {
    auto seen = w.ExpectModal([&] { w.window->OnSysCommand(command); });
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->texts, (QStringList{QStringLiteral("App Version:V2.0"), QString()}));
  }
  EXPECT_FALSE(w.ExpectModal([&] { w.window->OnSysCommand(32); }, 100).has_value());
}

TEST(MainWindow, LinkMessagesAreHandledWhileAModalDialogIsOpen) {
  WindowHarness w({.padPlugged = false});
  Tip tip(w.window.get());
  bool attachedWhileOpen = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (w.window->m_stateLamp.m_on == 1 && tip.isVisible()) {
      attachedWhileOpen = true;
      tip.accept();
    }
  });
  QTimer::singleShot(4000, &tip, &QDialog::reject);
  poll.start();
  w.pad->Plug();
  tip.exec();
  EXPECT_TRUE(attachedWhileOpen);
}

TEST(MainWindow, MenuReleaseBelowItClosesWithoutChoosing) {
  WindowHarness w;
  ASSERT_TRUE(w.WaitAttached());
  w.ClearOutputs();
  w.Click(23, 19);
  ASSERT_TRUE(w.window->m_fileMenu.isVisible());
  const int hueBefore = static_cast<int>(w.window->m_colorPicker.m_hue);
  auto seen = w.ExpectModal([&] { w.Click(296, 180); }, 150);  // on the wheel
  EXPECT_FALSE(seen.has_value());
  EXPECT_FALSE(w.window->m_fileMenu.isVisible());
  EXPECT_EQ(static_cast<int>(w.window->m_colorPicker.m_hue),
            hueBefore);  // the click did not reach it
}

// ---- Input reports from the pad, one table ------------------------------------

struct InputCase {
  const char* name;
  bool sendsVersion;  // the pad answers command 7 with its version report
  Bytes report;       // queued after the start exchange; empty: none
  bool whole;         // false: delivered as given, shorter than declared
  bool acknowledged;  // the window answers 00 08 00
  void (*check)(CLumora20Dlg&);
};

class InputReports : public ::testing::TestWithParam<InputCase> {};

// A state report of the right block and left block with this zone code and
// mode for both zones (colour: right green, left blue).
Bytes State(uint8_t zone, uint8_t mode) {
  Bytes r(65, 0);
  r[1] = 0x80;
  const Bytes right = {mode, 0, 255, 0, 30}, left = {mode, 0, 0, 255, 60};
  std::copy(right.begin(), right.end(), r.begin() + 4);
  std::copy(left.begin(), left.end(), r.begin() + 10);
  r[16] = zone;
  return r;
}

TEST_P(InputReports, AreHandledAsThePadMeansThem) {
  const InputCase& c = GetParam();
  WindowHarness w({.padPlugged = false});
  CLumora20Dlg& d = *w.window;
  d.m_captureSwitch.m_on = 0;  // music mode off: the wheel follows state reports
  w.pad->SetSendsVersion(c.sendsVersion);
  w.pad->Plug();
  ASSERT_TRUE(w.WaitAttached());
  // The start exchange: 00 07 00, then the state report's acknowledgement.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.pad->Outputs().size() >= 2; }, 2000));
  if (c.sendsVersion) {
    ASSERT_TRUE(w.WaitReady());
  }
  w.ClearOutputs();
  if (!c.report.empty()) {
    if (c.whole) {
      w.pad->QueueInputReport(c.report);
    } else {
      w.pad->QueueShortInputReport(c.report);
    }
  }
  w.Pump(600);  // the reader, the window and the pad's 200 ms settle
  const auto outs = w.Outputs(3);
  if (c.acknowledged) {
    ASSERT_EQ(outs.size(), 1u);
    EXPECT_EQ(outs[0], (Bytes{0x00, 0x08, 0x00}));
  } else {
    EXPECT_TRUE(outs.empty());
  }
  c.check(d);
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, InputReports,
    ::testing::Values(InputCase{"version2_12",
                                true,
                                {0x00, 0x81, 0, 0, 2, 12},
                                true,
                                false,
                                [](CLumora20Dlg& d) {
                                  EXPECT_EQ(d.m_firmwareMajor, QStringLiteral("2"));
                                  EXPECT_EQ(d.m_firmwareMinor, QStringLiteral("12"));
                                  EXPECT_EQ(d.m_deviceReady, 1);
                                }},
                      InputCase{"version0_0",
                                true,
                                {0x00, 0x81, 0, 0, 0, 0},
                                true,
                                false,
                                [](CLumora20Dlg& d) {
                                  EXPECT_EQ(d.m_firmwareMajor, QStringLiteral("0"));
                                  EXPECT_EQ(d.m_firmwareMinor, QStringLiteral("00"));
                                  EXPECT_EQ(d.m_deviceReady, 1);
                                }},
                      // Zone code 0 (both): the left block speaks for the wheel.
                      InputCase{"stateBothZones", true, State(0, 2), true, true,
                                [](CLumora20Dlg& d) {
                                  EXPECT_EQ(d.m_mode, 2);
                                  EXPECT_EQ(d.m_leftColor, (Rgb{0, 0, 255}));
                                  EXPECT_NEAR(d.m_colorPicker.m_hue, 240.0f, 1e-4);
                                  EXPECT_EQ(d.m_intervalSlider.m_value, 60);
                                  EXPECT_EQ(d.m_rightMode, 2);
                                  EXPECT_EQ(d.m_rightInterval, 30);
                                  EXPECT_EQ(d.m_zoneMask, 3);
                                  EXPECT_EQ(d.m_leftSwitch.m_on, 1);
                                  EXPECT_EQ(d.m_rightSwitch.m_on, 1);
                                  EXPECT_EQ(d.m_modeButtons[1].m_pressed, 1);
                                }},
                      InputCase{"stateLeftZone", true, State(2, 3), true, true,
                                [](CLumora20Dlg& d) {
                                  EXPECT_EQ(d.m_mode, 3);
                                  EXPECT_EQ(d.m_leftColor, (Rgb{0, 0, 255}));
                                  EXPECT_EQ(d.m_zoneMask, 2);
                                  EXPECT_EQ(d.m_leftSwitch.m_on, 1);
                                  EXPECT_EQ(d.m_rightSwitch.m_on, 0);
                                }},
                      // A zone code outside 0..2: no block is taken (the colours and the
                      // mode stay), both switches show, and it is still acknowledged.
                      InputCase{"stateUnknownZone", true, State(3, 4), true, true,
                                [](CLumora20Dlg& d) {
                                  EXPECT_NE(d.m_mode, 4);
                                  EXPECT_NE(d.m_leftColor, (Rgb{0, 0, 255}));
                                  EXPECT_EQ(d.m_zoneMask, 3);
                                  EXPECT_EQ(d.m_leftSwitch.m_on, 1);
                                  EXPECT_EQ(d.m_rightSwitch.m_on, 1);
                                }},
                      InputCase{"stateLightsOff", true, State(1, 0), true, true,
                                [](CLumora20Dlg& d) {
                                  EXPECT_EQ(d.m_mode, 0);
                                  EXPECT_EQ(d.m_rightMode, 0);
                                  for (auto& button : d.m_modeButtons)
                                    EXPECT_EQ(button.m_pressed, 0);
                                  EXPECT_EQ(d.m_powerButton.m_on, 0);
                                  EXPECT_EQ(d.m_intervalSlider.m_enabled, 0);
                                }},
                      // A kind the window does not know: nothing changes, nothing is sent.
                      InputCase{"kind0",
                                true,
                                {0x00, 0x00, 0, 0, 9, 9},
                                true,
                                false,
                                [](CLumora20Dlg& d) {
                                  EXPECT_EQ(d.m_firmwareMajor, QStringLiteral("1"));
                                  EXPECT_EQ(d.m_deviceReady, 1);
                                }},
                      // "00 80" alone would read as lights off in black: dropped unseen.
                      InputCase{"shortState",
                                true,
                                {0x00, 0x80},
                                false,
                                false,
                                [](CLumora20Dlg& d) { EXPECT_NE(d.m_mode, 0); }},
                      // A pad that never sends its version is never ready; nothing times out.
                      InputCase{"neverAVersion",
                                false,
                                {},
                                true,
                                false,
                                [](CLumora20Dlg& d) {
                                  EXPECT_EQ(d.m_deviceReady, 0);
                                  EXPECT_TRUE(d.m_firmwareMajor.isEmpty());
                                  EXPECT_TRUE(d.m_colorPicker.isEnabled());
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

// The pad's settle after a version report no longer holds the window: the
// flag comes 200 ms later all the same, and a state report that came meanwhile
// is handled after it, in order.
TEST(MainWindow, TheSettleAfterAVersionReportKeepsTheWindowRunning) {
  WindowHarness w;
  ASSERT_TRUE(w.WaitReady());
  CLumora20Dlg& d = *w.window;
  w.pad->Unplug();
  ASSERT_TRUE(w.WaitDetached());
  EXPECT_EQ(d.m_deviceReady, 0);
  w.pad->SetSendsVersion(false);
  w.ClearOutputs();
  w.pad->Plug();
  ASSERT_TRUE(w.WaitAttached());
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.pad->Outputs().size() >= 2; }, 2000));
  w.ClearOutputs();
  w.pad->QueueVersionReport();
  w.pad->QueueStateReport();
  ASSERT_TRUE(QTest::qWaitFor([&] { return d.m_settleTimer.isActive(); }, 2000));
  const auto start = std::chrono::steady_clock::now();
  // While the pad settles the window handles events, the state report waits.
  QTest::qWait(50);
  EXPECT_EQ(d.m_deviceReady, 0);
  EXPECT_TRUE(w.Outputs(3).empty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Outputs(3).empty(); }, 2000));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
  EXPECT_EQ(d.m_deviceReady, 1);
  EXPECT_EQ(w.Outputs(3).at(0), (Bytes{0x00, 0x08, 0x00}));
}

}  // namespace

TEST(MainWindow, EscapeClosesTheOpenMenuAndOnlyThat) {
  WindowHarness w;
  ASSERT_TRUE(w.WaitAttached());
  CLumora20Dlg& d = *w.window;
  w.Click(23, 19);
  ASSERT_TRUE(d.m_fileMenu.isVisible());
  ASSERT_EQ(QWidget::mouseGrabber(), &d.m_fileMenu);
  QTest::keyClick(d.windowHandle(), Qt::Key_Escape);
  EXPECT_FALSE(d.m_fileMenu.isVisible());
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);  // clicks reach the controls again
  // Escape with no menu open changes nothing; the window stays.
  QTest::keyClick(d.windowHandle(), Qt::Key_Escape);
  EXPECT_TRUE(d.isVisible());
  w.Click(23, 19);
  EXPECT_TRUE(d.m_fileMenu.isVisible());  // and the menu opens again
}

TEST(MainWindow, ASecondInitialisationDoesNothing) {
  WindowHarness w({.padPlugged = true});
  CLumora20Dlg& d = *w.window;
  const auto controls = d.findChildren<QWidget*>().size();
  EXPECT_TRUE(d.Initialise());  // would assign to the running monitor's thread
  EXPECT_EQ(d.findChildren<QWidget*>().size(), controls);
  ASSERT_TRUE(w.WaitAttached());
}

// Where clicks in other windows never reach the menu (Wayland), a focus
// change closes it: one watch however often the menu opens.
TEST(MainWindow, TheMenusFocusWatchIsOneConnection) {
  WindowHarness w;
  CLumora20Dlg& d = *w.window;
  // QObject::receivers is protected; its pointer is QObject's to call.
  struct Peek : QObject {
    static int Receivers(const QObject* o, const char* signal) {
      return (o->*(&Peek::receivers))(signal);
    }
  };
  const char* signal = SIGNAL(focusWindowChanged(QWindow*));
  const int before = Peek::Receivers(qApp, signal);
  for (int i = 0; i < 5; ++i) {
    d.m_fileMenu.show();
    d.WatchFocusForMenu();
    d.m_fileMenu.hide();
  }
  EXPECT_EQ(Peek::Receivers(qApp, signal), before + 1);
  // The focus goes elsewhere: the open menu closes, and the watch goes.
  d.m_fileMenu.show();
  d.WatchFocusForMenu();
  QWindow other;
  other.show();
  other.requestActivate();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !d.m_fileMenu.isVisible(); }, 2000));
  EXPECT_EQ(Peek::Receivers(qApp, signal), before);
}
