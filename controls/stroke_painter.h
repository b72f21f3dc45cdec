// Anti-aliased strokes (lines and arcs) on an image, as the skin draws its
// colour wheel and the preview's ring, and the packed colours they take.
#pragma once

#include <QImage>
#include <QPainter>
#include <cstdint>

// A colour from channels computed in floating point: each channel truncated
// toward zero to an integer and cut to its low 8 bits, alpha 255, packed as
// 0xAARRGGBB. Channels are expected in -2^31..2^31 (colour maths gives 0..255).
uint32_t ColorFromFloatChannels(float r, float g, float b);

// Anti-aliased strokes on an image, as the skin draws its lines and arcs:
// high-quality smoothing, flat line caps, pen width in pixels, colours as
// 0xAARRGGBB. Coordinates put pixel centres on whole numbers (a one-pixel
// line from (0, 3) to (20, 3) fills row 3 exactly), so the painter is shifted
// by half a pixel against Qt's own convention; Painter() keeps that shift.
// One object per drawing step; it ends painting when destroyed.
class StrokePainter {
 public:
  explicit StrokePainter(QImage& target);
  ~StrokePainter();
  StrokePainter(const StrokePainter&) = delete;
  StrokePainter& operator=(const StrokePainter&) = delete;

  // Straight line between two integer points.
  void DrawLine(uint32_t argb, float width, int x1, int y1, int x2, int y2);
  // Arc of the ellipse inscribed in the box (left, top, boxWidth, boxHeight),
  // from `startDegrees` over `sweepDegrees`, both measured clockwise from the
  // positive x axis (screen y grows downwards).
  void DrawArc(uint32_t argb, float width, int left, int top, int boxWidth, int boxHeight,
               float startDegrees, float sweepDegrees);

  QPainter& Painter() { return m_painter; }

 private:
  QPainter m_painter;
};
