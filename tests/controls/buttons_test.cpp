// Buttons and switches: which press or release changes what, and what each
// reports, with real events routed through the window.
#include "control_fixture.h"
#include "controls/MyButton2.h"
#include "controls/PressButton.h"
#include "controls/ToggleSwitch.h"

namespace {

class ButtonsTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    bright.Create(RectLTRB(22, 480, 71, 506), &host, 210);
    flash.Create(RectLTRB(88, 480, 137, 506), &host, 211);
    power.Create(RectLTRB(0, 660, 35, 695), &host, 221);
    menuButton.Create(RectLTRB(12, 8, 35, 31), &host, 251);
    left.Create(RectLTRB(112, 431, 167, 459), &host, 271);
    capture.Create(RectLTRB(21, 550, 70, 577), &host, 281);
    ShowHost();
  }
  static QPoint Mid(QWidget& w) { return w.geometry().center(); }
  const QPoint nowhere{200, 620};  // window background, no control

  MyButton1 bright, flash;
  MyButton2 power;
  MyButton3 menuButton;
  Switch1 left;
  Switch2 capture;
};

}  // namespace

TEST_F(ButtonsTest, ModeButtonPressesAtThePressAndOnlyTheMainWindowReleasesIt) {
  bright.m_pressed = 1;
  // The state is already set when the main window hears of it.
  int pressedDuringSend = -1;
  main.onMessage = [&](const SentMessage&) { pressedDuringSend = flash.m_pressed; };
  Press(Mid(flash));
  EXPECT_EQ(pressedDuringSend, 1);
  EXPECT_EQ(main.sent, (std::vector<SentMessage>{{MSG_BUTTON1_CLICKED, 211, 0}}));
  Release(Mid(flash));
  EXPECT_EQ(main.sent.size(), 1u);
  EXPECT_EQ(bright.m_pressed, 1);
  EXPECT_EQ(PixelOf(flash, QPoint(24, 13)), qRgb(35, 35, 35));

  Click(Mid(flash));  // pressing the pressed button reports again
  EXPECT_EQ(main.sent.size(), 2u);
  EXPECT_EQ(flash.m_pressed, 1);
}

TEST_F(ButtonsTest, DoubleClickCounts) {
  struct Case {
    const char* name;
    QWidget* control;
    std::vector<SentMessage> expected;
  } cases[] = {
      {"mode button", &bright, {{MSG_BUTTON1_CLICKED, 210, 0}}},
      {"zone switch", &left, {{MSG_SWITCH1_TOGGLED, 271, 1}}},
      {"capture switch", &capture, {{MSG_SWITCH2_TOGGLED, 281, 1}}},
      // Both releases count on the lights toggle.
      {"lights toggle", &power, {{MSG_BUTTON2_TOGGLED, 221, 1}, {MSG_BUTTON2_TOGGLED, 221, 0}}},
      {"menu button", &menuButton, {{MSG_BUTTON3_CLICKED, 251, 0}, {MSG_BUTTON3_CLICKED, 251, 0}}},
  };
  for (const Case& c : cases) {
    main.sent.clear();
    DoubleClick(Mid(*c.control));
    EXPECT_EQ(main.sent, c.expected) << c.name;
    Click(nowhere);  // keeps the next case's first click from pairing with this one
  }
}

TEST_F(ButtonsTest, SwitchesToggleAtEachPress) {
  Click(Mid(left));
  Click(Mid(left));
  Click(Mid(capture));
  EXPECT_EQ(main.sent, (std::vector<SentMessage>{{MSG_SWITCH1_TOGGLED, 271, 1},
                                                 {MSG_SWITCH1_TOGGLED, 271, 0},
                                                 {MSG_SWITCH2_TOGGLED, 281, 1}}));
  EXPECT_EQ(left.m_on, 0);
  // Knobs drawn at their places: the capture switch's red knob at (28, 6).
  EXPECT_EQ(PixelOf(capture, QPoint(28 + 8, 6 + 8)), qRgb(241, 0, 0));
  EXPECT_EQ(PixelOf(left, QPoint(5 + 10, 4 + 10)), qRgb(80, 72, 71));
  EXPECT_EQ(PixelOf(left, QPoint(54, 0)), BackgroundPixel(112 + 54, 431));  // keyed corner

  // The main window's answer is what the next paint shows.
  main.onMessage = [&](const SentMessage&) { capture.m_on = 1; };
  Press(Mid(capture));
  EXPECT_EQ(main.sent.back(), (SentMessage{MSG_SWITCH2_TOGGLED, 281, 0}));
  capture.repaint();
  EXPECT_EQ(PixelOf(capture, QPoint(28 + 8, 6 + 8)), qRgb(241, 0, 0));
}

TEST_F(ButtonsTest, LightsToggleChangesOnlyAtAReleaseOverIt) {
  Press(Mid(power));
  EXPECT_EQ(power.m_on, 0);
  Release(nowhere);  // moved off: no change, no message
  EXPECT_EQ(power.m_on, 0);
  EXPECT_TRUE(main.sent.empty());

  Press(nowhere);  // pressed on the window, released over the toggle
  Release(Mid(power));
  EXPECT_EQ(power.m_on, 1);
  EXPECT_EQ(main.sent, (std::vector<SentMessage>{{MSG_BUTTON2_TOGGLED, 221, 1}}));
  EXPECT_EQ(PixelOf(power, QPoint(17, 17)), qRgb(220, 0, 0));

  Press(Mid(bright));  // a press on a mode button, released over the toggle
  Release(Mid(power));
  EXPECT_EQ(power.m_on, 0);
  EXPECT_EQ(main.sent.back(), (SentMessage{MSG_BUTTON2_TOGGLED, 221, 0}));
}

TEST_F(ButtonsTest, MenuButtonStaysPressedAfterAReleaseElsewhere) {
  Press(Mid(menuButton));
  EXPECT_EQ(PixelOf(menuButton, QPoint(11, 11)), qRgb(230, 10, 10));
  Release(Mid(menuButton));
  EXPECT_EQ(PixelOf(menuButton, QPoint(11, 11)), qRgb(250, 250, 250));
  EXPECT_EQ(main.sent, (std::vector<SentMessage>{{MSG_BUTTON3_CLICKED, 251, 0}}));

  main.sent.clear();
  Press(Mid(menuButton));
  Move(nowhere);
  Release(nowhere);
  EXPECT_EQ(menuButton.m_pressed, 1);
  EXPECT_EQ(PixelOf(menuButton, QPoint(11, 11)), qRgb(230, 10, 10));
  EXPECT_TRUE(main.sent.empty());

  Press(nowhere);  // the next release over it, without a press on it
  Release(Mid(menuButton));
  EXPECT_EQ(menuButton.m_pressed, 0);
  EXPECT_EQ(main.sent, (std::vector<SentMessage>{{MSG_BUTTON3_CLICKED, 251, 0}}));
}

TEST_F(ButtonsTest, OnlyTheLeftButtonActsAndKeyStateDoesNotMatter) {
  QTest::mouseClick(Win(), Qt::RightButton, {}, Mid(left));
  EXPECT_TRUE(main.sent.empty());
  QTest::mouseClick(Win(), Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, Mid(left));
  EXPECT_EQ(main.sent, (std::vector<SentMessage>{{MSG_SWITCH1_TOGGLED, 271, 1}}));
}
