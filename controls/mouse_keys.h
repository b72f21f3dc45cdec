// The key-state flags of a mouse event, as the mouse messages carry them:
// which buttons are held and whether Shift or Ctrl is down.
#pragma once

#include <cstdint>

class QMouseEvent;

// The flags, OR-ed together in a key state.
enum : uint32_t {
  MK_LBUTTON = 0x0001,
  MK_RBUTTON = 0x0002,
  MK_SHIFT = 0x0004,
  MK_CONTROL = 0x0008,
  MK_MBUTTON = 0x0010,
  MK_XBUTTON1 = 0x0020,
  MK_XBUTTON2 = 0x0040,
};

// The key-state flags of a mouse event: the buttons held after the event and
// Shift / Ctrl (there is no flag for Alt).
uint32_t KeyStateOf(const QMouseEvent* event);
// True when the key state is exactly MK_LBUTTON: left button only held, and
// neither Shift nor Ctrl.
bool IsExactlyLeftButton(uint32_t keyState);
bool IsExactlyLeftButton(const QMouseEvent* event);
