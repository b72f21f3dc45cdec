// --background: the run starts with the window hidden, into the tray. At a
// login the desktop's panel (the tray host) may come after us: then the
// window waits, hidden, up to kTrayHostWaitMs for one (Qt's tray sees a
// StatusNotifierWatcher on the session bus or X11's XEmbed tray selection),
// and comes up minimised if none came, so it is never out of reach.
#pragma once

class CLumora20Dlg;

inline constexpr int kTrayHostWaitMs = 10000;
inline constexpr int kTrayHostPollMs = 100;

void StartInBackground(CLumora20Dlg& window, int waitMs = kTrayHostWaitMs);
