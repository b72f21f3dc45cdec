/*
 * Shows pressed from a press until the next release, which releases it, redraws and then reports
 * the click; the look follows m_pressed alone.
 */
#include "controls/MyButton3.h"

void MyButton3::OnLButtonDown(uint32_t, QPoint) {
  m_pressed = 1;
  Refresh();
}

void MyButton3::OnLButtonUp(uint32_t, QPoint) {
  m_pressed = 0;
  Refresh();
  NotifyMainWindow(MSG_BUTTON3_CLICKED, 0);
}

void MyButton3::DrawLayers(QImage& compose) {
  DrawKeyedBitmap(compose, 0, 0, width(), height(),
                  m_pressed == 1 ? IMG_BUTTON3_PRESSED : IMG_BUTTON3_RELEASED, SKIN_KEY_COLOR);
}

std::vector<int> MyButton3::Look() const { return {m_pressed}; }
