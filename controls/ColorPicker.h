// The colour wheel: two half rings around a common centre. The right half
// ring picks the hue (0 at the bottom, 360 at the top), the left one the
// saturation (100 at the top, 0 at the bottom). The wheel also holds the
// colour's value (the brightness, 0..100), written by the main window from the
// brightness slider and not shown. 360 x 283 pixels, id 241.
#pragma once

#include <QPoint>
#include <array>
#include <vector>

#include "controls/skin_control.h"
#include "controls/stroke_painter.h"

// A marker line across a half ring: inner x, inner y, outer x, outer y, in the
// wheel's client coordinates.
using WheelMarker = std::array<int, 4>;

// The pick and marker maths, free of any window so it can be tested alone.
// Mouse points are given as dx = x - centre x, dy = centre y - y (dy grows
// upwards). Slopes are dy / dx.
namespace wheel {

struct Geometry {
  int centerX = 181;
  int centerY = 142;
  float hueInner = 100.0f;  // marker ends' distances from the centre, pixels
  float hueOuter = 133.0f;
  float satInner = 99.0f;
  float satOuter = 132.0f;
};

// Marker ends pinned under the two patches once the outer end would leave
// the rings (outer y < 12 or > 272).
constexpr WheelMarker kHueMarkerTop{195, 44, 200, 12};
constexpr WheelMarker kHueMarkerBottom{196, 240, 200, 272};
constexpr WheelMarker kSatMarkerTop{168, 44, 163, 12};
constexpr WheelMarker kSatMarkerBottom{168, 240, 163, 272};

// The hue marker for slope k on the right half (the pins applied). When the
// marker is pinned, *pinnedSlope (if given) receives the pin's slope
// (centreY - 12) / (200 - centreX) or (centreY - 272) / (200 - centreX) in
// integer division; otherwise it is left alone.
WheelMarker HueMarkerForSlope(double k, const Geometry& g, double* pinnedSlope = nullptr);
// The same on the left half, pins at x 163.
WheelMarker SatMarkerForSlope(double k, const Geometry& g, double* pinnedSlope = nullptr);

struct HuePick {
  WheelMarker marker;
  float hue;  // 0..360
};
struct SatPick {
  WheelMarker marker;
  float saturation;  // 0..100
};

// The pick for a mouse direction. dx = 0 (the column x = centre x) has no
// finite slope: a point above the centre pins to the top end and any other
// point (below it, or the centre itself) to the bottom end, on either half.
HuePick PickHueAt(int dx, int dy, const Geometry& g);
SatPick PickSaturationAt(int dx, int dy, const Geometry& g);

// Marker places for a colour set from outside (83-degree constants, which the
// picks do not use, so the markers sit a few pixels off the pick's place).
WheelMarker HueMarkerForHue(float hue, const Geometry& g);
WheelMarker SatMarkerForSaturation(float saturation, const Geometry& g);

// The keyboard's pick points: a fixed row of points on the middle of a half
// ring (radius 115), every 2 degrees of elevation from 84 below to 84 above
// the horizontal through the centre, bottom first; on the left half for the
// saturation (dx < 0), on the right half for the hue (dx > 0). Each lies on
// the ring, so a click there picks exactly what the key does. Given as
// (dx, dy) from the centre, dy growing upwards.
std::vector<QPoint> KeyPickPoints(bool saturationHalf);

}  // namespace wheel

class ColorPicker : public SkinControl {
 public:
  explicit ColorPicker(QWidget* parent = nullptr);

  // Stores the id, sets the colour to red (255, 0, 0), creates the window.
  bool Create(const QRect& rect, QWidget* parent, int id) override;

  // red, green, blue 0..255: sets hue, saturation and value and places both
  // markers. Neither redraws nor reports.
  void SetColor(float r, float g, float b);
  // The same for a colour that must come back unchanged from the wheel's
  // HsvToRgbTruncated (a colour given from outside, e.g. by a script):
  // HsvForExactRgb instead of plain RgbToHsv.
  void SetExactColor(int r, int g, int b);

  // Picks from a mouse direction (dx, dy as above), redraws and sends
  // MSG_COLOR_PICKED.
  void PickHue(int dx, int dy);
  void PickSaturation(int dx, int dy);

  // One keyboard step: picks at the next of the keyboard's pick points (see
  // wheel::KeyPickPoints) whose hue (or saturation) lies above (`up`) or below
  // the current one, or at the last point that way when there is none; the
  // same PickHue / PickSaturation, message included, as a click there.
  void StepHue(bool up);
  void StepSaturation(bool up);

  // The colour the wheel reports: HsvToRgb of hue, saturation and value, each
  // channel truncated, packed red | green << 8 | blue << 16.
  LPARAM_T PackedColor() const;

  int m_centerX = 181;  // centre of all pick and marker geometry
  int m_centerY = 142;
  int m_segments = 165;  // arc segments per half ring
  int m_satArcX = 65;    // bounding box of the saturation ring's circle: left, top
  int m_satArcY = 28;
  int m_arcWidth = 230;  // both rings' bounding boxes
  int m_arcHeight = 230;
  int m_ringWidth = 30;  // pen width of both rings, pixels
  int m_hueArcX = 68;    // bounding box of the hue ring's circle: left, top
  int m_hueArcY = 28;
  float m_hueInner = 100.0f;  // hue marker ends' distances from the centre
  float m_hueOuter = 133.0f;
  float m_satInner = 99.0f;  // saturation marker ends; also the ring a press must hit
  float m_satOuter = 132.0f;
  int m_satDragging = 0;
  int m_hueDragging = 0;
  WheelMarker m_satMarker{0, 0, 0, 0};
  WheelMarker m_hueMarker{0, 0, 0, 0};
  float m_hue = 360.0f;         // degrees, 0..360
  float m_saturation = 100.0f;  // 0..100
  float m_value = 100.0f;       // brightness, 0..100

  // Paint cost: the rings are drawn from cached layers (background + hue
  // ring, then + saturation ring for one hue) that give the same pixels as
  // drawing every arc; false draws every arc at every paint (benchmarks and
  // the test that compares the two).
  bool m_useRingCache = true;

 protected:
  std::vector<int> Look() const override;
  void OnLButtonDown(uint32_t keyState, QPoint point) override;
  void OnLButtonUp(uint32_t keyState, QPoint point) override;
  void OnMouseMove(uint32_t keyState, QPoint point) override;
  // Right / Left: hue up / down; Up / Down: saturation up / down.
  bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat) override;
  // A circle around both rings, over the dark ground between them and the
  // wheel's tick marks.
  QPainterPath FocusMarkPath() const override;
  void OnPaint() override;
  void DrawLayers(QImage& compose) override;

 private:
  wheel::Geometry Geo() const;
  void DrawHueRing(StrokePainter& painter) const;
  void DrawSatRing(StrokePainter& painter) const;

  // Ring caches: the background copy with the hue ring (built at the first
  // paint, never changes), and that with the saturation ring of m_cachedHue.
  QImage m_hueRingLayer;
  QImage m_ringsLayer;
  float m_cachedHue = 0.0f;
  bool m_ringsLayerValid = false;
};
