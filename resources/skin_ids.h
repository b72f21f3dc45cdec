#pragma once

// The one table of the skin images: their ids, sizes (window pixels, at 1x)
// and the two key colours; where they lie is in resources/window_layout.h. The controls, the
// generator (resources/artgen) and the resource list (resources/CMakeLists.txt) all take them from
// here.
//
// Images are embedded under the resource prefix "/skin":
// QImage(SkinPath(kSliderTrack)) loads ":/skin/149.png". All but the icon
// are 24-bit RGB; all but the opaque ones use the key kKeyGrey unless noted.
//
// resources/CMakeLists.txt embeds one image for every line of the form
// "inline constexpr int k<Name> = <id>;" in this file, and stops configuring
// if an int constant here is written otherwise: every int constant here is an
// image. Add an image here and nowhere else.
#include <QRgb>
#include <QString>

namespace skin {

inline constexpr int kIcon = 128;                // application icon, 64 x 64
inline constexpr int kSliderTrack = 149;         // 360 x 49, groove and arrows of both sliders
inline constexpr int kSliderKnobEnabled = 150;   // 32 x 32, red knob (slider enabled)
inline constexpr int kSliderKnobDisabled = 174;  // 32 x 32, grey knob (slider disabled)
inline constexpr int kSwitch1Body = 152;         // 55 x 28, zone switch track
inline constexpr int kSwitch1KnobOn = 154;       // 20 x 20, at layout::kSwitch1KnobOn
inline constexpr int kSwitch1KnobOff = 155;      // 20 x 20, at layout::kSwitch1KnobOff
inline constexpr int kSwitch2Body = 156;         // 49 x 27, capture switch track
inline constexpr int kSwitch2KnobOn = 157;       // 16 x 16, at layout::kSwitch2KnobOn
inline constexpr int kSwitch2KnobOff = 159;      // 16 x 16, at layout::kSwitch2KnobOff
inline constexpr int kModePressed = 162;         // 49 x 26, mode button pressed: dark pill
inline constexpr int kModeReleased = 163;        // 49 x 26, mode button released: light pill
inline constexpr int kMenuReleased = 170;        // 23 x 23, menu button, opaque
inline constexpr int kMenuPressed = 171;         // 23 x 23, menu button pressed, opaque
inline constexpr int kPowerOn = 186;             // 35 x 35, lights toggle on
inline constexpr int kPowerOff = 187;            // 35 x 35, lights toggle off
inline constexpr int kWheelPatchBelow = 192;     // 43 x 33, opaque, at layout::kWheelPatchBelow
inline constexpr int kWheelPatchAbove = 193;     // 43 x 36, opaque, at layout::kWheelPatchAbove
inline constexpr int kBackground = 199;          // 360 x 695, the whole window, opaque
inline constexpr int kLedFrame = 200;            // 208 x 121, preview frame, key black

// Key colours (0xAARRGGBB; only the RGB part is compared): a control leaves
// out the pixels of its image that equal its key, so the window shows there.
inline constexpr QRgb kKeyGrey = qRgb(54, 54, 54);  // slider, knobs, switches, buttons
inline constexpr QRgb kKeyBlack = qRgb(0, 0, 0);    // the preview's frame (kLedFrame)

inline QString SkinPath(int id) { return QStringLiteral(":/skin/%1.png").arg(id); }

}  // namespace skin
