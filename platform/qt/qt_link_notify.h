// The blocking cross-thread send that carries the link's messages onto the
// user-interface thread (our stand-in for a synchronous window message).
#pragma once
#include <QObject>
#include <condition_variable>
#include <mutex>

#include "platform/link_notify.h"

namespace plat {

class QtLinkNotifier : public QObject, public LinkNotifyTarget {
 public:
  // Create on the user-interface thread; `handler` runs there.
  explicit QtLinkNotifier(MessageHandler* handler);
  ~QtLinkNotifier() override;

  // Any thread. Off the UI thread: posts the message to the UI thread and
  // waits until it was handled, or until Close(). On the UI thread itself the
  // handler is called directly (a send to one's own window).
  void SendBlocking(uint32_t message, WPARAM_T wParam, LPARAM_T lParam) override;

  // UI thread: the window is gone. Waiting senders return at once, later
  // sends return at once, queued messages are dropped unhandled.
  void Close();
  bool IsClosed() const;

  // The Qt event type that carries the messages: registered with Qt at its
  // first use, so no other part of the process can use the same number.
  static int EventType();

 protected:
  bool event(QEvent* e) override;

 private:
  struct Request;
  MessageHandler* m_handler;
  mutable std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_closed = false;  // guarded by m_mutex
};

}  // namespace plat
