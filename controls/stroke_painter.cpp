#include "controls/stroke_painter.h"

#include <QPainterPath>
#include <QPen>
#include <cmath>

uint32_t ColorFromFloatChannels(float r, float g, float b) {
  const auto low8 = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFu; };
  return 0xFF000000u | (low8(r) << 16) | (low8(g) << 8) | low8(b);
}

StrokePainter::StrokePainter(QImage& target) : m_painter(&target) {
  m_painter.setRenderHint(QPainter::Antialiasing, true);
  // The skin's stroke coordinates put pixel centres on whole numbers (pixel
  // (0, 0) is centred on the point (0, 0)); Qt centres pixel (0, 0) on
  // (0.5, 0.5). Shifting by half a pixel makes a one-pixel line at y = 3
  // cover exactly row 3 instead of half of rows 2 and 3.
  m_painter.translate(0.5, 0.5);
}

StrokePainter::~StrokePainter() { m_painter.end(); }

namespace {
QPen FlatPen(uint32_t argb, float width) {
  return QPen(QBrush(QColor::fromRgba(argb)), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}
}  // namespace

void StrokePainter::DrawLine(uint32_t argb, float width, int x1, int y1, int x2, int y2) {
  m_painter.setPen(FlatPen(argb, width));
  m_painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void StrokePainter::DrawArc(uint32_t argb, float width, int left, int top, int boxWidth,
                            int boxHeight, float startDegrees, float sweepDegrees) {
  m_painter.setPen(FlatPen(argb, width));
  const QRectF box(left, top, boxWidth, boxHeight);
  // Qt counts angles counter-clockwise in 1/16 degree; clockwise degrees a
  // and s become -16a and -16s. Whole sixteenths go straight to drawArc,
  // anything finer through a path with real-valued angles.
  const float a16 = -startDegrees * 16.0f, s16 = -sweepDegrees * 16.0f;
  if (a16 == std::trunc(a16) && s16 == std::trunc(s16) && std::fabs(a16) < 1e6f &&
      std::fabs(s16) < 1e6f) {
    m_painter.drawArc(box, static_cast<int>(a16), static_cast<int>(s16));
  } else {
    QPainterPath path;
    path.arcMoveTo(box, -static_cast<qreal>(startDegrees));
    path.arcTo(box, -static_cast<qreal>(startDegrees), -static_cast<qreal>(sweepDegrees));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawPath(path);
  }
}
