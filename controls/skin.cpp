#include "controls/skin.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

// ---------------------------------------------------------------------------
// Image table
// ---------------------------------------------------------------------------
namespace {

// Decoded images by id, kept for the program's life (see LoadSkinImage).
// User-interface thread only.
std::unordered_map<int, QImage>& ImageCache() {
  static std::unordered_map<int, QImage> cache;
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
  return ConvertOnThisThread(image, QImage::Format_RGB32);
}

bool IsThirtyTwoBit(QImage::Format f) {
  return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
         f == QImage::Format_ARGB32_Premultiplied;
}

}  // namespace

const QImage& LoadSkinImage(int id) {
  auto& cache = ImageCache();
  auto it = cache.find(id);
  if (it == cache.end()) {
    // A missing image is remembered as a null image, so it is looked for once.
    QImage decoded(QStringLiteral(":/skin/%1.png").arg(id));
    it = cache.emplace(id, ToRgb32(decoded)).first;
  }
  return it->second;
}

void InstallSkinImage(int id, const QImage& image) { ImageCache()[id] = ToRgb32(image); }

void ClearSkinImageCache() { ImageCache().clear(); }

// ---------------------------------------------------------------------------
// Drawing primitives
// ---------------------------------------------------------------------------
void DrawKeyedBitmap(QImage& target, int x, int y, int w, int h, const QImage& image, QRgb key) {
  if (image.isNull() || target.isNull() || !IsThirtyTwoBit(target.format())) return;
  const QImage src = ToRgb32(image);  // shares the data when already RGB32
  // Clip the w x h source corner to the image and the destination to the target.
  const int srcW = std::min(w, src.width());
  const int srcH = std::min(h, src.height());
  const int x0 = std::max(0, -x), y0 = std::max(0, -y);
  const int x1 = std::min(srcW, target.width() - x), y1 = std::min(srcH, target.height() - y);
  const QRgb keyRgb = key & 0x00FFFFFFu;
  for (int sy = y0; sy < y1; ++sy) {
    const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
    auto* d = reinterpret_cast<QRgb*>(target.scanLine(sy + y));
    for (int sx = x0; sx < x1; ++sx) {
      const QRgb rgb = s[sx] & 0x00FFFFFFu;
      if (rgb != keyRgb) d[sx + x] = 0xFF000000u | rgb;  // opaque in all three formats
    }
  }
}

void DrawKeyedBitmap(QImage& target, int x, int y, int w, int h, int imageId, QRgb key) {
  DrawKeyedBitmap(target, x, y, w, h, LoadSkinImage(imageId), key);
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

void SkinControl::paintEvent(QPaintEvent*) { OnPaint(); }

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
QImage SkinControl::BackgroundUnderControl() const {
  const QImage& picture = LoadSkinImage(IMG_WINDOW_BACKGROUND);
  if (picture.isNull()) {
    QImage clear(size(), QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    return clear;
  }
  const QPoint at = parentWidget() ? mapTo(window(), QPoint(0, 0)) : QPoint(0, 0);
  // Any part beyond the picture stays transparent.
  QImage piece(size(), QImage::Format_ARGB32_Premultiplied);
  piece.fill(Qt::transparent);
  const QRect from = QRect(at, size()).intersected(picture.rect());
  for (int y = from.top(); y <= from.bottom(); ++y) {
    const auto* s = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    auto* d = reinterpret_cast<QRgb*>(piece.scanLine(y - at.y()));
    for (int x = from.left(); x <= from.right(); ++x) d[x - at.x()] = 0xFF000000u | s[x];
  }
  return piece;
}

void SkinControl::PaintWithBackgroundCopy() {
  if (m_firstPaint == 1) {
    m_firstPaint = 0;
    m_dcBackground = BackgroundUnderControl();
    m_dcCompose = QImage(m_dcBackground.size(), QImage::Format_ARGB32_Premultiplied);
  }
  // Both surfaces keep the size of the first paint for the control's life.
  std::memcpy(m_dcCompose.bits(), m_dcBackground.constBits(),
              static_cast<size_t>(m_dcBackground.sizeInBytes()));
  DrawLayers(m_dcCompose);
  QPainter p(this);
  p.drawImage(0, 0, m_dcCompose);
}

void SkinControl::PaintOverScreen() {
  QImage compose(size(), QImage::Format_ARGB32_Premultiplied);
  compose.fill(Qt::transparent);
  DrawLayers(compose);
  QPainter p(this);
  p.drawImage(0, 0, compose);
}
