// The two switches: a track with a knob that flips at every left-button press
// that reaches the switch and reports the new state at once. They differ only
// in their pictures, where the knob stands and the message they send.
#pragma once
#include <QPoint>
#include <cstdint>

#include "controls/skin_control.h"
#include "resources/window_layout.h"

// What sets one switch apart from the other.
struct ToggleSwitchArt {
  int body;           // skin image of the track
  int knobOn;         // skin image of the knob while on (red)
  int knobOff;        // skin image of the knob while off (grey)
  layout::Box onAt;   // where the knob lies while on, in the switch's pixels
  layout::Box offAt;  // where the knob lies while off
  uint32_t message;   // sent with the new state after every flip
};

class ToggleSwitch : public SkinControl {
 public:
  ToggleSwitch(const ToggleSwitchArt& art, QWidget* parent);

  bool Create(const QRect& rect, QWidget* parent, int id) override;

  // 1 = on (knob at art.onAt), 0 = off (knob at art.offAt); written by the main window too
  int m_on = 0;

 protected:
  std::vector<int> Look() const override;
  // Press: toggle, redraw, art.message with the new state.
  void OnLButtonDown(uint32_t keyState, QPoint point) override;
  // Space / Enter: a click (the press flips it), as the mouse gives it.
  bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat) override;
  void DrawLayers(QImage& compose) override;

 private:
  const ToggleSwitchArt m_art;
};

// Zone switch (Left LED 271, Right LED 272): knob at (30, 4) on, (5, 4) off;
// reports MSG_SWITCH1_TOGGLED.
class Switch1 : public ToggleSwitch {
 public:
  explicit Switch1(QWidget* parent = nullptr);
};

// Capture sound switch (id 281): knob at (28, 6) on, (7, 6) off; reports
// MSG_SWITCH2_TOGGLED.
class Switch2 : public ToggleSwitch {
 public:
  explicit Switch2(QWidget* parent = nullptr);
};
