#include "controls/MyButton2.h"

#include <QPainterPath>

#include "controls/skin_draw.h"
#include "controls/skin_images.h"

MyButton2::MyButton2(QWidget* parent) : SkinControl(parent) { setFocusPolicy(Qt::TabFocus); }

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

bool MyButton2::OnKeyDown(int key, Qt::KeyboardModifiers, bool autoRepeat) {
  if (!IsActivationKey(key)) return false;
  if (!autoRepeat) ClickByKeyboard();  // a held key toggles once
  return true;
}

QPainterPath MyButton2::FocusMarkPath() const {
  // The round power symbol: a circle just inside the control.
  QPainterPath path;
  path.addEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  return path;
}

void MyButton2::DrawLayers(QImage& compose) {
  DrawKeyedBitmap(compose, 0, 0, width(), height(), m_on == 1 ? skin::kPowerOn : skin::kPowerOff,
                  skin::kKeyGrey);
}

std::vector<int> MyButton2::Look() const { return {m_on}; }
