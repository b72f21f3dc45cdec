// Diagnostics of the plain-C++ layers (link, platform): one line each, at
// warning level, said once per event (never per poll or per retry). The
// program routes them into its Qt logging categories (platform/qt/log_categories.h); without a
// sink they go to standard error.
#pragma once

namespace plat {

enum class LogArea { kLink, kAudio };

using LogSink = void (*)(LogArea area, const char* text);

// Set once at start, before any thread that logs runs; nullptr: standard error.
void SetLogSink(LogSink sink);
// Thread-safe; `text` is one line or a short block, without a final newline.
void LogWarning(LogArea area, const char* text);

}  // namespace plat
