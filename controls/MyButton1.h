// Mode button (ids 210..214, modes Bright..Auto 2): shows pressed from a
// press on it; only the main window releases it again, so the five behave
// like radio buttons under the main window's control.
#pragma once
#include "controls/skin.h"

class MyButton1 : public SkinControl {
 public:
  using SkinControl::SkinControl;

  bool Create(const QRect& rect, QWidget* parent, int id) override;

  int m_pressed = 0;  // 1 = shows pressed (image 162), 0 = image 163; written by the main window too

 protected:
  std::vector<int> Look() const override;
  // Press: pressed, redraw, MSG_BUTTON1_CLICKED (lParam 0), also when already pressed.
  void OnLButtonDown(uint32_t keyState, QPoint point) override;
  void DrawLayers(QImage& compose) override;
};
