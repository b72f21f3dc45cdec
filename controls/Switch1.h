// Zone switch (Left LED 271, Right LED 272): flips at every left-button press that reaches it and
// reports the new state at once.
#pragma once
#include "controls/skin.h"

class Switch1 : public SkinControl {
 public:
  using SkinControl::SkinControl;

  bool Create(const QRect& rect, QWidget* parent, int id) override;

  // 1 = on (red knob at (30, 4)), 0 = off (grey knob at (5, 4)); written by the main window too
  int m_on = 0;

 protected:
  std::vector<int> Look() const override;
  // Press: toggle, redraw, MSG_SWITCH1_TOGGLED with the new state.
  void OnLButtonDown(uint32_t keyState, QPoint point) override;
  void DrawLayers(QImage& compose) override;
};
