// The drop-down menu (id 251) under the menu button: four rows, "Save Current
// Color", "Firmware Upgrade", "About" and "Preferences…". Hidden until the main window shows
// it and gives it the mouse capture; it highlights the row under the pointer
// and closes at the next left-button release, choosing the row released on.
#pragma once
#include <QPointer>

#include "controls/skin_control.h"

class MyFileMenu : public SkinControl {
 public:
  using SkinControl::SkinControl;

  // As every control, then hidden: the menu stays hidden until opened.
  bool Create(const QRect& rect, QWidget* parent, int id) override;

  static constexpr int kRows = 4;

  // The row (1..kRows) at client y, or 0: the top line y = 0, anything
  // outside the height, and y exactly on a boundary between rows (each row
  // is a kRows-th of the height). x plays no part.
  int HitTestRow(int y) const;

  // The row under the pointer, 0 for none; kept while hidden, so a reopened
  // menu shows the last highlight until the pointer moves.
  int m_hoverRow = 0;

  // Keyboard: the shown menu holds the focus (the widget that had it gets it
  // back when the menu hides). Up / Down move the highlight (wrapping),
  // Home / End go to the first / last row; Enter / Space choose the
  // highlighted row as a release on it does; Escape and Tab close the menu
  // choosing nothing, as a release outside it does. Opened while the
  // keyboard is in use with no row highlighted, the first row is.
  static QString ItemText(int row);  // "Save Current Color", ... for rows 1..kRows
  void ChooseRow(int row);           // a release on row 1..kRows (the accessible press action)
  void Close();                      // a release outside the menu

 protected:
  std::vector<int> Look() const override;
  void OnMouseMove(uint32_t keyState, QPoint point) override;
  void OnLButtonUp(uint32_t keyState, QPoint point) override;
  bool OnKeyDown(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat) override;
  void OnPaint() override;
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QPoint RowCentre(int row) const;
  QPointer<QWidget> m_returnFocus;  // had the focus when the menu was shown
};

// The font the menu asks for: "微软雅黑" at 8.5 points, falling back to a
// sans face of this system.
QFont MenuFont();
