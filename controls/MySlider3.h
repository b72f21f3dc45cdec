// The horizontal slider (brightness, id 232, range 0..100; Interval, id 231,
// range 0..255): a groove with a red fill up to a knob, the value as a red
// number, and an up and a down arrow that step the value by one. 360 x 49.
#pragma once

#include "controls/skin_control.h"

class MySlider3 : public SkinControl {
 public:
  explicit MySlider3(QWidget* parent = nullptr);

  // Stores the id, places the knob (x 66 for value 0, y 25), creates the window.
  bool Create(const QRect& rect, QWidget* parent, int id) override;

  // Knob centre from the value: trunc(230 / m_max * m_value + 66) in single
  // precision, y 25. Does not redraw.
  void PlaceKnob();
  // Shows `value` (the caller keeps it in 0..m_max): the knob placed and a
  // repaint if the look changed. Reports nothing: the window's own road
  // (restore, the pad's state report, a script's call).
  void ShowValue(int value);

  // Sets the position to `value` (clamped to 0..m_max), places the knob and
  // reports it with MSG_SLIDER_MOVED as a drag's move does, also when the
  // value stays (at an end). The keyboard's and the accessible value's road;
  // nothing happens while the slider's own flag is clear.
  void MoveToByKeyboard(int value);

  int m_knobX = 0;  // knob centre, client pixels; 66..296 by PlaceKnob, 65..295 while dragging
  int m_knobY = 0;  // 25 from creation on
  int m_max = 100;  // the largest value; the main window keeps it positive
  int m_value = 0;  // 0..m_max
  int m_dragging = 0;
  int m_plusPressed = 0;   // up arrow held
  int m_minusPressed = 0;  // down arrow held
  int m_enabled = 1;       // the slider's own flag: 0 greys the knob and ignores knob and arrows

 protected:
  std::vector<int> Look() const override;
  void OnLButtonDown(uint32_t keyState, QPoint point) override;
  void OnLButtonUp(uint32_t keyState, QPoint point) override;
  void OnMouseMove(uint32_t keyState, QPoint point) override;
  // Right / Up +1 and Left / Down -1 (as the arrows), Page Up / Page Down
  // +-10, Home 0, End the maximum.
  bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat) override;
  // A ring around the knob, outside the drag's grey ring.
  QPainterPath FocusMarkPath() const override;
  void OnPaint() override;
  void DrawLayers(QImage& compose) override;
};

// The value's font: a bold Arial-like face with a 16-pixel cell (a 14-pixel
// em) and an average character about 6 pixels wide, as a font of height 16
// and width 6 asks.
QFont SliderValueFont();
