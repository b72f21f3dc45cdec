// Test helper program: plays a 440 Hz sine of a given amplitude into a named
// output until it is ended by a signal.
//   tone_player <sink> <amplitude 0..1>
// Unlike paplay, its stream may not be moved (PA_STREAM_DONT_MOVE): when a
// test changes the default output, a tone stays on the output it was meant
// for, so the test sees what the meter measures rather than where the server
// moved the tone.
#include <pulse/pulseaudio.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr uint32_t kRateHz = 48000;
constexpr uint8_t kChannels = 2;
constexpr double kToneHz = 440.0;
constexpr double kTwoPi = 6.283185307179586;
// A short play-out buffer (100 ms of audio, in bytes): the output falls silent
// soon after the player ends.
constexpr uint32_t kBufferBytes = kRateHz / 10 * kChannels * sizeof(float);

struct Player {
  const char* sink = nullptr;
  float amplitude = 0.0f;
  uint64_t frame = 0;  // frames written so far (the sine's phase)
  pa_stream* stream = nullptr;
  pa_mainloop_api* api = nullptr;
};

void Fail(Player& p, const char* what) {
  std::fprintf(stderr, "tone_player: %s\n", what);
  p.api->quit(p.api, 1);
}

void OnWrite(pa_stream* stream, size_t bytes, void* userdata) {
  auto& p = *static_cast<Player*>(userdata);
  std::vector<float> samples(bytes / sizeof(float));
  for (size_t i = 0; i + kChannels <= samples.size(); i += kChannels) {
    const float v =
        p.amplitude *
        static_cast<float>(std::sin(kTwoPi * kToneHz * static_cast<double>(p.frame++) / kRateHz));
    for (size_t c = 0; c < kChannels; ++c) samples[i + c] = v;
  }
  pa_stream_write(stream, samples.data(), samples.size() * sizeof(float), nullptr, 0,
                  PA_SEEK_RELATIVE);
}

void OnStreamState(pa_stream* stream, void* userdata) {
  if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
    Fail(*static_cast<Player*>(userdata), "stream failed");
}

void OnContextState(pa_context* context, void* userdata) {
  auto& p = *static_cast<Player*>(userdata);
  const pa_context_state_t state = pa_context_get_state(context);
  if (!PA_CONTEXT_IS_GOOD(state)) return Fail(p, "no server");
  if (state != PA_CONTEXT_READY) return;
  const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, kRateHz, kChannels};
  p.stream = pa_stream_new(context, "test tone", &format, nullptr);
  if (!p.stream) return Fail(p, "no stream");
  pa_stream_set_state_callback(p.stream, &OnStreamState, &p);
  pa_stream_set_write_callback(p.stream, &OnWrite, &p);
  pa_buffer_attr attr;
  attr.maxlength = static_cast<uint32_t>(-1);  // -1: the server's default
  attr.tlength = kBufferBytes;
  attr.prebuf = static_cast<uint32_t>(-1);
  attr.minreq = static_cast<uint32_t>(-1);
  attr.fragsize = static_cast<uint32_t>(-1);
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY);
  if (pa_stream_connect_playback(p.stream, p.sink, &attr, flags, nullptr, nullptr) < 0)
    Fail(p, "could not play");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tone_player <sink> <amplitude>\n");
    return 2;
  }
  Player p;
  p.sink = argv[1];
  p.amplitude = std::strtof(argv[2], nullptr);
  pa_mainloop* loop = pa_mainloop_new();
  p.api = pa_mainloop_get_api(loop);
  pa_context* context = pa_context_new(p.api, "test tone");
  pa_context_set_state_callback(context, &OnContextState, &p);
  if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return 1;
  int result = 0;
  pa_mainloop_run(loop, &result);  // until a failure; a signal ends the process
  return result;
}
