// The shared start of the Qt benchmarks: the offscreen platform unless one
// is named, one QApplication, then Google Benchmark's own run.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

// Sets the offscreen platform unless QT_QPA_PLATFORM names one. Call before
// the application object exists.
inline void UseOffscreenUnlessNamed() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Runs the registered benchmarks (after the caller's set-up, with its
// application object alive).
inline void RunRegisteredBenchmarks(int& argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}

// The whole main of a benchmark that needs nothing but the application.
#define LUMORA_QT_BENCHMARK_MAIN()       \
  int main(int argc, char** argv) {      \
    UseOffscreenUnlessNamed();           \
    QApplication app(argc, argv);        \
    RunRegisteredBenchmarks(argc, argv); \
    return 0;                            \
  }
