// Where the link's threads send their messages (the pad attached, detached,
// an input report ready: link/link_messages.h). A send blocks the calling thread until the
// receiving (user-interface) thread has handled the message; messages are handled one at a time,
// also while a modal dialog runs. Once the receiver is closed, a send returns at once without
// effect.
#pragma once
#include "platform/window_messages.h"

class LinkNotifyTarget {
 public:
  virtual ~LinkNotifyTarget() = default;
  // Called from any thread. Returns after the message was handled, or at once
  // when the receiver is gone.
  virtual void SendBlocking(uint32_t message, WPARAM_T wParam, LPARAM_T lParam) = 0;
};
