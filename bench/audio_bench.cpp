// Costs of the real peak meter on the UI thread: one read (the music timer's
// call every 30 ms) and one activation toggle (Capture sound on/off). Needs a
// sound server: run it as
//   bash tests/audio/with_pulse_server.sh build/<dir>/bench/bench_audio
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/audio_meter.h"

namespace {

std::unique_ptr<plat::PeakMeter> MakeMeter(benchmark::State& state) {
  int code = 0;
  auto meter = plat::CreateDefaultOutputMeter(code);
  if (!meter) state.SkipWithError("no sound server");
  return meter;
}

void BM_GetPeakValue(benchmark::State& state) {
  auto meter = MakeMeter(state);
  if (!meter) return;
  meter->SetActive(true);
  for (auto _ : state) {
    float peak = 0.0f;
    benchmark::DoNotOptimize(meter->GetPeakValue(peak));
    benchmark::DoNotOptimize(peak);
  }
}
BENCHMARK(BM_GetPeakValue);

void BM_SetActiveToggle(benchmark::State& state) {
  auto meter = MakeMeter(state);
  if (!meter) return;
  bool active = false;
  for (auto _ : state) {
    active = !active;
    meter->SetActive(active);
  }
}
BENCHMARK(BM_SetActiveToggle);

// The whole set-up: connect, find the default output, open the stream.
void BM_CreateDefaultOutputMeter(benchmark::State& state) {
  for (auto _ : state) {
    int code = 0;
    auto meter = plat::CreateDefaultOutputMeter(code);
    if (!meter) {
      state.SkipWithError("no sound server");
      return;
    }
  }
}
BENCHMARK(BM_CreateDefaultOutputMeter)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
