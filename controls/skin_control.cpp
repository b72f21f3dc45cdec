#include "controls/skin_control.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <cstring>

#include "controls/mouse_delivery.h"
#include "controls/mouse_keys.h"
#include "controls/skin_accessible.h"
#include "controls/skin_draw.h"
#include "controls/skin_images.h"

SkinControl::SkinControl(QWidget* parent) : QWidget(parent) {
  // Every move reaches the control, with or without a button held.
  setMouseTracking(true);
  // The control paints every pixel itself; Qt never fills its background.
  setAutoFillBackground(false);
  InstallSkinAccessibility();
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

std::vector<int> SkinControl::PaintedState() const {
  std::vector<int> look = Look();
  if (!look.empty()) look.push_back(FocusMarkShown() ? 1 : 0);
  return look;
}

void SkinControl::AnnounceIfChanged() {
  std::vector<int> look = Look();
  if (look == m_announcedLook) return;
  m_announcedLook = std::move(look);
  AnnounceSkinControlChange(this);
}

void SkinControl::Refresh() {
  AnnounceIfChanged();
  const std::vector<int> look = PaintedState();
  // Scale changes need no check here: Qt repaints the whole window then.
  if (!m_painted || look.empty() || look != m_paintedLook) update();
}

void SkinControl::RefreshNow() {
  AnnounceIfChanged();
  const std::vector<int> look = PaintedState();
  if (!m_painted || look.empty() || look != m_paintedLook) repaint();
}

void SkinControl::paintEvent(QPaintEvent*) {
  OnPaint();
  if (FocusMarkShown()) {
    QPainter painter(this);
    DrawFocusMark(painter);
  }
  m_paintedLook = PaintedState();
  m_painted = true;
  ++m_paintCount;
}

// ---------------------------------------------------------------------------
// Keyboard and the focus mark
// ---------------------------------------------------------------------------
namespace {
// A dynamic property of the top-level window: the keyboard is in use there.
constexpr char kKeyboardInUse[] = "lumoraKeyboardInUse";
// The mark: the skin's highlight yellow (the menu's highlighted row),
// RGB(255, 255, 0); against the skin's dark panels (about RGB(30, 30, 30))
// its contrast is above 12:1, against the grey mode pills (81, 81, 81) 7:1.
constexpr QRgb kFocusMarkColor = 0xFFFFFF00;
constexpr qreal kFocusMarkWidth = 2.0;  // window pixels
}  // namespace

bool SkinControl::KeyboardInUse(const QWidget* widget) {
  return widget && widget->window()->property(kKeyboardInUse).toBool();
}

void SkinControl::SetKeyboardInUse(QWidget* widget, bool inUse) {
  if (!widget || KeyboardInUse(widget) == inUse) return;
  QWidget* top = widget->window();
  top->setProperty(kKeyboardInUse, inUse);
  if (auto* focused = qobject_cast<SkinControl*>(top->focusWidget())) focused->Refresh();
}

bool SkinControl::FocusMarkShown() const { return hasFocus() && KeyboardInUse(this); }

void SkinControl::ClickByKeyboard() {
  const QPoint centre = rect().center();
  OnLButtonDown(MK_LBUTTON, centre);
  OnLButtonUp(0, centre);
}

bool SkinControl::OnKeyDown(int, Qt::KeyboardModifiers, bool) { return false; }

bool IsActivationKey(int key) {
  return key == Qt::Key_Space || key == Qt::Key_Enter || key == Qt::Key_Return;
}

QPainterPath SkinControl::FocusMarkPath() const {
  QPainterPath path;
  // The stroke's centre line two pixels in: it covers the second and third
  // pixel rows from the edge, leaving the images' outermost rim (the mode
  // pills' light top edge, against which no colour stands out as well as
  // against the dark skin) to frame it.
  path.addRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 4, 4);
  return path;
}

void SkinControl::DrawFocusMark(QPainter& painter) const {
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(QColor::fromRgb(kFocusMarkColor), kFocusMarkWidth));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(FocusMarkPath());
}

bool SkinControl::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    if (tab && !KeyboardInUse(this) && !(key->modifiers() & ~Qt::ShiftModifier)) {
      // The focus was given without the keyboard: show where it is first.
      SetKeyboardInUse(this, true);
      event->accept();
      return true;
    }
    if (tab) SetKeyboardInUse(this, true);
  }
  return QWidget::event(event);
}

void SkinControl::keyPressEvent(QKeyEvent* event) {
  // A key the control acts on puts the keyboard in use (before it acts: a
  // menu opened by Enter highlights its first row); any other key (Escape,
  // which the window ignores) changes nothing, the mark included.
  const bool wasInUse = KeyboardInUse(this);
  SetKeyboardInUse(this, true);
  if (OnKeyDown(event->key(), event->modifiers(), event->isAutoRepeat())) {
    event->accept();
  } else {
    SetKeyboardInUse(this, wasInUse);
    QWidget::keyPressEvent(event);  // ignored: on to the window
  }
}

void SkinControl::focusInEvent(QFocusEvent* event) {
  if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
    SetKeyboardInUse(this, true);
  // Not QWidget's handlers: they repaint at every focus change, and a focus
  // change with the mark hidden changes no pixel.
  Refresh();
}

void SkinControl::focusOutEvent(QFocusEvent*) { Refresh(); }

void SkinControl::mousePressEvent(QMouseEvent* event) {
  SetKeyboardInUse(this, false);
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
