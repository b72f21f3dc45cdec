#include "resources/artgen/control_images.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QRadialGradient>

#include "resources/artgen/canvas.h"
#include "resources/artgen/motifs.h"

namespace artgen {

QImage SliderTrack(const QImage& bg) {
  const QRect slider = Rect(layout::kBrightnessSlider);  // both sliders share the track
  QImage layer = Layer(slider.width(), slider.height());
  QPainter p(&layer);
  Smooth(p);
  const QRectF g(kGroove);
  QLinearGradient gg(0, g.top(), 0, g.bottom());
  gg.setColorAt(0.0, QColor(4, 4, 5));
  gg.setColorAt(1.0, QColor(24, 24, 28));
  DrawFramed(p, g, gg, 6.5, QColor(52, 52, 58), 6);
  // Scale dots inside the groove.
  for (int i = 1; i < 10; ++i) {
    const double x = 66 + 230.0 * i / 10.0;
    p.fillRect(QRectF(x, 24.5, 1, 1), QColor(60, 60, 66));
  }
  // Arrows: up triangle y 3..10, down triangle y 37..44.
  QPolygonF up, down;
  up << QPointF(kArrowX0, 11) << QPointF((kArrowX0 + kArrowX1) / 2.0, 3) << QPointF(kArrowX1, 11);
  down << QPointF(kArrowX0, 37) << QPointF((kArrowX0 + kArrowX1) / 2.0, 45)
       << QPointF(kArrowX1, 37);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(150, 150, 158));
  p.drawPolygon(up);
  p.drawPolygon(down);
  p.end();
  return ComposeKeyed(Crop(bg, slider), layer, kKeyGrey);
}

QImage Knob(bool enabled) {
  QImage layer = Layer(32, 32);
  QPainter p(&layer);
  Smooth(p);
  const QPointF c(15.5, 15.5);  // pixels 4..26 are covered (radius 11.5)
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(10, 10, 12));  // dark rim
  p.drawEllipse(c, 11.5, 11.5);
  if (enabled) {
    // Soft glow inside the rim, then the red dot with a highlight.
    QRadialGradient glow(c, 10.5);
    glow.setColorAt(0.0, QColor(255, 90, 96));
    glow.setColorAt(0.55, QColor(232, 30, 44));
    glow.setColorAt(0.8, QColor(150, 14, 26));
    glow.setColorAt(1.0, QColor(60, 8, 12));
    p.setBrush(glow);
    p.drawEllipse(c, 10.0, 10.0);
    QRadialGradient hi(QPointF(13.5, 12), 5);
    hi.setColorAt(0.0, QColor(255, 220, 220, 170));
    hi.setColorAt(1.0, QColor(255, 220, 220, 0));
    p.setBrush(hi);
    p.drawEllipse(QPointF(13.5, 12), 5, 5);
  } else {
    p.setBrush(QColor(64, 56, 56));
    p.drawEllipse(c, 10.0, 10.0);
    p.setBrush(QColor(74, 66, 66));
    p.drawEllipse(c, 4.0, 4.0);
  }
  p.end();
  // Under the knob lies mostly the groove; blend its edge against the groove.
  QImage under = Sized(32, 32, QImage::Format_RGB32);
  under.fill(QColor(16, 16, 19));
  return ComposeKeyed(under, layer, kKeyGrey);
}

QImage SwitchBody(const QImage& bg, const layout::Box& at) {
  const int w = at.Width(), h = at.Height();
  QImage layer = Layer(w, h);
  QPainter p(&layer);
  Smooth(p);
  QLinearGradient g(0, 1, 0, h - 1);
  g.setColorAt(0.0, QColor(5, 5, 6));
  g.setColorAt(1.0, QColor(22, 22, 26));
  DrawPill(p, QRectF(0, 0, w, h), QColor(40, 40, 46), g, 1, 1, 1, 1);
  p.end();
  return ComposeKeyed(Crop(bg, Rect(at)), layer, kKeyGrey);
}

QImage SwitchKnob(const QImage& body, const layout::Box& at, bool on, QColor offColor) {
  const int size = at.Width();
  QImage layer = Layer(size, size);
  QPainter p(&layer);
  Smooth(p);
  const double c = size / 2.0;
  p.setPen(Qt::NoPen);
  // Lit from the upper left: a light centre, the colour, a dark edge.
  QRadialGradient g(QPointF(c - size * 0.15, c - size * 0.2), size * 0.75);
  g.setColorAt(0.0, on ? QColor(255, 96, 104) : offColor.lighter(125));
  g.setColorAt(on ? 0.5 : 0.55, on ? QColor(228, 28, 42) : offColor);
  g.setColorAt(1.0, on ? QColor(130, 10, 20) : offColor.darker(150));
  p.setBrush(g);
  p.drawEllipse(QPointF(c, c), c, c);
  p.end();
  return ComposeKeyed(Crop(body, Rect(at)), layer, kKeyGrey);
}

QImage ModePill(const QImage& bg, bool pressed) {
  constexpr int kModeW = layout::kModeButtonWidth, kModeH = layout::kModeButtonHeight;
  QImage layer = Layer(kModeW, kModeH);
  QPainter p(&layer);
  Smooth(p);
  const QRectF r(0, 0, kModeW, kModeH);
  if (pressed) {
    // Dark RGB(35, 35, 35) inside the red outline of the chosen mode.
    DrawPill(p, r, QColor(120, 16, 26), QColor(35, 35, 35), 1.2, 1.2, 1.2, 1.2);
    // Lit bar in the middle with a glow.
    for (int i = 4; i >= 1; --i) {
      p.setPen(QPen(QColor(226, 28, 44, 28), 2.0 + i * 2.0, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(17, 13), QPointF(32, 13));
    }
    p.setPen(QPen(QColor(255, 60, 70), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(17, 13), QPointF(32, 13));
  } else {
    // A raised key, ready to be pressed: a bevelled edge, light above and
    // dark below, round the flat RGB(81, 81, 81) face, over a shadow the
    // background casts under every key. (A flat light pill read as greyed
    // out next to the pressed one.)
    QLinearGradient edge(0, 0, 0, kModeH);
    edge.setColorAt(0.0, QColor(150, 150, 156));
    edge.setColorAt(0.5, QColor(96, 96, 100));
    edge.setColorAt(1.0, QColor(46, 46, 50));
    DrawPill(p, r, edge, QColor(81, 81, 81), 1.2, 1.2, 1.2, 1.4);
    // The unlit lamp: a recessed slot with a light lower lip, where the
    // pressed key shows its lit red bar.
    p.setPen(QPen(QColor(128, 128, 134), 1.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(17, 14.9), QPointF(32, 14.9));
    p.setPen(QPen(QColor(30, 30, 33), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(17, 13), QPointF(32, 13));
  }
  p.end();
  return ComposeKeyed(Crop(bg, Rect(layout::ModeButton(0))), layer, kKeyGrey);
}

QImage PowerButton(const QImage& bg, bool on) {
  QImage layer = Layer(35, 35);
  QPainter p(&layer);
  Smooth(p);
  const QPointF c(17.5, 17.5);
  p.setPen(Qt::NoPen);
  QRadialGradient face(QPointF(15, 12), 20);
  face.setColorAt(0.0, QColor(40, 40, 46));
  face.setColorAt(1.0, QColor(16, 16, 19));
  p.setBrush(QColor(50, 50, 56));
  p.drawEllipse(c, 13.5, 13.5);
  p.setBrush(face);
  p.drawEllipse(c, 12.5, 12.5);
  const QColor sym = on ? QColor(236, 34, 48) : QColor(112, 112, 118);
  // The power symbol: a ring open at the top and a bar through the opening.
  const auto drawSymbol = [&] {
    p.drawArc(QRectF(c.x() - 7, c.y() - 7, 14, 14), (90 + 35) * 16, (360 - 70) * 16);
    p.drawLine(QPointF(c.x(), c.y() - 9), QPointF(c.x(), c.y() - 1));
  };
  p.setBrush(Qt::NoBrush);
  if (on) {
    for (int i = 3; i >= 1; --i) {  // its glow
      p.setPen(QPen(QColor(226, 28, 44, 40), 2.2 + i * 2.0, Qt::SolidLine, Qt::RoundCap));
      drawSymbol();
    }
  }
  p.setPen(QPen(sym, 2.2, Qt::SolidLine, Qt::RoundCap));
  drawSymbol();
  p.end();
  // Opaque over the background, then three key pixels per corner.
  QImage out = Crop(bg, Rect(layout::kPowerButton));
  {
    QPainter q(&out);
    q.drawImage(0, 0, layer);
  }
  AvoidKeys(out);
  for (int cx : {0, 34})
    for (int cy : {0, 34}) {
      const int dx = cx == 0 ? 1 : -1, dy = cy == 0 ? 1 : -1;
      SetWindowPixel(out, cx, cy, kKeyGrey);
      SetWindowPixel(out, cx + dx, cy, kKeyGrey);
      SetWindowPixel(out, cx, cy + dy, kKeyGrey);
    }
  return out;
}

QImage MenuButton(const QImage& bg, bool pressed) {
  QImage out = Crop(bg, Rect(layout::kMenuButton));
  QPainter p(&out);
  Smooth(p);
  const QPointF c(11.5, 11.5);
  // Three bars inside an open ring of hue colours.
  // Open ring: a conical hue sweep, with a gap at the upper right.
  for (int d = 0; d < 300; d += 3) {
    QColor col = QColor::fromHsv((d * 360 / 300) % 360, 220, 240);
    p.setPen(QPen(col, 2.0, Qt::SolidLine, Qt::FlatCap));
    // Qt angles run counter-clockwise; start at 30 degrees above the x axis.
    p.drawArc(QRectF(c.x() - 9.5, c.y() - 9.5, 19, 19), (20 - d) * 16, -4 * 16);
  }
  const QColor bar = pressed ? QColor(236, 30, 44) : QColor(236, 236, 240);
  p.setPen(Qt::NoPen);
  p.setBrush(bar);
  for (int i = 0; i < 3; ++i) p.drawRoundedRect(QRectF(7, 7.5 + i * 3.5, 9, 1.8), 0.9, 0.9);
  p.end();
  AvoidKeys(out);
  return out;
}

}  // namespace artgen
