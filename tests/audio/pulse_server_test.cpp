// The real meter against a real sound server: a private server with a null
// output, started by with_pulse_server.sh, which runs this program. A 440 Hz
// tone of amplitude 0.5 is played into the default output while the meter
// reads it the way the music timer does (every 30 ms).
#include <gtest/gtest.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/audio_meter.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr float kToneAmplitude = 0.5f;
constexpr double kToneHz = 440.0;
constexpr uint32_t kToneRate = 48000;
constexpr uint8_t kToneChannels = 2;
constexpr milliseconds kReadPeriod{30};       // the music timer's period
constexpr milliseconds kFirstDataWithin{5000};  // first fragment: 0.7-1.5 s typically

// Plays the tone into the default output on its own thread until stopped.
class Tone {
 public:
  Tone() : m_thread([this] { Play(); }) {}
  ~Tone() {
    m_stop = true;
    m_thread.join();
  }
  bool Failed() const { return m_failed; }

 private:
  void Play() {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, kToneRate, kToneChannels};
    int error = 0;
    pa_simple* out = pa_simple_new(nullptr, "Lumora test", PA_STREAM_PLAYBACK, nullptr,
                                   "440 Hz tone", &spec, nullptr, nullptr, &error);
    if (!out) {
      std::fprintf(stderr, "cannot play the tone: %s\n", pa_strerror(error));
      m_failed = true;
      return;
    }
    constexpr size_t kFramesPerChunk = kToneRate / 50;  // 20 ms; writes pace in real time
    std::vector<float> chunk(kFramesPerChunk * kToneChannels);
    uint64_t frame = 0;
    while (!m_stop) {
      for (size_t i = 0; i < kFramesPerChunk; ++i, ++frame) {
        const double phase = 2.0 * M_PI * kToneHz * static_cast<double>(frame) / kToneRate;
        const float sample = static_cast<float>(kToneAmplitude * std::sin(phase));
        for (size_t c = 0; c < kToneChannels; ++c) chunk[i * kToneChannels + c] = sample;
      }
      if (pa_simple_write(out, chunk.data(), chunk.size() * sizeof(float), &error) < 0) {
        m_failed = true;
        break;
      }
    }
    pa_simple_free(out);  // the stream ends at once: the output falls silent
  }

  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_failed{false};
  std::thread m_thread;
};

float Read(plat::PeakMeter& meter) {
  float peak = -1.0f;
  EXPECT_EQ(meter.GetPeakValue(peak), plat::kAudioOk);
  return peak;
}

// Reads every 30 ms until `pred(peak)` holds; returns the time it took, or
// a negative duration when it never held within `limit`.
template <typename Pred>
milliseconds ReadUntil(plat::PeakMeter& meter, Pred pred, milliseconds limit, float& last) {
  const auto start = Clock::now();
  while (Clock::now() - start < limit) {
    last = Read(meter);
    if (pred(last)) return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    std::this_thread::sleep_for(kReadPeriod);
  }
  return milliseconds{-1};
}

// After the level is reached, a steady tone must read steadily at every
// 30 ms read: no read between two deliveries may fall to 0.
void ExpectSteady(plat::PeakMeter& meter, float level, int reads) {
  float lowest = 2.0f, highest = -1.0f;
  for (int i = 0; i < reads; ++i) {
    std::this_thread::sleep_for(kReadPeriod);
    const float peak = Read(meter);
    lowest = std::min(lowest, peak);
    highest = std::max(highest, peak);
  }
  EXPECT_NEAR(lowest, level, 0.01f);
  EXPECT_NEAR(highest, level, 0.01f);
  std::printf("steady over %d reads: %.4f .. %.4f\n", reads, lowest, highest);
}

TEST(PulseServer, MeterReadsTheToneAndThenSilence) {
  int code = -99;
  std::unique_ptr<plat::PeakMeter> meter = plat::CreateDefaultOutputMeter(code);
  ASSERT_EQ(code, plat::kAudioOk);
  ASSERT_NE(meter, nullptr);

  // An inactive meter delivers nothing; activation starts from "no data".
  meter->SetActive(true);
  EXPECT_EQ(Read(*meter), 0.0f);

  float last = 0.0f;
  {
    Tone tone;
    const milliseconds took = ReadUntil(
        *meter, [](float p) { return std::fabs(p - kToneAmplitude) <= 0.01f; },
        kFirstDataWithin, last);
    ASSERT_FALSE(tone.Failed());
    ASSERT_GE(took.count(), 0) << "the tone never read 0.5; last peak " << last;
    std::printf("tone read %.4f, %lld ms after the tone started\n", last,
                static_cast<long long>(took.count()));
    ExpectSteady(*meter, kToneAmplitude, 40);
  }
  const milliseconds silentAfter =
      ReadUntil(*meter, [](float p) { return p == 0.0f; }, kFirstDataWithin, last);
  ASSERT_GE(silentAfter.count(), 0) << "never silent; last peak " << last;
  std::printf("silence read %.4f, %lld ms after the tone stopped\n", last,
              static_cast<long long>(silentAfter.count()));
  ExpectSteady(*meter, 0.0f, 10);

  // Deactivated, the meter forgets; active again, it measures again.
  meter->SetActive(false);
  Tone tone;
  std::this_thread::sleep_for(milliseconds(300));
  meter->SetActive(true);
  EXPECT_EQ(Read(*meter), 0.0f);
  const milliseconds again = ReadUntil(
      *meter, [](float p) { return std::fabs(p - kToneAmplitude) <= 0.01f; }, kFirstDataWithin,
      last);
  ASSERT_GE(again.count(), 0) << "no reading after reactivation; last peak " << last;
  std::printf("after reactivation the tone read %.4f within %lld ms\n", last,
              static_cast<long long>(again.count()));
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
