#include "platform/wake_event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace plat {

WakeEvent::WakeEvent() : m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (m_fd < 0) {
    // Without its event the link could never end a pending read; there is
    // no sound way to go on.
    std::perror("eventfd");
    std::abort();
  }
}

WakeEvent::~WakeEvent() { close(m_fd); }

void WakeEvent::Signal() {
  const uint64_t one = 1;
  // The counter only grows, so a full counter (EAGAIN) still means signalled.
  while (write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void WakeEvent::Reset() {
  uint64_t count = 0;
  // Non-blocking: EAGAIN means it was not signalled.
  while (read(m_fd, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

bool WakeEvent::Wait(int timeoutMs) const {
  pollfd p{m_fd, POLLIN, 0};
  for (;;) {
    const int r = poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
    if (r >= 0) return r > 0 && (p.revents & POLLIN);
    if (errno != EINTR) return false;
  }
}

}  // namespace plat
