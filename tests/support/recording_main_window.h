// A stand-in for the main window in control tests: records every message a
// control sends; an optional hook runs inside the send (to look at a
// control's state at that moment).
#pragma once
#include <functional>
#include <ostream>
#include <vector>

#include "platform/window_messages.h"

struct SentMessage {
  uint32_t message;
  WPARAM_T wParam;
  LPARAM_T lParam;
  bool operator==(const SentMessage&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const SentMessage& m) {
  return os << "{" << m.message << ", " << m.wParam << ", " << m.lParam << "}";
}

class RecordingMainWindow : public MessageHandler {
 public:
  LPARAM_T HandleMessage(uint32_t message, WPARAM_T wParam, LPARAM_T lParam) override {
    sent.push_back({message, wParam, lParam});
    if (onMessage) onMessage(sent.back());
    return 0;
  }
  std::vector<SentMessage> sent;
  std::function<void(const SentMessage&)> onMessage;
};
