// How messages reach a window: a message number with two parameters, handed
// to a MessageHandler. Controls report user actions to the main window with a
// direct, same-thread call; the link's threads reach it with a blocking
// cross-thread send (see link_notify.h). The numbers themselves belong to who
// defines them (controls/control_messages.h, link/link_messages.h, app/).
#pragma once
#include <cstdint>

using WPARAM_T = uintptr_t;
using LPARAM_T = intptr_t;

// Anything that can receive the program's messages (the main window, or a
// stand-in in tests).
class MessageHandler {
 public:
  virtual ~MessageHandler() = default;
  virtual LPARAM_T HandleMessage(uint32_t message, WPARAM_T wParam, LPARAM_T lParam) = 0;
};
