#include "controls/MySlider3.h"

#include <QFontMetrics>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "controls/mouse_keys.h"
#include "controls/skin_draw.h"
#include "controls/skin_images.h"
#include "controls/skin_text.h"
#include "controls/stroke_painter.h"

namespace {

// Track geometry, client pixels.
constexpr int kKnobY = 25;            // the track's line
constexpr int kPlaceLeft = 66;        // PlaceKnob: value 0
constexpr float kPlaceSpan = 230.0f;  // PlaceKnob: value m_max at 66 + 230 = 296
constexpr int kDragLeft = 65;         // drag: x 65..295 maps onto 0..m_max
constexpr int kDragRight = 295;
constexpr int kKnobHalf = 16;    // knob image 32 x 32, grab square +-16 (exclusive)
constexpr int kArrowLeft = 310;  // arrows: 310 < x < 330
constexpr int kArrowRight = 330;
constexpr int kUpTop = 0;  // up arrow: 0 < y <= 16
constexpr int kUpBottom = 16;
constexpr int kDownTop = 34;  // down arrow: 34 <= y < 50
constexpr int kDownBottom = 50;

constexpr uint32_t kFillColor = 0xFFFF0000;  // the fill line, opaque red
constexpr float kFillWidth = 4.0f;
constexpr uint32_t kRingColor = 0xFF969696;  // grey ring while dragging, RGB(150, 150, 150)
constexpr float kRingWidth = 2.0f;
constexpr QRgb kValueColor = 0xFFFF0000;       // the value text, red
constexpr QRgb kArrowFrameColor = 0xFF363636;  // RGB(54, 54, 54): darkens the held arrow
constexpr int kArrowFrameWidth = 5;

}  // namespace

QFont SliderValueFont() {
  static const QFont font = [] {
    QFont f;
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
    f.setStyleHint(QFont::SansSerif);
    f.setWeight(QFont::Bold);  // 700
    // A font height of 16 means the whole cell (ascent + descent), not the em.
    // Arial's cell is 1.149 em, so the em is 14 pixels; the stand-in faces'
    // own cell metrics differ too much to be measured instead.
    f.setPixelSize(14);
    // A font width of 6 asks for an average character width of 6 pixels:
    // narrow the face to it (stretch in percent).
    const int average = QFontMetrics(f).averageCharWidth();
    if (average > 0) f.setStretch(std::clamp(600 / average, 50, 200));
    return f;
  }();
  return font;
}

MySlider3::MySlider3(QWidget* parent) : SkinControl(parent) { setFocusPolicy(Qt::TabFocus); }

bool MySlider3::Create(const QRect& rect, QWidget* parent, int id) {
  m_id = id;
  PlaceKnob();
  return SkinControl::Create(rect, parent, id);
}

void MySlider3::PlaceKnob() {
  m_knobY = kKnobY;
  if (m_max <= 0) {  // never set so by the main window; avoids a division by zero
    m_knobX = kPlaceLeft;
    return;
  }
  // Single precision: division, multiplication, addition, then truncation.
  const float x = kPlaceSpan / static_cast<float>(m_max) * static_cast<float>(m_value) +
                  static_cast<float>(kPlaceLeft);
  m_knobX = static_cast<int>(x);
}

void MySlider3::OnLButtonDown(uint32_t, QPoint point) {
  SetCapture();  // at every press, whether or not it hits anything
  const int x = point.x(), y = point.y();
  // The knob's square comes first: at the right end it overlaps the arrows' column.
  if (m_knobX - kKnobHalf < x && x < m_knobX + kKnobHalf && m_knobY - kKnobHalf < y &&
      y < m_knobY + kKnobHalf && m_enabled == 1) {
    m_dragging = 1;
    Refresh();
    return;
  }
  if (kArrowLeft < x && x < kArrowRight) {
    if (kUpTop < y && y <= kUpBottom && m_enabled == 1) {
      m_plusPressed = 1;
      if (m_value < m_max) ++m_value;
    } else if (kDownTop <= y && y < kDownBottom && m_enabled == 1) {
      m_minusPressed = 1;
      if (m_value > 0) --m_value;
    } else {
      return;
    }
    PlaceKnob();
    Refresh();
    // Sent also when the value is already at its end and did not change.
    NotifyMainWindow(MSG_SLIDER_MOVED, m_value);
  }
}

void MySlider3::ShowValue(int value) {
  m_value = value;
  PlaceKnob();
  Refresh();
}

void MySlider3::MoveToByKeyboard(int value) {
  if (m_enabled != 1) return;  // as the knob and the arrows: no response
  m_value = std::clamp(value, 0, std::max(m_max, 0));
  PlaceKnob();
  NotifyMainWindow(MSG_SLIDER_MOVED, m_value);
  Refresh();
}

bool MySlider3::OnKeyDown(int key, Qt::KeyboardModifiers, bool) {
  constexpr int kPageStep = 10;
  switch (key) {
    case Qt::Key_Right:
    case Qt::Key_Up:
      MoveToByKeyboard(m_value + 1);
      return true;
    case Qt::Key_Left:
    case Qt::Key_Down:
      MoveToByKeyboard(m_value - 1);
      return true;
    case Qt::Key_PageUp:
      MoveToByKeyboard(m_value + kPageStep);
      return true;
    case Qt::Key_PageDown:
      MoveToByKeyboard(m_value - kPageStep);
      return true;
    case Qt::Key_Home:
      MoveToByKeyboard(0);
      return true;
    case Qt::Key_End:
      MoveToByKeyboard(m_max);
      return true;
    default:
      return false;
  }
}

QPainterPath MySlider3::FocusMarkPath() const {
  // Radius 19 around the knob's centre: outside the knob's 16-pixel glow and
  // the drag ring, inside the slider's 49-pixel height (y 6..44).
  constexpr qreal kRadius = 19.0;
  QPainterPath path;
  path.addEllipse(QPointF(m_knobX + 0.5, m_knobY + 0.5), kRadius, kRadius);
  return path;
}

void MySlider3::OnMouseMove(uint32_t keyState, QPoint point) {
  // Not tested against m_enabled: only a knob grab (which is) starts a drag.
  if (!IsExactlyLeftButton(keyState) || m_dragging != 1) return;
  m_knobY = kKnobY;
  int x = point.x();
  if (x < kDragLeft) x = kDragLeft;
  if (x > kDragRight) x = kDragRight;
  m_knobX = x;
  // Single precision, multiplication first: the knob stays under the pointer.
  m_value = static_cast<int>(static_cast<float>(x - kDragLeft) * static_cast<float>(m_max) /
                             static_cast<float>(kDragRight - kDragLeft));
  NotifyMainWindow(MSG_SLIDER_MOVED, m_value);
  Refresh();
}

void MySlider3::OnLButtonUp(uint32_t, QPoint) {
  ReleaseCapture();
  m_dragging = 0;
  m_plusPressed = 0;
  m_minusPressed = 0;
  Refresh();
}

void MySlider3::OnPaint() { PaintWithBackgroundCopy(); }

void MySlider3::DrawLayers(QImage& compose) {
  DrawKeyedBitmap(compose, 0, 0, 360, 49, skin::kSliderTrack, skin::kKeyGrey);
  {
    StrokePainter painter(compose);
    painter.DrawLine(kFillColor, kFillWidth, kPlaceLeft, kKnobY, m_knobX, kKnobY);
  }
  DrawKeyedBitmap(compose, m_knobX - kKnobHalf, m_knobY - kKnobHalf, 32, 32,
                  m_enabled == 1 ? skin::kSliderKnobEnabled : skin::kSliderKnobDisabled,
                  skin::kKeyGrey);
  if (m_dragging == 1) {
    StrokePainter painter(compose);
    painter.DrawArc(kRingColor, kRingWidth, m_knobX - 17, m_knobY - 17, 32, 32, 0.0f, 360.0f);
  }
  DrawSkinText(compose, RectLTRB(298, 16, 341, 31), QString::number(m_value), kValueColor,
               SliderValueFont(), Qt::AlignCenter | Qt::TextSingleLine);
  if (m_plusPressed == 1 || m_minusPressed == 1) {
    // A plain (not anti-aliased) outline of the arrow's box, the pen centred
    // on it; right and bottom of the box are exclusive.
    QPainter p(&compose);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor::fromRgb(kArrowFrameColor), kArrowFrameWidth, Qt::SolidLine, Qt::SquareCap,
                  Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    if (m_plusPressed == 1) p.drawRect(RectLTRB(313, 0, 328, 15).adjusted(0, 0, -1, -1));
    if (m_minusPressed == 1) p.drawRect(RectLTRB(313, 33, 328, 48).adjusted(0, 0, -1, -1));
  }
}

std::vector<int> MySlider3::Look() const {
  return {m_knobX, m_knobY, m_value, m_dragging, m_plusPressed, m_minusPressed, m_enabled};
}
