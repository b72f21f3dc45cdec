// Costs of the real peak meter on the UI thread: one read (the music timer's
// call every 30 ms) while audio flows, while the server is away and while the
// default output keeps moving; one activation toggle (Capture sound on/off);
// making the meter. Needs a sound server: run it as
//   bash tests/platform/audio/with_pulse_server.sh build/<dir>/bench/bench_audio
// The read benchmarks also time each read, in microseconds: the 99.9th
// percentile (p999_us), the slowest read (max_us), and the slowest read during
// which the thread was not preempted (max_own_us): on a busy machine max_us
// includes the times the scheduler gave the core to someone else, which says
// nothing of the meter. `waited` counts the reads that gave up the core by
// themselves (a voluntary context switch: a wait on a lock or the server);
// `preempted` the reads that were preempted. The goal: no read above 100 us,
// and no read that waits.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_meter.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTimedReads = 200000;

// Runs a program to its end, quietly; returns its exit status (-1 on failure).
int Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::unique_ptr<plat::PeakMeter> MakeMeter() {
  int code = 0;
  return plat::CreateDefaultOutputMeter(code);
}

// Times every read of the benchmark loop and reports the slowest ones, with
// the thread's context switches around each read.
void TimedReads(benchmark::State& state, plat::PeakMeter& meter) {
  std::vector<double> micros;
  micros.reserve(kTimedReads);
  double maxOwn = 0.0;
  int waited = 0, preempted = 0;
  for (auto _ : state) {
    float peak = 0.0f;
    rusage before{}, after{};
    getrusage(RUSAGE_THREAD, &before);
    const auto start = Clock::now();
    benchmark::DoNotOptimize(meter.GetPeakValue(peak));
    const auto end = Clock::now();
    getrusage(RUSAGE_THREAD, &after);
    const double us = std::chrono::duration<double, std::micro>(end - start).count();
    micros.push_back(us);
    benchmark::DoNotOptimize(peak);
    if (after.ru_nvcsw != before.ru_nvcsw) ++waited;
    if (after.ru_nivcsw != before.ru_nivcsw) {
      ++preempted;
    } else {
      maxOwn = std::max(maxOwn, us);
    }
  }
  std::sort(micros.begin(), micros.end());
  state.counters["max_us"] = micros.back();
  state.counters["max_own_us"] = maxOwn;
  state.counters["p999_us"] = micros[micros.size() * 999 / 1000];
  state.counters["waited"] = waited;
  state.counters["preempted"] = preempted;
}

// Reads while the default output's stream delivers peaks (of silence: the
// cost does not depend on the level).
void BM_GetPeakValue(benchmark::State& state) {
  auto meter = MakeMeter();
  meter->SetActive(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the stream delivers
  TimedReads(state, *meter);
}
BENCHMARK(BM_GetPeakValue)->Iterations(kTimedReads);

// Reads while the server is away: the meter looks for it at a socket that
// does not exist and retries every second on its own thread.
void BM_GetPeakValueServerAway(benchmark::State& state) {
  const char* server = getenv("PULSE_SERVER");
  const std::string saved = server ? server : "";
  setenv("PULSE_SERVER", "unix:/nonexistent/lumora-bench", 1);
  auto meter = MakeMeter();
  meter->SetActive(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the first attempt failed
  float peak = 0.0f;
  if (meter->GetPeakValue(peak) == plat::kAudioOk) state.SkipWithError("a server answered");
  TimedReads(state, *meter);
  meter.reset();
  if (server) {
    setenv("PULSE_SERVER", saved.c_str(), 1);
  } else {
    unsetenv("PULSE_SERVER");
  }
}
BENCHMARK(BM_GetPeakValueServerAway)->Iterations(kTimedReads);

// Reads while the default output moves between two outputs every 50 ms: the
// meter's thread drops and opens streams beside the reads.
void BM_GetPeakValueWhileMoving(benchmark::State& state) {
  const std::string first = "test_null", second = "lumora_bench_b";
  const std::string index = [&] {
    std::string out;
    if (FILE* pipe =
            popen(("pactl load-module module-null-sink sink_name=" + second).c_str(), "r")) {
      char line[64] = {};
      if (fgets(line, sizeof line, pipe)) out = line;
      pclose(pipe);
    }
    return out.substr(0, out.find('\n'));
  }();
  if (index.empty()) {
    state.SkipWithError("could not add a second output");
    return;
  }
  auto meter = MakeMeter();
  meter->SetActive(true);
  std::atomic<bool> stop{false};
  std::atomic<int> moves{0};
  std::thread mover([&] {
    for (bool toSecond = true; !stop.load(); toSecond = !toSecond) {
      if (Run({"pactl", "set-default-sink", toSecond ? second : first}) == 0) moves.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto start = Clock::now();
  TimedReads(state, *meter);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  stop.store(true);
  mover.join();
  state.counters["moves_per_s"] = moves.load() / std::max(seconds, 1e-9);
  Run({"pactl", "set-default-sink", first});
  meter.reset();
  Run({"pactl", "unload-module", index});
}
BENCHMARK(BM_GetPeakValueWhileMoving)->Iterations(kTimedReads);

void BM_SetActiveToggle(benchmark::State& state) {
  auto meter = MakeMeter();
  bool active = false;
  for (auto _ : state) {
    active = !active;
    meter->SetActive(active);
  }
}
BENCHMARK(BM_SetActiveToggle);

// Making the meter on the UI thread: its loop and thread (the connection
// follows on that thread) and, at the end of each iteration, ending it.
void BM_CreateDefaultOutputMeter(benchmark::State& state) {
  for (auto _ : state) {
    auto meter = MakeMeter();
    if (!meter) {
      state.SkipWithError("the meter could not be made");
      return;
    }
  }
}
BENCHMARK(BM_CreateDefaultOutputMeter)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
