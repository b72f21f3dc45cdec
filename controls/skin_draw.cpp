#include "controls/skin_draw.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "controls/skin_images.h"

namespace {

bool IsThirtyTwoBit(QImage::Format f) {
  return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
         f == QImage::Format_ARGB32_Premultiplied;
}

}  // namespace

QImage MakeSkinSurface(const QSize& size, int scale) {
  QImage surface(size * scale, QImage::Format_ARGB32_Premultiplied);
  surface.setDevicePixelRatio(scale);
  return surface;
}

void DrawKeyedBitmap(QImage& target, int x, int y, int w, int h, const QImage& image, QRgb key) {
  if (image.isNull() || target.isNull() || !IsThirtyTwoBit(target.format())) return;
  const QImage src = ToSkinRgb32(image);  // shares the data when already RGB32
  const int ts = SkinScaleOf(target), is = SkinScaleOf(src);
  // In target pixels: the destination corner and the w x h window pixels,
  // clipped to the image (its top-left w x h window pixels) and the target.
  const int dx = x * ts, dy = y * ts;
  const int spanW = std::min(w * ts, src.width() * ts / is);
  const int spanH = std::min(h * ts, src.height() * ts / is);
  const int u0 = std::max(0, -dx), v0 = std::max(0, -dy);
  const int u1 = std::min(spanW, target.width() - dx), v1 = std::min(spanH, target.height() - dy);
  const QRgb keyRgb = key & 0x00FFFFFFu;
  for (int v = v0; v < v1; ++v) {
    const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(v * is / ts));
    auto* d = reinterpret_cast<QRgb*>(target.scanLine(v + dy)) + dx;
    for (int u = u0; u < u1; ++u) {
      // Same scales: u itself; otherwise the image pixel under the target
      // pixel's top-left corner.
      const QRgb rgb = s[ts == is ? u : u * is / ts] & 0x00FFFFFFu;
      if (rgb != keyRgb) d[u] = 0xFF000000u | rgb;  // opaque in all three formats
    }
  }
}

void DrawKeyedBitmap(QImage& target, int x, int y, int w, int h, int imageId, QRgb key) {
  DrawKeyedBitmap(target, x, y, w, h, LoadSkinImage(imageId, SkinScaleOf(target)), key);
}

void PresentSkinSurface(QWidget* widget, const QImage& surface) {
  QPainter p(widget);
  if (surface.devicePixelRatio() != widget->devicePixelRatioF()) {
    // A fractional ratio (1.25, 1.5): the 2x picture, smoothly scaled down.
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(QRectF(widget->rect()), surface);
  } else {
    p.drawImage(QPointF(0, 0), surface);
  }
}
