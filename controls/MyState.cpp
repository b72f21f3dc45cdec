#include "controls/MyState.h"

#include <QPainter>

namespace {
constexpr QRgb LAMP_ON = 0xFFC80000;       // RGB(200, 0, 0)
constexpr QRgb LAMP_OFF = 0xFF5A5A5A;      // RGB(90, 90, 90)
constexpr QRgb LAMP_OUTLINE = 0xFF141414;  // RGB(20, 20, 20)
constexpr int LAMP_OUTLINE_WIDTH = 1;      // pixels
}  // namespace

void MyState::OnPaint() {
  m_rect = rect();
  QPainter p(this);
  // Not anti-aliased: a plain filled ellipse with a one-pixel outline whose
  // pixels lie inside the rectangle (right and bottom edges excluded).
  p.setPen(QPen(QColor::fromRgb(LAMP_OUTLINE), LAMP_OUTLINE_WIDTH));
  p.setBrush(QColor::fromRgb(m_on == 1 ? LAMP_ON : LAMP_OFF));
  p.drawEllipse(m_rect.adjusted(0, 0, -1, -1));
}

std::vector<int> MyState::Look() const { return {m_on}; }
