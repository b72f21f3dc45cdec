#include "platform/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace plat {
namespace {
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction g_previous[3];
// Which of kSignals got our handler: a signal ignored when the process
// started (nohup's SIGHUP, SIGINT of a job started in the background by a
// shell without job control) is a wish of whoever started it, and stays
// ignored.
bool g_installed[3] = {};
// The pipe's write end for the handler: an async-signal-safe write is all it does.
std::atomic<int> g_writeFd{-1};

void OnSignal(int signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  const int fd = g_writeFd.load();
  if (fd >= 0) (void)!::write(fd, &byte, 1);  // a full pipe already holds a request
  errno = saved;
}
}  // namespace

QuitSignals::QuitSignals() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  m_readFd = fds[0];
  m_writeFd = fds[1];
  g_writeFd.store(m_writeFd);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) {
    g_installed[i] = false;
    if (sigaction(kSignals[i], nullptr, &g_previous[i]) != 0) continue;
    if (g_previous[i].sa_handler == SIG_IGN) continue;
    g_installed[i] = sigaction(kSignals[i], &action, nullptr) == 0;
  }
}

QuitSignals::~QuitSignals() {
  if (m_readFd < 0) return;
  for (int i = 0; i < 3; ++i) {
    if (g_installed[i]) sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed[i] = false;
  }
  g_writeFd.store(-1);
  ::close(m_readFd);
  ::close(m_writeFd);
}

int QuitSignals::TakeSignal() {
  int last = 0;
  unsigned char buffer[16];
  for (;;) {
    const ssize_t n = ::read(m_readFd, buffer, sizeof buffer);
    if (n <= 0) break;
    last = buffer[n - 1];
  }
  return last;
}

}  // namespace plat
