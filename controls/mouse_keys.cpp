/*
 * Translates a Qt mouse event into the key-state flags and tests whether that state is a plain
 * left-button press.
 */
#include "controls/mouse_keys.h"

#include <QMouseEvent>

uint32_t KeyStateOf(const QMouseEvent* event) {
  uint32_t k = 0;
  const Qt::MouseButtons b = event->buttons();
  if (b & Qt::LeftButton) k |= MK_LBUTTON;
  if (b & Qt::RightButton) k |= MK_RBUTTON;
  if (b & Qt::MiddleButton) k |= MK_MBUTTON;
  if (b & Qt::BackButton) k |= MK_XBUTTON1;
  if (b & Qt::ForwardButton) k |= MK_XBUTTON2;
  const Qt::KeyboardModifiers m = event->modifiers();
  if (m & Qt::ShiftModifier) k |= MK_SHIFT;
  if (m & Qt::ControlModifier) k |= MK_CONTROL;
  return k;
}

// The comparison is exact: the left button together with Shift, Ctrl or any other held button
// returns false.
bool IsExactlyLeftButton(uint32_t keyState) { return keyState == MK_LBUTTON; }
bool IsExactlyLeftButton(const QMouseEvent* event) {
  return IsExactlyLeftButton(KeyStateOf(event));
}
