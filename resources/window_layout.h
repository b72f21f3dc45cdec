#pragma once

// Where everything lies in the main window: its size and the rectangle of
// every control, in window client pixels (at 1x; 2x screens scale them).
// The window places its controls from this table (app/CLumora20Dlg.cpp), and
// the skin generator (resources/artgen) draws the background and the control
// images to fit the same rectangles. Plain integers, no Qt: the generator
// links only Qt's GUI module, and a Box converts to any rectangle type.

namespace layout {

// A rectangle as (left, top, right, bottom), right and bottom exclusive:
// {0, 331, 360, 380} is 360 x 49 at (0, 331).
struct Box {
  int left;
  int top;
  int right;
  int bottom;

  constexpr int Width() const { return right - left; }
  constexpr int Height() const { return bottom - top; }
  // The same rectangle as a type made from (x, y, width, height): As<QRect>().
  template <class Rect>
  constexpr Rect As() const {
    return Rect(left, top, Width(), Height());
  }
};

inline constexpr int kWindowWidth = 360;
inline constexpr int kWindowHeight = 695;

// The title strip (y 0..33): the menu button, the connection lamp, and the
// hot areas of the minimise and close marks the background draws.
inline constexpr Box kMenuButton{12, 8, 35, 31};
inline constexpr Box kStateLamp{122, 12, 137, 27};
inline constexpr Box kMinimizeHot{267, 8, 283, 21};
inline constexpr Box kCloseHot{335, 5, 352, 20};
// The file menu, opened below the menu button: four rows of 29 pixels (the
// row height the first three always had), 140 x 116.
inline constexpr Box kFileMenu{10, 41, 150, 157};

// The colour wheel (saturation ring left, hue ring right).
inline constexpr Box kColorPicker{0, 38, 360, 321};
// The two patches the wheel copies opaque over the gaps between its half
// rings, in the wheel's own pixels (add kColorPicker's corner for the window).
inline constexpr Box kWheelPatchAbove{161, 12, 204, 48};
inline constexpr Box kWheelPatchBelow{162, 241, 205, 274};

inline constexpr Box kBrightnessSlider{0, 331, 360, 380};
inline constexpr Box kIntervalSlider{0, 383, 360, 432};
inline constexpr Box kLeftSwitch{112, 431, 167, 459};
inline constexpr Box kRightSwitch{268, 431, 323, 459};
// The knob of a zone switch (Switch1) in the switch's own pixels: right when
// on, left when off.
inline constexpr Box kSwitch1KnobOn{30, 4, 50, 24};
inline constexpr Box kSwitch1KnobOff{5, 4, 25, 24};

// The five mode buttons in one row, left to right: Bright, Flash, Breathe,
// Auto 1, Auto 2.
inline constexpr int kModeButtonCount = 5;
inline constexpr int kModeButtonLeft[kModeButtonCount] = {22, 88, 154, 221, 287};
inline constexpr int kModeButtonTop = 480;
inline constexpr int kModeButtonWidth = 49;
inline constexpr int kModeButtonHeight = 26;
// Mode button i (0..4).
constexpr Box ModeButton(int i) {
  return {kModeButtonLeft[i], kModeButtonTop, kModeButtonLeft[i] + kModeButtonWidth,
          kModeButtonTop + kModeButtonHeight};
}

inline constexpr Box kCaptureSwitch{21, 550, 70, 577};
// The capture switch's knob (Switch2), in the switch's own pixels.
inline constexpr Box kSwitch2KnobOn{28, 6, 44, 22};
inline constexpr Box kSwitch2KnobOff{7, 6, 23, 22};
inline constexpr Box kPowerButton{0, 660, 35, 695};  // the lights toggle
inline constexpr Box kLed{152, 574, 360, 695};       // the pad preview

}  // namespace layout
