/*
 * Latches pressed on a press and reports every press to the main window, which alone releases the
 * button again.
 */
#include "controls/MyButton1.h"

bool MyButton1::Create(const QRect& rect, QWidget* parent, int id) {
  // Each created button starts released.
  m_pressed = 0;
  return SkinControl::Create(rect, parent, id);
}

void MyButton1::OnLButtonDown(uint32_t, QPoint) {
  m_pressed = 1;
  Refresh();
  NotifyMainWindow(MSG_BUTTON1_CLICKED, 0);
}

void MyButton1::DrawLayers(QImage& compose) {
  DrawKeyedBitmap(compose, 0, 0, width(), height(),
                  m_pressed == 1 ? IMG_BUTTON1_PRESSED : IMG_BUTTON1_RELEASED, SKIN_KEY_COLOR);
}

std::vector<int> MyButton1::Look() const { return {m_pressed}; }
