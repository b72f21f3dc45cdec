#pragma once

// Ids of the skin images embedded under the resource prefix "/skin":
// QImage(SkinPath(kSkinSliderTrack)) loads ":/skin/149.png".
#include <QString>

namespace skin {

inline constexpr int kIcon = 128;                // application icon, 64 x 64
inline constexpr int kSliderTrack = 149;         // 360 x 49, key RGB(54, 54, 54)
inline constexpr int kSliderKnobEnabled = 150;   // 32 x 32, red
inline constexpr int kSliderKnobDisabled = 174;  // 32 x 32, grey
inline constexpr int kSwitch1Body = 152;         // 55 x 28
inline constexpr int kSwitch1KnobOn = 154;       // 20 x 20, at (30, 4)
inline constexpr int kSwitch1KnobOff = 155;      // 20 x 20, at (5, 4)
inline constexpr int kSwitch2Body = 156;         // 49 x 27
inline constexpr int kSwitch2KnobOn = 157;       // 16 x 16, at (28, 6)
inline constexpr int kSwitch2KnobOff = 159;      // 16 x 16, at (7, 6)
inline constexpr int kModePressed = 162;         // 49 x 26, dark pill
inline constexpr int kModeReleased = 163;        // 49 x 26, light pill
inline constexpr int kMenuReleased = 170;        // 23 x 23, opaque
inline constexpr int kMenuPressed = 171;         // 23 x 23, opaque
inline constexpr int kPowerOn = 186;             // 35 x 35
inline constexpr int kPowerOff = 187;            // 35 x 35
inline constexpr int kWheelPatchBelow = 192;     // 43 x 33, opaque, at wheel (162, 241)
inline constexpr int kWheelPatchAbove = 193;     // 43 x 36, opaque, at wheel (161, 12)
inline constexpr int kBackground = 199;          // 360 x 695, opaque
inline constexpr int kLedFrame = 200;            // 208 x 121, key black

inline QString SkinPath(int id) { return QStringLiteral(":/skin/%1.png").arg(id); }

}  // namespace skin
