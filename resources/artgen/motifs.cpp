/*
 * Builds and fills the outlines that several skin images share: chevron bands for the mark, pills,
 * framed rounded rectangles and diagonal hatching. Each function draws in the coordinates the
 * caller has set on the painter and leaves the pen or brush changed, so callers set their own
 * before drawing more.
 */
#include "resources/artgen/motifs.h"

#include <QLinearGradient>
#include <QPen>

namespace artgen {

// Traces the band along its upper edge, then back along the lower edge shifted down by thickness;
// for the icon's lower chevron at (32, 34) the points are (12, 26), (32, 43), (52, 26), (52, 35),
// (32, 52), (12, 35).
QPainterPath ChevronPath(double mx, double my, const Chevron& c) {
  QPainterPath path;
  path.moveTo(mx - c.halfWidth, my + c.armY);
  path.lineTo(mx, my + c.tipY);
  path.lineTo(mx + c.halfWidth, my + c.armY);
  path.lineTo(mx + c.halfWidth, my + c.armY + c.thickness);
  path.lineTo(mx, my + c.tipY + c.thickness);
  path.lineTo(mx - c.halfWidth, my + c.armY + c.thickness);
  path.closeSubpath();
  return path;
}

void DrawMark(QPainter& p, double mx, double my, const MarkStyle& style) {
  const QPainterPath lower = ChevronPath(mx, my, style.lower);
  // Glow under the mark: ever narrower faint red strokes along its outline.
  for (int i = style.glowRings; i >= 1; --i) {
    // Widest ring first; each faint stroke adds to the ones drawn before, so the red is densest
    // close to the outline.
    p.setPen(QPen(QColor(226, 28, 44, 10), i * 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(lower);
  }
  const Chevron& c = style.lower;
  QLinearGradient fill(mx, my + c.armY, mx, my + c.tipY + c.thickness);
  fill.setColorAt(0.0, style.lowerTop);
  fill.setColorAt(1.0, style.lowerBottom);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawPath(lower);
  p.setBrush(style.upperColor);
  p.drawPath(ChevronPath(mx, my, style.upper));
}

void DrawPill(QPainter& p, const QRectF& r, const QBrush& edge, const QBrush& face, double left,
              double top, double right, double bottom) {
  const double rad = r.height() / 2.0;
  p.setPen(Qt::NoPen);
  p.setBrush(edge);
  p.drawRoundedRect(r, rad, rad);
  p.setBrush(face);
  p.drawRoundedRect(r.adjusted(left, top, -right, -bottom), rad - left, rad - left);
}

void DrawFramed(QPainter& p, const QRectF& r, const QBrush& fill, double radius, const QColor& edge,
                double edgeRadius) {
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(r, radius, radius);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(edge, 1.0));
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), edgeRadius, edgeRadius);
}

void DrawDiagonal(QPainter& p, const QRectF& area, double x) {
  p.drawLine(QPointF(x, area.bottom()), QPointF(x + area.height(), area.top()));
}

void DrawDiagonals(QPainter& p, const QRectF& area, double spacing) {
  // Starting one height left of the area makes the first line end at its top-left corner, so the
  // stripes reach every part of the area.
  for (double x = area.left() - area.height(); x < area.right(); x += spacing)
    DrawDiagonal(p, area, x);
}

}  // namespace artgen
