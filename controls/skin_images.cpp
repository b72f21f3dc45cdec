#include "controls/skin_images.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

namespace {

// Decoded images by id and scale, kept for the program's life (see
// LoadSkinImage). User-interface thread only.
constexpr int kMaxSkinScale = 2;
std::map<std::pair<int, int>, QImage>& ImageCache() {
  static std::map<std::pair<int, int>, QImage> cache;
  return cache;
}

// Qt converts a large image (more than 64 KiB) on its worker threads, which
// the thread sanitizer cannot follow through the uninstrumented Qt library;
// converting strips of under 64 KiB keeps every conversion on this thread.
QImage ConvertOnThisThread(const QImage& image, QImage::Format format) {
  constexpr qsizetype STRIP_BYTES = 60000;
  const qsizetype lineBytes = std::max<qsizetype>(1, qsizetype(image.width()) * 4);
  const int stripRows = static_cast<int>(std::max<qsizetype>(1, STRIP_BYTES / lineBytes));
  QImage out(image.size(), format);
  for (int top = 0; top < image.height(); top += stripRows) {
    const int rows = std::min(stripRows, image.height() - top);
    const QImage strip = image.copy(0, top, image.width(), rows).convertToFormat(format);
    for (int y = 0; y < rows; ++y)
      std::memcpy(out.scanLine(top + y), strip.constScanLine(y),
                  static_cast<size_t>(out.bytesPerLine()));
  }
  return out;
}

// A 1x picture enlarged `scale` times pixel by pixel, so that every key pixel
// becomes a block of key pixels and no new colour appears.
QImage Enlarged(const QImage& image, int scale) {
  if (image.isNull()) return image;
  QImage out(image.width() * scale, image.height() * scale, QImage::Format_RGB32);
  for (int y = 0; y < out.height(); ++y) {
    const auto* s = reinterpret_cast<const QRgb*>(image.constScanLine(y / scale));
    auto* d = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) d[x] = s[x / scale];
  }
  out.setDevicePixelRatio(scale);
  return out;
}

}  // namespace

int SkinScaleOf(const QImage& image) { return std::max(1, qRound(image.devicePixelRatio())); }

QImage ToSkinRgb32(const QImage& image) {
  if (image.isNull() || image.format() == QImage::Format_RGB32) return image;
  QImage out = ConvertOnThisThread(image, QImage::Format_RGB32);
  out.setDevicePixelRatio(image.devicePixelRatio());
  return out;
}

int SkinScaleFor(qreal devicePixelRatio) { return devicePixelRatio > 1.0 ? kMaxSkinScale : 1; }

const QImage& LoadSkinImage(int id, int scale) {
  scale = std::clamp(scale, 1, kMaxSkinScale);
  auto& cache = ImageCache();
  auto it = cache.find({id, scale});
  if (it == cache.end()) {
    // A missing image is remembered as a null image, so it is looked for once.
    QImage decoded;
    if (scale == 1) {
      decoded = QImage(QStringLiteral(":/skin/%1.png").arg(id));
    } else {
      decoded = QImage(QStringLiteral(":/skin/%1@%2x.png").arg(id).arg(scale));
      if (decoded.isNull()) decoded = Enlarged(LoadSkinImage(id, 1), scale);
    }
    decoded.setDevicePixelRatio(scale);
    it = cache.emplace(std::make_pair(id, scale), ToSkinRgb32(decoded)).first;
  }
  return it->second;
}

void InstallSkinImage(int id, const QImage& image) {
  const QImage rgb = ToSkinRgb32(image);
  const int scale = SkinScaleOf(rgb);
  ImageCache()[{id, scale}] = rgb;
  if (scale == 1) {
    for (int s = 2; s <= kMaxSkinScale; ++s) ImageCache()[{id, s}] = Enlarged(rgb, s);
  }
}

void ClearSkinImageCache() { ImageCache().clear(); }
