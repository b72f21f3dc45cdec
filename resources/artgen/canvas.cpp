/*
 * Image helpers that work in window coordinates while each pixel buffer is multiplied by a global
 * scale. Sized and Layer allocate buffers of w times scale by h times scale with that device pixel
 * ratio, so painters keep drawing in window units. Crop and SetWindowPixel map window rectangles
 * and pixels onto the scaled buffer. AvoidKeys and ComposeKeyed move any pixel equal to a key
 * colour to a neighbouring grey. The result depends on g_scale at call time, so SetScale must come
 * before images are made.
 */
#include "resources/artgen/canvas.h"

#include <cmath>
#include <cstdio>

namespace artgen {
namespace {

// Scale shared by every helper; it stays 1 until SetScale changes it.
int g_scale = 1;

// The colour a pixel takes instead of a key it must not hold: the nearest
// grey that is no key. Other pixels are left as they are.
void AvoidKey(QRgb& px) {
  // Forcing alpha to opaque makes the comparison ignore the pixel's own alpha byte.
  const QRgb v = px | 0xFF000000u;
  if (v == (kKeyGrey | 0xFF000000u))
    px = qRgb(55, 55, 55);
  else if (v == (kKeyBlack | 0xFF000000u))
    px = qRgb(1, 1, 1);
}

}  // namespace

int Scale() { return g_scale; }
void SetScale(int scale) { g_scale = scale; }

QRect Rect(const layout::Box& box) { return box.As<QRect>(); }

QRect Rect(const layout::Box& box, const layout::Box& control) {
  return Rect(box).translated(control.left, control.top);
}

QImage Sized(int w, int h, QImage::Format format) {
  // At scale 2 a 360 x 695 image holds 720 x 1390 pixels.
  QImage img(w * g_scale, h * g_scale, format);
  img.setDevicePixelRatio(g_scale);
  return img;
}

QImage Layer(int w, int h) {
  QImage img = Sized(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

QImage Crop(const QImage& img, const QRect& r) {
  QImage out =
      img.copy(r.x() * g_scale, r.y() * g_scale, r.width() * g_scale, r.height() * g_scale);
  out.setDevicePixelRatio(g_scale);
  return out;
}

// Fills the whole scale by scale block behind window pixel (x, y).
void SetWindowPixel(QImage& img, int x, int y, QRgb c) {
  for (int dy = 0; dy < g_scale; ++dy)
    for (int dx = 0; dx < g_scale; ++dx) img.setPixel(x * g_scale + dx, y * g_scale + dy, c);
}

void Smooth(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

QPointF Polar(double cx, double cy, double r, double degClockwise) {
  // Angles grow clockwise on screen because the y axis points down.
  const double a = degClockwise * M_PI / 180.0;
  return {cx + r * std::cos(a), cy + r * std::sin(a)};
}

void AvoidKeys(QImage& img, const QImage* keyMask) {
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      // Mask pixels with alpha 0 keep their key colour.
      if (keyMask && qAlpha(keyMask->pixel(x, y)) == 0) continue;  // an intended key pixel
      AvoidKey(row[x]);
    }
  }
}

QImage ComposeKeyed(const QImage& underlay, const QImage& layer, QRgb key, int minAlpha) {
  QImage out = underlay.convertToFormat(QImage::Format_RGB32);
  {
    QPainter p(&out);
    p.drawImage(0, 0, layer);
  }
  QImage coverage = layer.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    const auto* cov = reinterpret_cast<const QRgb*>(coverage.constScanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      // Pixels the layer covers below minAlpha become the opaque key; every other pixel is kept
      // off the keys.
      if (qAlpha(cov[x]) < minAlpha)
        row[x] = key | 0xFF000000u;
      else
        AvoidKey(row[x]);
    }
  }
  return out;
}

bool Save(const QImage& img, const QString& path, bool keepAlpha) {
  QImage out = keepAlpha ? img.convertToFormat(QImage::Format_ARGB32)
                         : img.convertToFormat(QImage::Format_RGB888);
  if (!out.save(path, "PNG", 9)) {
    std::fprintf(stderr, "artgen: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

}  // namespace artgen
