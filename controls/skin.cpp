#include "controls/skin.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>

// ---------------------------------------------------------------------------
// Image table
// ---------------------------------------------------------------------------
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

QImage ToRgb32(const QImage& image) {
  if (image.isNull() || image.format() == QImage::Format_RGB32) return image;
  QImage out = ConvertOnThisThread(image, QImage::Format_RGB32);
  out.setDevicePixelRatio(image.devicePixelRatio());
  return out;
}

// The scale an image's device pixel ratio stands for: a whole number >= 1.
int ScaleOf(const QImage& image) { return std::max(1, qRound(image.devicePixelRatio())); }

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

bool IsThirtyTwoBit(QImage::Format f) {
  return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
         f == QImage::Format_ARGB32_Premultiplied;
}

}  // namespace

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
    it = cache.emplace(std::make_pair(id, scale), ToRgb32(decoded)).first;
  }
  return it->second;
}

void InstallSkinImage(int id, const QImage& image) {
  const QImage rgb = ToRgb32(image);
  const int scale = ScaleOf(rgb);
  ImageCache()[{id, scale}] = rgb;
  if (scale == 1) {
    for (int s = 2; s <= kMaxSkinScale; ++s) ImageCache()[{id, s}] = Enlarged(rgb, s);
  }
}

void ClearSkinImageCache() { ImageCache().clear(); }

// ---------------------------------------------------------------------------
// Drawing primitives
// ---------------------------------------------------------------------------
QImage MakeSkinSurface(const QSize& size, int scale) {
  QImage surface(size * scale, QImage::Format_ARGB32_Premultiplied);
  surface.setDevicePixelRatio(scale);
  return surface;
}

void DrawKeyedBitmap(QImage& target, int x, int y, int w, int h, const QImage& image, QRgb key) {
  if (image.isNull() || target.isNull() || !IsThirtyTwoBit(target.format())) return;
  const QImage src = ToRgb32(image);  // shares the data when already RGB32
  const int ts = ScaleOf(target), is = ScaleOf(src);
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
  DrawKeyedBitmap(target, x, y, w, h, LoadSkinImage(imageId, ScaleOf(target)), key);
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

uint32_t ColorFromFloatChannels(float r, float g, float b) {
  const auto low8 = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFu; };
  return 0xFF000000u | (low8(r) << 16) | (low8(g) << 8) | low8(b);
}

uint32_t ColorFromDoubleChannels(double r, double g, double b) {
  const auto low8 = [](double v) { return static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFu; };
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

void DrawSkinText(QImage& target, const QRect& rect, const QString& text, QRgb color,
                  const QFont& font, int alignment) {
  QPainter p(&target);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setFont(font);
  p.setPen(QColor::fromRgb(color));
  p.setBackgroundMode(Qt::TransparentMode);
  p.drawText(rect, alignment, text);
}

// ---------------------------------------------------------------------------
// Key state
// ---------------------------------------------------------------------------
uint32_t KeyStateOf(const QMouseEvent* event) {
  uint32_t k = 0;
  const Qt::MouseButtons b = event->buttons();
  if (b & Qt::LeftButton) k |= MK_LBUTTON;
  if (b & Qt::RightButton) k |= MK_RBUTTON;
  if (b & Qt::MiddleButton) k |= MK_MBUTTON;
  if (b & Qt::BackButton) k |= MK_XBUTTON1;
  if (b & Qt::ForwardButton) k |= MK_XBUTTON2;
  const Qt::KeyboardModifiers m = event->modifiers();
  if (m & Qt::ShiftModifier) k |= MK_SHIFT;
  if (m & Qt::ControlModifier) k |= MK_CONTROL;
  return k;
}

bool IsExactlyLeftButton(uint32_t keyState) { return keyState == MK_LBUTTON; }
bool IsExactlyLeftButton(const QMouseEvent* event) { return IsExactlyLeftButton(KeyStateOf(event)); }

// ---------------------------------------------------------------------------
// SkinControl
// ---------------------------------------------------------------------------
SkinControl::SkinControl(QWidget* parent) : QWidget(parent) {
  // Every move reaches the control, with or without a button held.
  setMouseTracking(true);
  // The control paints every pixel itself; Qt never fills its background.
  setAutoFillBackground(false);
}

SkinControl::~SkinControl() {
  if (HasCapture()) releaseMouse();
}

bool SkinControl::Create(const QRect& rect, QWidget* parent, int id) {
  m_id = id;
  setParent(parent);
  setWindowFlags(Qt::Widget);  // a plain child: no frame, no caption
  setGeometry(rect);
  show();
  return true;
}

LPARAM_T SkinControl::NotifyMainWindow(uint32_t message, LPARAM_T lParam) {
  return SendToMainWindow(message, static_cast<WPARAM_T>(m_id), lParam);
}

void SkinControl::SetCapture() { grabMouse(); }

void SkinControl::ReleaseCapture() {
  if (HasCapture()) releaseMouse();
}

bool SkinControl::HasCapture() const { return QWidget::mouseGrabber() == this; }

void SkinControl::OnLButtonDown(uint32_t, QPoint) {}
void SkinControl::OnLButtonUp(uint32_t, QPoint) {}
void SkinControl::OnMouseMove(uint32_t, QPoint) {}
void SkinControl::OnPaint() { PaintOverScreen(); }
void SkinControl::DrawLayers(QImage&) {}

std::vector<int> SkinControl::Look() const { return {}; }

void SkinControl::Refresh() {
  const std::vector<int> look = Look();
  // Scale changes need no check here: Qt repaints the whole window then.
  if (!m_painted || look.empty() || look != m_paintedLook) update();
}

void SkinControl::RefreshNow() {
  const std::vector<int> look = Look();
  if (!m_painted || look.empty() || look != m_paintedLook) repaint();
}

void SkinControl::paintEvent(QPaintEvent*) {
  OnPaint();
  m_paintedLook = Look();
  m_painted = true;
  ++m_paintCount;
}

void SkinControl::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::LeftButton) OnLButtonDown(KeyStateOf(event), event->position().toPoint());
}

void SkinControl::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (ForwardOutside(event)) return;
  if (event->button() == Qt::LeftButton) OnLButtonUp(KeyStateOf(event), event->position().toPoint());
}

void SkinControl::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (ForwardOutside(event)) return;
  OnMouseMove(KeyStateOf(event), event->position().toPoint());
}

// The second press of a double click does nothing (Qt's default would treat
// it as another press); the release that follows arrives as usual.
void SkinControl::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

bool SkinControl::ForwardOutside(QMouseEvent* event) {
  if (HasCapture() || rect().contains(event->position().toPoint())) return false;
  DeliverToWidgetUnderPointer(this, event);
  return true;  // outside and uncaptured: never this control's event
}

bool DeliverToWidgetUnderPointer(QWidget* receiver, QMouseEvent* event) {
  QWidget* top = receiver->window();
  const QPoint inTop = receiver->mapTo(top, event->position().toPoint());
  QWidget* target = top->childAt(inTop);
  if (!target && top->rect().contains(inTop)) target = top;
  // A disabled widget's mouse input goes to its parent.
  while (target && !target->isEnabled() && target != top) target = target->parentWidget();
  if (!target || target == receiver) return false;
  // One hand-over at a time: a widget that passes the copy on again must not
  // bounce it back and forth.
  static bool delivering = false;
  if (delivering) return false;
  delivering = true;
  const QPointF local = target->mapFrom(top, QPointF(inTop));
  QMouseEvent copy(event->type(), local, event->scenePosition(), event->globalPosition(),
                   event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
  QApplication::sendEvent(target, &copy);
  delivering = false;
  return true;
}

// ---------------------------------------------------------------------------
// Paint schemes
// ---------------------------------------------------------------------------
int SkinControl::ArtScale() const { return SkinScaleFor(devicePixelRatioF()); }

QImage SkinControl::BackgroundUnderControl(int scale) const {
  QImage piece = MakeSkinSurface(size(), scale);
  piece.fill(Qt::transparent);  // any part beyond the picture stays transparent
  const QImage& picture = LoadSkinImage(IMG_WINDOW_BACKGROUND, scale);
  if (picture.isNull()) return piece;
  const QPoint at = (parentWidget() ? mapTo(window(), QPoint(0, 0)) : QPoint(0, 0)) * scale;
  const QRect from = QRect(at, piece.size()).intersected(picture.rect());
  for (int y = from.top(); y <= from.bottom(); ++y) {
    const auto* s = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    auto* d = reinterpret_cast<QRgb*>(piece.scanLine(y - at.y()));
    for (int x = from.left(); x <= from.right(); ++x) d[x - at.x()] = 0xFF000000u | s[x];
  }
  return piece;
}

void SkinControl::PaintWithBackgroundCopy() {
  const int scale = ArtScale();
  // The surfaces are built at the first paint and then kept, in the control's
  // size of that paint, for its life; only a move to a screen of another
  // scale builds both again, in the control's size then, from the same
  // background at the new scale.
  if (m_firstPaint == 1 || ScaleOf(m_dcBackground) != scale) {
    m_firstPaint = 0;
    m_dcBackground = BackgroundUnderControl(scale);
    m_dcCompose = MakeSkinSurface(size(), scale);
  }
  std::memcpy(m_dcCompose.bits(), m_dcBackground.constBits(),
              static_cast<size_t>(m_dcBackground.sizeInBytes()));
  DrawLayers(m_dcCompose);
  PresentSkinSurface(this, m_dcCompose);
}

void SkinControl::PaintOverScreen() {
  QImage compose = MakeSkinSurface(size(), ArtScale());
  compose.fill(Qt::transparent);
  DrawLayers(compose);
  PresentSkinSurface(this, compose);
}
