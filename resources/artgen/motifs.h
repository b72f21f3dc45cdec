// The shapes that recur across the skin, each drawn in one place: the chevron
// mark, the pill of the switches and mode buttons, the framed rounded
// rectangle of the panels and the slider groove, and diagonal stripes. All
// draw in the painter's current coordinates (window pixels of the image).
#pragma once

#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

namespace artgen {

// ------------------------------------------------------------ chevron mark
// A wide red chevron (the pad) under a smaller light one (the light rising
// from it): the logo on the wheel's hub and the application icon.

// One chevron, a band bent into a V, relative to the mark's centre (mx, my):
// its arms end at mx -/+ halfWidth, their upper edge at my + armY; the V's
// upper edge comes down to (mx, my + tipY); the band is `thickness` high.
struct Chevron {
  double halfWidth;
  double armY;
  double tipY;
  double thickness;
};

struct MarkStyle {
  Chevron lower;
  Chevron upper;
  QColor lowerTop;     // the lower chevron's fill: a gradient from its top ...
  QColor lowerBottom;  // ... to its bottom
  QColor upperColor;
  int glowRings;  // red glow rings round the lower chevron; 0 for none
};

// The outline of a chevron round (mx, my).
QPainterPath ChevronPath(double mx, double my, const Chevron& c);

// Draws the mark round (mx, my).
void DrawMark(QPainter& p, double mx, double my, const MarkStyle& style);

// ------------------------------------------------------------------ shapes

// A pill (a rectangle with half-round ends) filling r: the whole in `edge`,
// then its face in `face`, inset by (left, top, right, bottom) pixels, with
// ends of radius r's half height less the left inset. Leaves no pen set.
void DrawPill(QPainter& p, const QRectF& r, const QBrush& edge, const QBrush& face, double left,
              double top, double right, double bottom);

// A rounded rectangle r filled with `fill` (corner radius `radius`), framed
// by a one-pixel `edge` line just inside its border (corner radius
// `edgeRadius`). Leaves no brush set.
void DrawFramed(QPainter& p, const QRectF& r, const QBrush& fill, double radius, const QColor& edge,
                double edgeRadius);

// A diagonal line rising to the right across `area`, from (x, bottom) to
// (x + height, top), in the painter's current pen (the caller clips).
void DrawDiagonal(QPainter& p, const QRectF& area, double x);
// Such lines `spacing` apart over the whole of `area`.
void DrawDiagonals(QPainter& p, const QRectF& area, double spacing);

}  // namespace artgen
