#include "desktop/background_start.h"

#include <QElapsedTimer>
#include <QTimer>

#include "platform/qt/log_categories.h"

namespace {
// A tray host shows the icon now (the window shows its icon when a host
// comes: X11's tray at once, Wayland's once the StatusNotifierWatcher is
// there; Qt's own question is not asked here, since on Wayland its first
// answer would hold for the whole run).
bool IconDocked(const WindowControl& window) { return window.TrayReachable(); }
}  // namespace

int TrayHostWaitMs() {
  bool ok = false;
  const int ms = qEnvironmentVariable("LUMORA_TEST_TRAY_HOST_WAIT_MS").toInt(&ok);
  return ok && ms > 0 ? ms : kTrayHostWaitMs;
}

void StartInBackground(WindowControl& window, int waitMs) {
  if (IconDocked(window)) {
    qCDebug(lcWindow, "started in the background: the window is in the tray");
    return;
  }
  qCDebug(lcWindow,
          "started in the background: no tray host yet, the window waits hidden up to %d s",
          waitMs / 1000);
  auto* poll = new QTimer(&window);
  QElapsedTimer since;  // copied into the poll: nothing to free if the run ends first
  since.start();
  poll->setInterval(kTrayHostPollMs);
  QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, since, waitMs] {
    // Shown meanwhile (the bus's ShowWindow, a second start): nothing to do.
    const bool shown = window.WindowShown();
    const bool docked = !shown && IconDocked(window);
    if (!shown && !docked && since.elapsed() < waitMs) return;
    if (docked)
      qCDebug(lcWindow, "started in the background: a tray host came, the window is in the tray");
    if (!shown && !docked) {
      qCDebug(lcWindow,
              "started in the background, but no tray host came within %d s: the window is "
              "shown minimised",
              waitMs / 1000);
      window.ShowMinimisedFromHidden();
    }
    poll->stop();
    poll->deleteLater();
  });
  poll->start();
}
