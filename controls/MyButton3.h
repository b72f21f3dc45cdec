// Menu button (id 251): pressed from a press on it until the next release
// that reaches it, which releases it and reports the click. A press followed
// by a release elsewhere leaves it pressed and reports nothing.
#pragma once
#include "controls/skin.h"

class MyButton3 : public SkinControl {
 public:
  using SkinControl::SkinControl;

  int m_pressed = 0;  // 1 = red bars (image 171), 0 = white bars (image 170)

 protected:
  std::vector<int> Look() const override;
  void OnLButtonDown(uint32_t keyState, QPoint point) override;
  // Release: not pressed, redraw, MSG_BUTTON3_CLICKED (lParam 0).
  void OnLButtonUp(uint32_t keyState, QPoint point) override;
  void DrawLayers(QImage& compose) override;
};
