#include "controls/MyButton2.h"

#include "controls/skin_draw.h"
#include "controls/skin_images.h"

bool MyButton2::Create(const QRect& rect, QWidget* parent, int id) {
  m_on = 0;
  return SkinControl::Create(rect, parent, id);
}

// The press shows nothing (the toggle flips at the release): no repaint.
void MyButton2::OnLButtonDown(uint32_t, QPoint) {}

void MyButton2::OnLButtonUp(uint32_t, QPoint) {
  m_on = (m_on == 0) ? 1 : 0;
  NotifyMainWindow(MSG_BUTTON2_TOGGLED, m_on);
  Refresh();
}

void MyButton2::DrawLayers(QImage& compose) {
  DrawKeyedBitmap(compose, 0, 0, width(), height(), m_on == 1 ? skin::kPowerOn : skin::kPowerOff,
                  skin::kKeyGrey);
}

std::vector<int> MyButton2::Look() const { return {m_on}; }
