#include "controls/skin_control.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <cstring>

#include "controls/mouse_delivery.h"
#include "controls/mouse_keys.h"
#include "controls/skin_draw.h"
#include "controls/skin_images.h"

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

void SkinControl::NotifyMainWindow(uint32_t message, LPARAM_T lParam) {
  emit Notified(message, static_cast<WPARAM_T>(m_id), lParam);
}

void ReportTo(SkinControl& control, MessageHandler& handler) {
  QObject::connect(
      &control, &SkinControl::Notified, &control,
      [&handler](uint32_t message, WPARAM_T wParam, LPARAM_T lParam) {
        handler.HandleMessage(message, wParam, lParam);
      },
      Qt::DirectConnection);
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
  if (event->button() == Qt::LeftButton)
    OnLButtonDown(KeyStateOf(event), event->position().toPoint());
}

void SkinControl::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (ForwardOutside(event)) return;
  if (event->button() == Qt::LeftButton)
    OnLButtonUp(KeyStateOf(event), event->position().toPoint());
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

// ---------------------------------------------------------------------------
// Paint schemes
// ---------------------------------------------------------------------------
int SkinControl::ArtScale() const { return SkinScaleFor(devicePixelRatioF()); }

QImage SkinControl::BackgroundUnderControl(int scale) const {
  QImage piece = MakeSkinSurface(size(), scale);
  piece.fill(Qt::transparent);  // any part beyond the picture stays transparent
  const QImage& picture = LoadSkinImage(skin::kBackground, scale);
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
  if (m_firstPaint == 1 || SkinScaleOf(m_dcBackground) != scale) {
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
