#include "controls/ColorPicker.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstring>
#include <limits>

#include "controls/mouse_keys.h"
#include "controls/skin_images.h"
#include "lighting/color.h"
#include "resources/window_layout.h"

namespace wheel {
namespace {

constexpr double kDegreesPerRadian = 57.295780490442965;
constexpr double kRadiansPerDegree = 0.017453292222222222;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Marker ends leave the rings above y 12 or below y 272 (client pixels).
constexpr int kPinTopY = 12;
constexpr int kPinBottomY = 272;
constexpr int kHuePinX = 200;  // the pins' outer x, which their slopes are taken to
constexpr int kSatPinX = 163;

int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

// The point at distance rho from the centre in the direction of slope k, on
// the right half (left = false) or the left half (left = true). The y sign
// follows the half: on the right a positive slope points up, on the left down.
QPoint EndForSlope(double k, float rho, bool left, const Geometry& g) {
  const float rho2 = rho * rho;                // single precision
  double x = std::sqrt(rho2 / (k * k + 1.0));  // 0 for an infinite slope
  const double yy = rho2 - x * x;
  double y = std::sqrt(yy > 0.0 ? yy : 0.0);
  if (left) {
    x = -x;
    if (k > 0) y = -y;
  } else {
    if (!(k > 0)) y = -y;
  }
  return QPoint(g.centerX + Trunc(x), g.centerY - Trunc(y));
}

// A mouse direction's slope; the column dx = 0 gets an infinite one, pointing
// up for a point above the centre and down otherwise, on the given half.
double SlopeOf(int dx, int dy, bool left) {
  if (dx != 0) return static_cast<double>(dy) / static_cast<double>(dx);
  const bool up = dy > 0;
  // Right half: up is +infinity. Left half (dx < 0 nearby): up is -infinity.
  return (up != left) ? kInfinity : -kInfinity;
}

// Degrees to radians rounded to single precision, then its tangent.
double TanOfDegrees(float degrees) {
  const float radians = static_cast<float>(static_cast<double>(degrees) * kRadiansPerDegree);
  return std::tan(static_cast<double>(radians));
}

WheelMarker MarkerForSlope(double k, bool left, const Geometry& g, double* pinnedSlope) {
  const float inner = left ? g.satInner : g.hueInner;
  const float outer = left ? g.satOuter : g.hueOuter;
  const QPoint in = EndForSlope(k, inner, left, g);
  const QPoint out = EndForSlope(k, outer, left, g);
  const int pinX = left ? kSatPinX : kHuePinX;
  if (out.y() < kPinTopY) {
    if (pinnedSlope) *pinnedSlope = (g.centerY - kPinTopY) / (pinX - g.centerX);  // int division
    return left ? kSatMarkerTop : kHueMarkerTop;
  }
  if (out.y() > kPinBottomY) {
    if (pinnedSlope) *pinnedSlope = (g.centerY - kPinBottomY) / (pinX - g.centerX);
    return left ? kSatMarkerBottom : kHueMarkerBottom;
  }
  return WheelMarker{in.x(), in.y(), out.x(), out.y()};
}

}  // namespace

WheelMarker HueMarkerForSlope(double k, const Geometry& g, double* pinnedSlope) {
  return MarkerForSlope(k, false, g, pinnedSlope);
}

WheelMarker SatMarkerForSlope(double k, const Geometry& g, double* pinnedSlope) {
  return MarkerForSlope(k, true, g, pinnedSlope);
}

HuePick PickHueAt(int dx, int dy, const Geometry& g) {
  double k = SlopeOf(dx, dy, false);
  HuePick pick;
  pick.marker = HueMarkerForSlope(k, g, &k);
  const double a = std::atan(k) * kDegreesPerRadian;
  // Two formulas meet on the horizontal with a step: 175.04 on it, 187.07 just above.
  float hue = static_cast<float>(a > 0 ? (a + 85.0) * 2.188 : (a + 80.0) * 2.188);
  if (hue > 360.0f) {
    hue = 360.0f;
  } else if (hue < 1.0f) {
    hue = 0.0f;
  }
  pick.hue = hue;
  return pick;
}

SatPick PickSaturationAt(int dx, int dy, const Geometry& g) {
  double k = SlopeOf(dx, dy, true);
  SatPick pick;
  pick.marker = SatMarkerForSlope(k, g, &k);
  const double a = std::atan(k) * kDegreesPerRadian;
  int v = static_cast<int>(std::trunc(a > 0 ? (a + 85.0) * 0.60606 : (a + 82.0) * 0.60606));
  if (v > 100) v = 100;
  // The pins keep v >= 0: an unpinned direction has a > -83.6, so a + 82 > -1.65 and v >= 0.
  pick.saturation = static_cast<float>(100 - v);
  return pick;
}

WheelMarker HueMarkerForHue(float hue, const Geometry& g) {
  const float theta = hue / 2.188f - 83.0f;
  return HueMarkerForSlope(TanOfDegrees(theta), g);
}

WheelMarker SatMarkerForSaturation(float saturation, const Geometry& g) {
  const float steps = static_cast<float>(static_cast<double>(saturation) / 0.60606);
  const float phi = 83.0f - steps;
  return SatMarkerForSlope(TanOfDegrees(phi), g);
}

std::vector<QPoint> KeyPickPoints(bool saturationHalf) {
  constexpr double kRadius = 115.0;  // the rings' middle: radii 100..130
  constexpr int kMaxElevation = 84;  // degrees; the pins take over from about 78
  constexpr int kStep = 2;
  std::vector<QPoint> points;
  for (int e = -kMaxElevation; e <= kMaxElevation; e += kStep) {
    const double radians = e * kRadiansPerDegree;
    const int dx = static_cast<int>(std::lround(kRadius * std::cos(radians)));
    const int dy = static_cast<int>(std::lround(kRadius * std::sin(radians)));
    points.emplace_back(saturationHalf ? -dx : dx, dy);
  }
  return points;
}

}  // namespace wheel

// ---------------------------------------------------------------------------

ColorPicker::ColorPicker(QWidget* parent) : SkinControl(parent) { setFocusPolicy(Qt::TabFocus); }

bool ColorPicker::Create(const QRect& rect, QWidget* parent, int id) {
  m_id = id;
  SetColor(255.0f, 0.0f, 0.0f);
  return SkinControl::Create(rect, parent, id);
}

wheel::Geometry ColorPicker::Geo() const {
  return wheel::Geometry{m_centerX, m_centerY, m_hueInner, m_hueOuter, m_satInner, m_satOuter};
}

void ColorPicker::SetColor(float r, float g, float b) {
  RgbToHsv(r, g, b, m_hue, m_saturation, m_value);
  m_hueMarker = wheel::HueMarkerForHue(m_hue, Geo());
  m_satMarker = wheel::SatMarkerForSaturation(m_saturation, Geo());
}

void ColorPicker::SetExactColor(int r, int g, int b) {
  const Hsv hsv = HsvForExactRgb(Rgb{r, g, b});
  m_hue = hsv.hue;
  m_saturation = hsv.saturation;
  m_value = hsv.value;
  m_hueMarker = wheel::HueMarkerForHue(m_hue, Geo());
  m_satMarker = wheel::SatMarkerForSaturation(m_saturation, Geo());
}

LPARAM_T ColorPicker::PackedColor() const {
  const Rgb c = HsvToRgbTruncated(m_hue, m_saturation, m_value);
  // COLORREF layout: red in the lowest byte, then green, then blue, top byte 0.
  return static_cast<LPARAM_T>((c.r & 0xFF) | ((c.g & 0xFF) << 8) | ((c.b & 0xFF) << 16));
}

void ColorPicker::PickHue(int dx, int dy) {
  const wheel::HuePick pick = wheel::PickHueAt(dx, dy, Geo());
  m_hueMarker = pick.marker;
  m_hue = pick.hue;
  Refresh();
  NotifyMainWindow(MSG_COLOR_PICKED, PackedColor());
}

void ColorPicker::PickSaturation(int dx, int dy) {
  const wheel::SatPick pick = wheel::PickSaturationAt(dx, dy, Geo());
  m_satMarker = pick.marker;
  m_saturation = pick.saturation;
  Refresh();
  NotifyMainWindow(MSG_COLOR_PICKED, PackedColor());
}

namespace {
// The point to pick at for one step: the first of `points` (ordered so that
// `valueAt` grows along them) whose value lies beyond `current` in the step's
// direction, else the last one that way.
template <class ValueAt>
QPoint NextKeyPoint(const std::vector<QPoint>& points, float current, bool up, ValueAt valueAt) {
  if (up) {
    for (const QPoint& p : points)
      if (valueAt(p) > current) return p;
    return points.back();
  }
  for (auto it = points.rbegin(); it != points.rend(); ++it)
    if (valueAt(*it) < current) return *it;
  return points.front();
}
}  // namespace

void ColorPicker::StepHue(bool up) {
  const wheel::Geometry g = Geo();
  const QPoint p = NextKeyPoint(wheel::KeyPickPoints(false), m_hue, up, [&](const QPoint& q) {
    return wheel::PickHueAt(q.x(), q.y(), g).hue;
  });
  PickHue(p.x(), p.y());
}

void ColorPicker::StepSaturation(bool up) {
  const wheel::Geometry g = Geo();
  const QPoint p = NextKeyPoint(wheel::KeyPickPoints(true), m_saturation, up, [&](const QPoint& q) {
    return wheel::PickSaturationAt(q.x(), q.y(), g).saturation;
  });
  PickSaturation(p.x(), p.y());
}

bool ColorPicker::OnKeyDown(int key, Qt::KeyboardModifiers, bool) {
  switch (key) {
    case Qt::Key_Right:
      StepHue(true);
      return true;
    case Qt::Key_Left:
      StepHue(false);
      return true;
    case Qt::Key_Up:
      StepSaturation(true);
      return true;
    case Qt::Key_Down:
      StepSaturation(false);
      return true;
    default:
      return false;
  }
}

QPainterPath ColorPicker::FocusMarkPath() const {
  // Radius 135 around the pick centre: outside the rings (which reach 130
  // around centres one and two pixels off it) and inside the wheel's height.
  QPainterPath path;
  path.addEllipse(QPointF(m_centerX + 0.5, m_centerY + 0.5), 135.0, 135.0);
  return path;
}

void ColorPicker::OnLButtonDown(uint32_t, QPoint point) {
  SetCapture();  // at every press, whether or not it hits a half ring
  const int dx = point.x() - m_centerX;
  const int dy = m_centerY - point.y();
  const int r = static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
  // The saturation radii decide the hit on both halves (r 100..131).
  if (m_satInner < static_cast<float>(r) && static_cast<float>(r) < m_satOuter) {
    if (dx > 0) {
      PickHue(dx, dy);
      m_hueDragging = 1;
    } else {
      PickSaturation(dx, dy);
      m_satDragging = 1;
    }
  }
}

void ColorPicker::OnMouseMove(uint32_t keyState, QPoint point) {
  if (!IsExactlyLeftButton(keyState)) return;  // Shift, Ctrl or another button: nothing
  const int dx = point.x() - m_centerX;
  const int dy = m_centerY - point.y();
  // The bound x = 180 is fixed: a drag pauses while the pointer is on the other side.
  constexpr int kDragBoundX = 180;
  if (m_hueDragging == 1 && point.x() > kDragBoundX) {
    PickHue(dx, dy);
  } else if (m_satDragging == 1 && point.x() < kDragBoundX) {
    PickSaturation(dx, dy);
  }
}

void ColorPicker::OnLButtonUp(uint32_t, QPoint) {
  ReleaseCapture();
  m_hueDragging = 0;
  m_satDragging = 0;
}

void ColorPicker::OnPaint() { PaintWithBackgroundCopy(); }

void ColorPicker::DrawHueRing(StrokePainter& painter) const {
  for (int i = 0; i < m_segments; ++i) {
    float h = static_cast<float>(i * 2.181818);  // product in double, kept as float
    h = h - std::trunc(h / 360.0f) * 360.0f;
    const float s = h / 60.0f;
    const int n = static_cast<int>(s);
    const float f = s - static_cast<float>(n);
    float p, q;
    if (n % 2 == 0) {
      p = 255.0f;
      q = f * 255.0f;
    } else {
      p = (1.0f - f) * 255.0f;
      q = 255.0f;
    }
    uint32_t color;
    if (n <= 1) {
      color = ColorFromFloatChannels(p, q, 0.0f);
    } else if (n <= 3) {
      color = ColorFromFloatChannels(0.0f, p, q);
    } else {
      color = ColorFromFloatChannels(q, 0.0f, p);
    }
    // Clockwise angles 81, 80, ..., 0, 359, ..., 277: red just right of the bottom.
    const int start = ((81 - i) % 360 + 360) % 360;
    painter.DrawArc(color, static_cast<float>(m_ringWidth), m_hueArcX, m_hueArcY, m_arcWidth,
                    m_arcHeight, static_cast<float>(start), 2.0f);
  }
}

void ColorPicker::DrawSatRing(StrokePainter& painter) const {
  float c[3];
  HsvToRgb(m_hue, 100.0f, 100.0f, c[0], c[1], c[2]);
  for (int i = 0; i < m_segments; ++i) {
    for (float& ch : c) {
      ch = static_cast<float>(static_cast<double>(ch) + 1.545454);  // sum in double, kept as float
      if (ch > 255.0f) ch = 255.0f;
    }
    // From just left of the top (261) down to just left of the bottom (97), paler each step.
    painter.DrawArc(ColorFromFloatChannels(c[0], c[1], c[2]), static_cast<float>(m_ringWidth),
                    m_satArcX, m_satArcY, m_arcWidth, m_arcHeight, static_cast<float>(261 - i),
                    2.0f);
  }
}

void ColorPicker::DrawLayers(QImage& compose) {
  constexpr uint32_t kBlack = 0xFF000000;  // marker lines, opaque black
  constexpr float kMarkerWidth = 3.0f;
  if (m_useRingCache) {
    // The hue ring and the markers never overlap the saturation ring (the
    // hue marker stays at x >= 195, the saturation ring at x <= 166), so
    // composing the rings first gives the same pixels as the layer order
    // background, hue ring, hue marker, saturation ring.
    if (m_hueRingLayer.isNull() || m_hueRingLayer.size() != compose.size()) {
      // First paint, or the surfaces were built again at another scale.
      m_hueRingLayer = compose.copy();  // the background copy
      m_hueRingLayer.setDevicePixelRatio(compose.devicePixelRatio());
      m_ringsLayerValid = false;
      StrokePainter painter(m_hueRingLayer);
      DrawHueRing(painter);
    }
    if (!m_ringsLayerValid || m_cachedHue != m_hue) {
      m_ringsLayer = m_hueRingLayer.copy();
      StrokePainter painter(m_ringsLayer);
      DrawSatRing(painter);
      m_cachedHue = m_hue;
      m_ringsLayerValid = true;
    }
    std::memcpy(compose.bits(), m_ringsLayer.constBits(),
                static_cast<size_t>(compose.sizeInBytes()));
    StrokePainter painter(compose);
    painter.DrawLine(kBlack, kMarkerWidth, m_hueMarker[0], m_hueMarker[1], m_hueMarker[2],
                     m_hueMarker[3]);
    painter.DrawLine(kBlack, kMarkerWidth, m_satMarker[2], m_satMarker[3], m_satMarker[0],
                     m_satMarker[1]);
  } else {
    StrokePainter painter(compose);
    DrawHueRing(painter);
    painter.DrawLine(kBlack, kMarkerWidth, m_hueMarker[0], m_hueMarker[1], m_hueMarker[2],
                     m_hueMarker[3]);
    DrawSatRing(painter);
    painter.DrawLine(kBlack, kMarkerWidth, m_satMarker[2], m_satMarker[3], m_satMarker[0],
                     m_satMarker[1]);
  }
  // The patches over the gaps above and below the centre, opaque, drawn last
  // so that they cover a pinned marker.
  // Each from its top-left 43 x 36 / 43 x 33 window pixels, at the
  // surface's scale.
  const int scale = SkinScaleFor(compose.devicePixelRatio());
  QPainter p(&compose);
  const auto drawPatch = [&](int id, const layout::Box& at) {
    const QImage& patch = LoadSkinImage(id, scale);
    if (!patch.isNull())
      p.drawImage(QPoint(at.left, at.top), patch,
                  QRect(0, 0, at.Width() * scale, at.Height() * scale));
  };
  drawPatch(skin::kWheelPatchAbove, layout::kWheelPatchAbove);
  drawPatch(skin::kWheelPatchBelow, layout::kWheelPatchBelow);
}

std::vector<int> ColorPicker::Look() const {
  // The markers, and the hue, which colours the saturation ring (bit for bit:
  // the ring's channels come from it in floating point). The value is not shown.
  int hueBits = 0;
  static_assert(sizeof hueBits == sizeof m_hue);
  std::memcpy(&hueBits, &m_hue, sizeof hueBits);
  std::vector<int> look(m_hueMarker.begin(), m_hueMarker.end());
  look.insert(look.end(), m_satMarker.begin(), m_satMarker.end());
  look.push_back(hueBits);
  return look;
}
