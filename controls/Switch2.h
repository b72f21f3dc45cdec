// Capture sound switch (id 281): flips at every left-button press that reaches it and
// reports the new state at once.
#pragma once
#include "controls/skin.h"

class Switch2 : public SkinControl {
 public:
  using SkinControl::SkinControl;

  bool Create(const QRect& rect, QWidget* parent, int id) override;

  // 1 = on (red knob at (28, 6)), 0 = off (grey knob at (7, 6)); written by the main window too
  int m_on = 0;

 protected:
  std::vector<int> Look() const override;
  // Press: toggle, redraw, MSG_SWITCH2_TOGGLED with the new state.
  void OnLButtonDown(uint32_t keyState, QPoint point) override;
  void DrawLayers(QImage& compose) override;
};
