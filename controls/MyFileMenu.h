// The drop-down menu (id 251) under the menu button: three rows, "Save Current
// Color", "Firmware Upgrade" and "About". Hidden until the main window shows
// it and gives it the mouse capture; it highlights the row under the pointer
// and closes at the next left-button release, choosing the row released on.
#pragma once
#include "controls/skin_control.h"

class MyFileMenu : public SkinControl {
 public:
  using SkinControl::SkinControl;

  // As every control, then hidden: the menu stays hidden until opened.
  bool Create(const QRect& rect, QWidget* parent, int id) override;

  // The row (1..3) at client y, or 0: the top line y = 0, anything outside
  // the height, and y exactly on a third's boundary. x plays no part.
  int HitTestRow(int y) const;

  // The row under the pointer, 0 for none; kept while hidden, so a reopened
  // menu shows the last highlight until the pointer moves.
  int m_hoverRow = 0;

 protected:
  std::vector<int> Look() const override;
  void OnMouseMove(uint32_t keyState, QPoint point) override;
  void OnLButtonUp(uint32_t keyState, QPoint point) override;
  void OnPaint() override;
};

// The font the menu asks for: "微软雅黑" at 8.5 points, falling back to a
// sans face of this system.
QFont MenuFont();
