/*
 * A process-wide atomic flag, once set by ForbidRealIo, makes every later CheckRealIoAllowed call
 * print the named operation to stderr and abort; nothing here clears it.
 */
#include "platform/real_io_guard.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace plat {
namespace {
std::atomic<bool> g_forbidden{false};
}

void ForbidRealIo() { g_forbidden.store(true); }

void CheckRealIoAllowed(const char* what) {
  if (!g_forbidden.load()) return;
  std::fprintf(stderr,
               "\n*** FATAL: this test touched real I/O (%s), which the test "
               "suite forbids. Use the simulated backend. ***\n\n",
               what);
  std::fflush(stderr);
  std::abort();
}
}  // namespace plat
