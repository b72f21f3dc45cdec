/*
 * Zone switch: a press flips m_on and calls Refresh, which repaints only when Look's {m_on}
 * differs from the last paint. The main window then gets MSG_SWITCH1_TOGGLED with the new state.
 */
#include "controls/Switch1.h"

namespace {
constexpr int KNOB_SIZE = 20;  // knob images are 20 x 20 pixels
}

bool Switch1::Create(const QRect& rect, QWidget* parent, int id) {
  m_on = 0;
  return SkinControl::Create(rect, parent, id);
}

void Switch1::OnLButtonDown(uint32_t, QPoint) {
  m_on = (m_on == 0) ? 1 : 0;
  Refresh();
  NotifyMainWindow(MSG_SWITCH1_TOGGLED, m_on);
}

void Switch1::DrawLayers(QImage& compose) {
  DrawKeyedBitmap(compose, 0, 0, width(), height(), IMG_SWITCH1_BODY, SKIN_KEY_COLOR);
  // Only 1 counts as on; any other value draws the off knob.
  if (m_on == 1) {
    DrawKeyedBitmap(compose, 30, 4, KNOB_SIZE, KNOB_SIZE, IMG_SWITCH1_KNOB_ON, SKIN_KEY_COLOR);
  } else {
    DrawKeyedBitmap(compose, 5, 4, KNOB_SIZE, KNOB_SIZE, IMG_SWITCH1_KNOB_OFF, SKIN_KEY_COLOR);
  }
}

std::vector<int> Switch1::Look() const { return {m_on}; }
