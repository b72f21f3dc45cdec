// The two press buttons: a picture pressed or not pressed that reports a
// click (lParam 0). They differ in their pictures, their message and when the
// click happens: the mode buttons at the press (and only the main window
// releases them), the menu button at the release that reaches it.
#pragma once
#include <cstdint>

#include "controls/skin_control.h"

// What sets one press button apart from the other.
struct PressButtonArt {
  int pressedImage;   // skin image while m_pressed is 1
  int releasedImage;  // skin image while m_pressed is 0
  uint32_t message;   // the click's message
  // true: the press reports the click and the button stays pressed; false:
  // the press only shows pressed and the next release that reaches the
  // button releases it and reports the click.
  bool clickAtPress;
  // How far in from the edge the focus mark's line runs, window pixels: the
  // mode pills keep their light rim outside it (2), the menu button's hue
  // ring, which nearly touches its edge, keeps clear of it (1).
  int focusMarkInset;
  // The mark's corners: round ends like the mode pills (true) or slightly
  // rounded corners (false).
  bool focusMarkPill;
};

class PressButton : public SkinControl {
 public:
  PressButton(const PressButtonArt& art, QWidget* parent);

  bool Create(const QRect& rect, QWidget* parent, int id) override;

  int m_pressed = 0;  // 1 = shows pressed, 0 = not; written by the main window too

 protected:
  std::vector<int> Look() const override;
  // Press: pressed, redraw, and the click when art.clickAtPress (also when
  // already pressed).
  void OnLButtonDown(uint32_t keyState, QPoint point) override;
  // Release, unless art.clickAtPress: not pressed, redraw, the click.
  void OnLButtonUp(uint32_t keyState, QPoint point) override;
  // Space / Enter: a click (press and release), as the mouse gives it.
  bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat) override;
  QPainterPath FocusMarkPath() const override;
  void DrawLayers(QImage& compose) override;

 private:
  const PressButtonArt m_art;
};

// Mode button (ids 210..214, modes Bright..Auto 2): shows pressed (image 162)
// from a press on it and reports MSG_BUTTON1_CLICKED; only the main window
// releases it again (image 163), so the five behave like radio buttons under
// the main window's control.
class MyButton1 : public PressButton {
 public:
  explicit MyButton1(QWidget* parent = nullptr);
};

// Menu button (id 251): pressed (red bars, image 171) from a press on it
// until the next release that reaches it, which releases it (white bars,
// image 170) and reports MSG_BUTTON3_CLICKED. A press followed by a release
// elsewhere leaves it pressed and reports nothing.
class MyButton3 : public PressButton {
 public:
  explicit MyButton3(QWidget* parent = nullptr);
};
