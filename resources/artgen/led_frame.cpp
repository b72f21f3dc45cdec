#include "resources/artgen/led_frame.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

#include "resources/artgen/canvas.h"
#include "resources/artgen/motifs.h"
#include "resources/artgen/style.h"

namespace artgen {

QImage LedFrame(const QImage& bg) {
  QImage out = Crop(bg, Rect(layout::kLed));
  const QRectF outer(11.5, 8.5, 185, 104);  // pad outline incl. rim
  const double rimW = 5.0;
  const QRectF inner = outer.adjusted(rimW, rimW, -rimW, -rimW);
  const double rOuter = 16, rInner = rOuter - rimW;

  // Soft drop shadow of the pad on the stage, inside the stage's frame.
  {
    QPainter p(&out);
    Smooth(p);
    p.setClipRect(QRectF(3, 3, 202, 115));
    for (int i = 5; i >= 1; --i) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, 14));
      p.drawRoundedRect(outer.adjusted(-i, -i + 1, i, i + 1), rOuter + i, rOuter + i);
    }
  }
  // Pad surface inside the rim: dark cloth with a fine weave and a logo.
  QImage surface = Layer(208, 121);
  {
    QPainter p(&surface);
    Smooth(p);
    QLinearGradient g(0, inner.top(), 0, inner.bottom());
    g.setColorAt(0.0, QColor(26, 26, 30));
    g.setColorAt(1.0, QColor(14, 14, 17));
    QPainterPath path;
    path.addRoundedRect(inner, rInner, rInner);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(path);
    p.setClipPath(path);
    p.setPen(QPen(QColor(255, 255, 255, 6), 1.0));
    DrawDiagonals(p, inner, 3.0);
    // Inner bevel.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(60, 60, 68), 1.0));
    p.drawRoundedRect(inner.adjusted(0.5, 0.5, -0.5, -0.5), rInner - 0.5, rInner - 0.5);
    // Word mark on the mat, bottom right; a small chevron beside it.
    TextAt(p, Font(8, true, 1.8), QColor(70, 70, 78), inner.right() - 10, inner.bottom() - 11,
           "LUMORA", Qt::AlignRight);
    p.setPen(QPen(QColor(150, 24, 34), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPolygonF chev;
    chev << QPointF(inner.left() + 12, inner.bottom() - 14)
         << QPointF(inner.left() + 17, inner.bottom() - 10)
         << QPointF(inner.left() + 22, inner.bottom() - 14);
    p.drawPolyline(chev);
  }
  {
    QPainter p(&out);
    p.drawImage(0, 0, surface);
  }
  AvoidKeys(out);

  // Rim strip: pixels whose centres lie inside the outer rounded rectangle
  // and outside the inner one become exact black.
  QPainterPath outerPath, innerPath;
  outerPath.addRoundedRect(outer, rOuter, rOuter);
  innerPath.addRoundedRect(inner, rInner, rInner);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      const QPointF pc((x + 0.5) / Scale(), (y + 0.5) / Scale());
      if (outerPath.contains(pc) && !innerPath.contains(pc)) out.setPixel(x, y, kKeyBlack);
    }
  return out;
}

// The application icon at `size` x `size` pixels with alpha: a rounded dark
// tile with a red rim and the chevron mark. One drawing for every size: it is
// laid out on a 64-unit grid and scaled, so icon 128 (64 x 64) is the grid
// itself; at the small theme sizes (16..24 pixels) the rim keeps at least one
// pixel and the tile fills the whole square, so the mark stays as large as

}  // namespace artgen
