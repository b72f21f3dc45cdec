// Drawing primitives of the skin: the composing surface a control paints
// into, keyed-image drawing (a key colour is transparent) and showing the
// finished surface on a widget.
//
// User-interface thread only.
#pragma once

#include <QImage>
#include <QRgb>
#include <QSize>

class QWidget;

// A composing surface of `size` window pixels at `scale` (1 or 2):
// Format_ARGB32_Premultiplied, size * scale pixels, devicePixelRatio scale,
// contents undefined.
QImage MakeSkinSurface(const QSize& size, int scale);

// Draws the top-left w x h window pixels of `image` at window point (x, y) on
// `target`, leaving out the pixels whose RGB equals the RGB of `key` exactly
// (no tolerance, no blending at edges); every other pixel is copied unchanged
// and opaque. Image and target scales come from their devicePixelRatio():
// equal scales copy pixel for pixel; otherwise each target pixel takes the
// image pixel under its top-left corner (still no blending). Clipped to both
// the image and the target. `target` must be a 32-bit format (RGB32, ARGB32
// or ARGB32_Premultiplied); other formats are left untouched.
void DrawKeyedBitmap(QImage& target, int x, int y, int w, int h, const QImage& image, QRgb key);
// The same for the skin image with the given id, at the target's scale.
void DrawKeyedBitmap(QImage& target, int x, int y, int w, int h, int imageId, QRgb key);

// Shows a finished surface on `widget` (inside its paint event) over its
// whole area: pixel for pixel when the surface's scale equals the widget's
// device pixel ratio, else smoothly scaled to it.
void PresentSkinSurface(QWidget* widget, const QImage& surface);
