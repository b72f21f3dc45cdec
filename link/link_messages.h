// The messages the link's threads send to the window through its
// LinkNotifyTarget (platform/link_notify.h); wParam and lParam are 0.
#pragma once
#include <cstdint>

enum : uint32_t {
  MSG_HID_INPUT_READY = 9996,  // reader thread: a whole input report is in m_inReport
  MSG_HID_DETACHED = 9998,     // monitor thread: the pad went away
  MSG_HID_ATTACHED = 9999,     // monitor thread: the pad is open and read
};
