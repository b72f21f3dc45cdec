#include "platform/qt/qt_link_notify.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <memory>

namespace plat {

struct QtLinkNotifier::Request {
  uint32_t message;
  WPARAM_T wParam;
  LPARAM_T lParam;
  bool done = false;  // guarded by the notifier's m_mutex
};

namespace {
// Registered with Qt, so that no other user type (of a library, a plugin)
// can share the number.
QEvent::Type LinkMessageEventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// Carries a shared request, so that a sender released by Close() can leave
// while its event is still queued.
class LinkMessageEvent : public QEvent {
 public:
  explicit LinkMessageEvent(std::shared_ptr<void> request)
      : QEvent(LinkMessageEventType()), m_request(std::move(request)) {}
  std::shared_ptr<void> m_request;
};
}  // namespace

int QtLinkNotifier::EventType() { return LinkMessageEventType(); }

QtLinkNotifier::QtLinkNotifier(MessageHandler* handler) : m_handler(handler) {}

QtLinkNotifier::~QtLinkNotifier() { Close(); }

void QtLinkNotifier::SendBlocking(uint32_t message, WPARAM_T wParam, LPARAM_T lParam) {
  if (QThread::currentThread() == thread()) {
    if (!IsClosed()) m_handler->HandleMessage(message, wParam, lParam);
    return;
  }
  auto request = std::make_shared<Request>(Request{message, wParam, lParam});
  std::unique_lock lock(m_mutex);
  if (m_closed) return;
  QCoreApplication::postEvent(this, new LinkMessageEvent(request));
  m_done.wait(lock, [&] { return request->done || m_closed; });
}

void QtLinkNotifier::Close() {
  {
    std::lock_guard lock(m_mutex);
    m_closed = true;
  }
  m_done.notify_all();
}

bool QtLinkNotifier::IsClosed() const {
  std::lock_guard lock(m_mutex);
  return m_closed;
}

bool QtLinkNotifier::event(QEvent* e) {
  if (e->type() != LinkMessageEventType()) return QObject::event(e);
  std::shared_ptr<Request> request;
  {
    // The sender built the event under m_mutex and holds it until it waits:
    // taking it here makes that hand-over visible to the thread sanitizer,
    // which cannot see the synchronisation inside Qt's event queue.
    std::lock_guard lock(m_mutex);
    request = std::static_pointer_cast<Request>(static_cast<LinkMessageEvent*>(e)->m_request);
  }
  // Handled one at a time on this thread, also inside a modal dialog's loop.
  if (!IsClosed()) m_handler->HandleMessage(request->message, request->wParam, request->lParam);
  {
    std::lock_guard lock(m_mutex);
    request->done = true;
  }
  m_done.notify_all();
  return true;
}

}  // namespace plat
