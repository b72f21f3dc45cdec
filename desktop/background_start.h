// --background: the run starts with the window hidden, into the tray. At a
// login the desktop's panel (the tray host) may come after us: then the
// window waits, hidden, up to kTrayHostWaitMs for one (Qt's tray sees a
// StatusNotifierWatcher on the session bus or X11's XEmbed tray selection),
// and comes up minimised if none came, so it is never out of reach.
// Tests whose machine runs the program slower than a login does (a sanitizer
// build, a loaded machine) set another wait in LUMORA_TEST_TRAY_HOST_WAIT_MS.
#pragma once

#include "desktop/window_control.h"

inline constexpr int kTrayHostWaitMs = 10000;
inline constexpr int kTrayHostPollMs = 100;

// kTrayHostWaitMs, or the milliseconds in LUMORA_TEST_TRAY_HOST_WAIT_MS (a
// whole number above 0; anything else is ignored).
int TrayHostWaitMs();

void StartInBackground(WindowControl& window, int waitMs = TrayHostWaitMs());
