/*
 * Sends each warning to the installed sink, or otherwise writes it to standard error tagged with
 * its area's name.
 */
#include "platform/log.h"

#include <atomic>
#include <cstdio>

namespace plat {
namespace {
std::atomic<LogSink> g_sink{nullptr};

const char* AreaName(LogArea area) {
  return area == LogArea::kLink ? "lumora.link" : "lumora.audio";
}
}  // namespace

void SetLogSink(LogSink sink) { g_sink.store(sink, std::memory_order_release); }

void LogWarning(LogArea area, const char* text) {
  // The acquire load pairs with SetLogSink's release store.
  if (LogSink sink = g_sink.load(std::memory_order_acquire)) {
    sink(area, text);
    return;
  }
  std::fprintf(stderr, "%s: %s\n", AreaName(area), text);
  std::fflush(stderr);
}

}  // namespace plat
