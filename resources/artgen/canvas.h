// The generator's canvas: images at the scale being drawn, the window's
// rectangles as Qt rectangles, the key colours and how a drawing becomes a
// keyed skin image, and writing the PNG files.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRgb>
#include <QString>

#include "resources/skin_ids.h"
#include "resources/window_layout.h"

namespace artgen {

// Key colours of the skin: kKeyGrey for the images of sliders, buttons and
// switches, kKeyBlack for the LED preview frame.
using skin::kKeyBlack;
using skin::kKeyGrey;

// Pixels per window pixel of the images being drawn: 1 for the images of
// ordinary screens, 2 for the "@2x" set that high-density screens use. All
// geometry is in window pixels; QPainter scales it through the images' device
// pixel ratio, and the few per-pixel steps convert explicitly.
int Scale();
void SetScale(int scale);

// A rectangle of the window's layout as a QRect (window pixels).
QRect Rect(const layout::Box& box);
// A rectangle given in the pixels of the control at `control`, in window
// pixels.
QRect Rect(const layout::Box& box, const layout::Box& control);

// An image of w x h window pixels at the current scale.
QImage Sized(int w, int h, QImage::Format format);
// A transparent layer of w x h window pixels to draw a shape on.
QImage Layer(int w, int h);
// The part of `img` (drawn at the current scale) that covers the rectangle r
// given in window pixels.
QImage Crop(const QImage& img, const QRect& r);
// Sets the window pixel (x, y) of an image drawn at the current scale: all
// the pixels that cover it.
void SetWindowPixel(QImage& img, int x, int y, QRgb c);

// Anti-aliased shapes, text and scaled images.
void Smooth(QPainter& p);

// The point at radius r and the given angle (degrees, clockwise from the
// x axis, as y grows downwards) round (cx, cy).
QPointF Polar(double cx, double cy, double r, double degClockwise);

// Removes accidental key colours from a picture that must have none there:
// a pixel equal to a key becomes the nearest grey that is not a key. Pixels
// where `keyMask` (same size) is fully transparent are intended keys and stay.
void AvoidKeys(QImage& img, const QImage* keyMask = nullptr);

// Composes a drawn layer over the background that lies under it. Pixels where
// the layer covers less than minAlpha (of 255) become the key colour; the
// rest are the layer blended over the underlay, with accidental keys removed.
// Returns an opaque RGB32 image.
QImage ComposeKeyed(const QImage& underlay, const QImage& layer, QRgb key, int minAlpha = 128);

// Writes a PNG: 24-bit RGB, or 32-bit RGBA with keepAlpha (the icon). False,
// with a message on stderr, if it cannot be written.
bool Save(const QImage& img, const QString& path, bool keepAlpha = false);

}  // namespace artgen
