#include "resources/artgen/icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "resources/artgen/canvas.h"
#include "resources/artgen/motifs.h"
#include "resources/artgen/style.h"

namespace artgen {
namespace {

// The mark in grid units (of 64 across the icon), without the hub logo's glow.
const MarkStyle kIconMark{.lower = {.halfWidth = 20, .armY = -8, .tipY = 9, .thickness = 9},
                          .upper = {.halfWidth = 12, .armY = -14, .tipY = -4, .thickness = 6},
                          .lowerTop = QColor(255, 80, 90),
                          .lowerBottom = QColor(176, 12, 24),
                          .upperColor = QColor(230, 230, 236),
                          .glowRings = 0};

}  // namespace

QImage Icon(int size) {
  QImage img = Layer(size, size);
  QPainter p(&img);
  Smooth(p);
  const double u = size / 64.0;                                // pixels per grid unit
  const double margin = size >= 32 ? std::floor(2 * u) : 0.0;  // transparent border, pixels
  const double rim = std::max(1.0, 2.5 * u);                   // red rim width, pixels
  const QRectF r(margin, margin, size - 2 * margin, size - 2 * margin);
  QLinearGradient g(0, r.top(), 0, r.bottom());
  g.setColorAt(0.0, QColor(40, 40, 46));
  g.setColorAt(1.0, QColor(12, 12, 14));
  p.setPen(QPen(kRed, rim));
  p.setBrush(g);
  p.drawRoundedRect(r.adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2), 13 * u, 13 * u);
  p.scale(u, u);  // the mark in grid units
  if (size <= 24) {
    // Below 32 pixels the mark grows by a fifth about the tile's centre, so
    // its strokes stay at least two pixels thick.
    p.translate(32, 32);
    p.scale(1.2, 1.2);
    p.translate(-32, -32);
  }
  DrawMark(p, 32, 34, kIconMark);
  p.end();
  return img;
}

}  // namespace artgen
