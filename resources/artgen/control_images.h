// The images of the controls, each drawn over the piece of the background
// that lies under its control in the window, so anti-aliased edges blend into
// the real background; where a shape covers under half a pixel, the pixel
// becomes the key kKeyGrey and the control leaves it out.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include "resources/window_layout.h"

namespace artgen {

// The slider track's groove, in slider pixels: x 61..298, y 19..31. The
// background puts each slider's label and mark over its left end.
inline const QRect kGroove(61, 19, 238, 13);
// The track's arrows span x 312..327.
constexpr int kArrowX0 = 312;
constexpr int kArrowX1 = 328;

// Slider track 149 (360 x 49): the groove, an up arrow (y 3..10) and a down
// arrow (y 37..44); everything else is key.
QImage SliderTrack(const QImage& bg);
// Slider knob 150 (enabled, red) or 174 (disabled, grey RGB(64, 56, 56)):
// a disc spanning x and y 4..26 with a dark rim; key outside the disc.
QImage Knob(bool enabled);
// Rounded track of the switch at `at` in the window (152: a zone switch,
// 55 x 28; 156: the capture switch, 49 x 27); key at the corners.
QImage SwitchBody(const QImage& bg, const layout::Box& at);
// Round knob of a switch at `at` in the switch's pixels, over its body
// image; red when on, `offColor` when off; key at the corners.
QImage SwitchKnob(const QImage& body, const layout::Box& at, bool on, QColor offColor);
// Mode button 162 (pressed: a dark pill with a lit red bar) or 163 (not
// pressed: a light raised key), 49 x 26, with the same key corners.
QImage ModePill(const QImage& bg, bool pressed);
// Lights toggle 186 (on, red power symbol) or 187 (off, grey), 35 x 35:
// opaque but for three key pixels in each corner.
QImage PowerButton(const QImage& bg, bool on);
// Menu button 170 (white bars) or 171 (red bars), 23 x 23, fully opaque.
QImage MenuButton(const QImage& bg, bool pressed);

}  // namespace artgen
