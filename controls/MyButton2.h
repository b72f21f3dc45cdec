// Lights toggle (id 221): flips at every left-button release that reaches
// it, whether or not the press was on it; a press only redraws.
#pragma once
#include "controls/skin_control.h"

class MyButton2 : public SkinControl {
 public:
  explicit MyButton2(QWidget* parent = nullptr);

  bool Create(const QRect& rect, QWidget* parent, int id) override;

  int m_on = 0;  // 1 = lights on (image 186), 0 = off (image 187); written by the main window too

 protected:
  std::vector<int> Look() const override;
  void OnLButtonDown(uint32_t keyState, QPoint point) override;
  // Release: toggle, MSG_BUTTON2_TOGGLED with the new state, redraw.
  void OnLButtonUp(uint32_t keyState, QPoint point) override;
  // Space / Enter: a click (the release flips it), as the mouse gives it.
  bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat) override;
  QPainterPath FocusMarkPath() const override;
  void DrawLayers(QImage& compose) override;
};
