// The connection lamp (15 x 15 near the title): red while the pad is
// attached, grey while it is not. Takes no input.
#pragma once
#include <cstdint>

#include "controls/skin_control.h"

class MyState : public SkinControl {
 public:
  using SkinControl::SkinControl;

  uint8_t m_on = 0;  // 1 while the pad is attached; written by the main window
  QRect m_rect;      // the lamp's client rectangle, read again at every paint

 protected:
  std::vector<int> Look() const override;
  void OnPaint() override;
};
