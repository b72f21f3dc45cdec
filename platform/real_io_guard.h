// Tests that must not touch real devices or a real sound server call
// ForbidRealIo() first; a real backend (hidraw under the real /sys, the sound
// server) asks CheckRealIoAllowed() before it touches anything and aborts the
// process with a loud message when real I/O is forbidden.
#pragma once

namespace plat {
void ForbidRealIo();
// Aborts (after printing `what` to stderr) when real I/O is forbidden.
void CheckRealIoAllowed(const char* what);
}  // namespace plat
