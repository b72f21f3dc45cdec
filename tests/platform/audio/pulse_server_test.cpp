// The real meter against a real sound server, started, stopped and restarted
// by the tests themselves in a private runtime folder (sound_server.h):
// PulseAudio by default, or PipeWire with its PulseAudio service when run with
// --server=pipewire. Tones of 440 Hz (tone_player.cpp) go into null outputs while the meter is read
// the way the music timer reads it (every 30 ms).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_meter.h"
#include "platform/log.h"
#include "sound_server.h"
#include "temp_dir.h"

namespace {

using soundtest::Clock;
using soundtest::milliseconds;

soundtest::Kind g_kind = soundtest::Kind::Pulse;

constexpr float kLoud = 0.5f;
constexpr float kSoft = 0.25f;
constexpr milliseconds kReadPeriod{30};  // the music timer's period
// Tone start + first fragment of a new stream: about 1.5-1.9 s on a null sink.
constexpr milliseconds kFirstDataWithin{8000};
// A switch of the default output (the other output already playing): about a
// second is the goal; the bound leaves room for a busy machine.
constexpr milliseconds kMoveWithin{2500};
// A server that comes back: the next retry (kAudioRetryMs), the set-up, and
// the tone's first data.
constexpr milliseconds kBackWithin{plat::kAudioRetryMs + 8000};

struct Reading {
  int code;
  float peak;
};

Reading Read(plat::PeakMeter& meter) {
  Reading r{-99, -1.0f};
  r.code = meter.GetPeakValue(r.peak);
  return r;
}

auto Near(float level) {
  return [level](const Reading& r) {
    return r.code == plat::kAudioOk && std::fabs(r.peak - level) <= 0.01f;
  };
}

// Reads every 30 ms until `pred(reading)` holds; returns the time it took, or
// a negative duration when it never held within `limit`. Every reading is
// appended to `log` when given.
template <typename Pred>
milliseconds ReadUntil(plat::PeakMeter& meter, Pred pred, milliseconds limit,
                       std::vector<Reading>* log = nullptr) {
  const auto start = Clock::now();
  while (Clock::now() - start < limit) {
    const Reading r = Read(meter);
    if (log) log->push_back(r);
    if (pred(r)) return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    std::this_thread::sleep_for(kReadPeriod);
  }
  return milliseconds{-1};
}

// A steady level must read steadily at every 30 ms read: no read between two
// deliveries may fall to 0, none may fail.
void ExpectSteady(plat::PeakMeter& meter, float level, int reads) {
  float lowest = 2.0f, highest = -1.0f;
  for (int i = 0; i < reads; ++i) {
    std::this_thread::sleep_for(kReadPeriod);
    const Reading r = Read(meter);
    EXPECT_EQ(r.code, plat::kAudioOk);
    lowest = std::min(lowest, r.peak);
    highest = std::max(highest, r.peak);
  }
  EXPECT_NEAR(lowest, level, 0.01f);
  EXPECT_NEAR(highest, level, 0.01f);
}

std::unique_ptr<plat::PeakMeter> ActiveMeter() {
  int code = -99;
  std::unique_ptr<plat::PeakMeter> meter = plat::CreateDefaultOutputMeter(code);
  EXPECT_EQ(code, plat::kAudioOk);
  if (meter) meter->SetActive(true);
  return meter;
}

class RealServer : public ::testing::Test {
 protected:
  // Starts the server with one null output, which becomes the default.
  void StartWithOutput(const std::string& sink) {
    ASSERT_TRUE(m_server.Start()) << "the sound server did not start";
    ASSERT_GE(m_server.LoadNullSink(sink), 0);
    ASSERT_TRUE(soundtest::Server::SetDefaultSink(sink))
        << "the default output is still \"" << soundtest::Server::DefaultSink() << "\"";
  }

  soundtest::Server m_server{g_kind};
};

TEST_F(RealServer, ReadsTheToneThenSilenceAndForgetsWhileInactive) {
  StartWithOutput("lumora_a");
  auto meter = ActiveMeter();
  ASSERT_NE(meter, nullptr);
  const Reading first = Read(*meter);  // activation starts from "no data"
  EXPECT_EQ(first.peak, 0.0f);
  {
    soundtest::Tone tone(LUMORA_TONE_PLAYER, "lumora_a", kLoud);
    const milliseconds took = ReadUntil(*meter, Near(kLoud), kFirstDataWithin);
    ASSERT_GE(took.count(), 0) << "the tone never read 0.5";
    std::printf("tone read 0.5, %lld ms after it started\n", static_cast<long long>(took.count()));
    ExpectSteady(*meter, kLoud, 40);
  }
  const milliseconds silentAfter = ReadUntil(
      *meter, [](const Reading& r) { return r.code == plat::kAudioOk && r.peak == 0.0f; },
      kFirstDataWithin);
  ASSERT_GE(silentAfter.count(), 0) << "never silent";
  ExpectSteady(*meter, 0.0f, 10);

  // Deactivated, the meter forgets; active again, it measures again.
  meter->SetActive(false);
  soundtest::Tone tone(LUMORA_TONE_PLAYER, "lumora_a", kLoud);
  std::this_thread::sleep_for(milliseconds(300));
  meter->SetActive(true);
  EXPECT_EQ(Read(*meter).peak, 0.0f);
  ASSERT_GE(ReadUntil(*meter, Near(kLoud), kFirstDataWithin).count(), 0)
      << "no reading after reactivation";
}

// The default output changes twice: chosen by the user (set-default-sink),
// then because the default one is removed. Each time the meter moves to the
// new default within about a second, and the old output no longer counts.
TEST_F(RealServer, FollowsTheDefaultOutput) {
  StartWithOutput("lumora_a");
  const int moduleB = m_server.LoadNullSink("lumora_b");
  ASSERT_GE(moduleB, 0);
  auto meter = ActiveMeter();
  ASSERT_NE(meter, nullptr);

  auto softA = std::make_unique<soundtest::Tone>(LUMORA_TONE_PLAYER, "lumora_a", kSoft);
  ASSERT_GE(ReadUntil(*meter, Near(kSoft), kFirstDataWithin).count(), 0) << "A never read";
  // B plays too, but only the default output counts.
  soundtest::Tone loudB(LUMORA_TONE_PLAYER, "lumora_b", kLoud);
  std::this_thread::sleep_for(milliseconds(1500));  // B's tone is flowing now
  ExpectSteady(*meter, kSoft, 5);

  const auto switched = Clock::now();
  ASSERT_TRUE(soundtest::Server::SetDefaultSink("lumora_b"));
  std::vector<Reading> log;
  const milliseconds moved = ReadUntil(*meter, Near(kLoud), kMoveWithin, &log);
  ASSERT_GE(moved.count(), 0) << "the meter did not move to B; last peak " << log.back().peak;
  std::printf("moved to the new default: B read 0.5 %lld ms after the switch\n",
              static_cast<long long>(
                  std::chrono::duration_cast<milliseconds>(Clock::now() - switched).count()));
  // No burst of stale peaks: once the meter has let go of A (a read of 0 or
  // of B), A's level never shows again.
  const auto letGo =
      std::find_if(log.begin(), log.end(), [](const Reading& r) { return r.peak < kSoft - 0.01f; });
  for (auto it = letGo; it != log.end(); ++it) EXPECT_FALSE(Near(kSoft)(*it)) << "stale peak";
  // Silence on A no longer matters.
  softA.reset();
  ExpectSteady(*meter, kLoud, 20);

  // The default output (B) goes away: the meter moves to the one the server
  // makes the default (A).
  soundtest::Tone softA2(LUMORA_TONE_PLAYER, "lumora_a", kSoft);
  loudB.Stop();
  ASSERT_GE(ReadUntil(*meter, Near(0.0f), kFirstDataWithin).count(), 0) << "B never fell silent";
  std::this_thread::sleep_for(milliseconds(1500));  // A's tone is flowing now
  ExpectSteady(*meter, 0.0f, 5);
  const auto removed = Clock::now();
  ASSERT_TRUE(soundtest::Server::Unload(moduleB));
  const milliseconds followed = ReadUntil(*meter, Near(kSoft), kMoveWithin);
  ASSERT_GE(followed.count(), 0) << "the meter did not move to A after B was removed";
  std::printf("moved after removal: A read 0.25 %lld ms after B was unloaded\n",
              static_cast<long long>(
                  std::chrono::duration_cast<milliseconds>(Clock::now() - removed).count()));
  EXPECT_EQ(soundtest::Server::DefaultSink(), "lumora_a");
}

// The meter's log lines (it logs on the sound-server client's thread).
struct LogLines {
  static std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::move(lines);
  }
  static void Sink(plat::LogArea area, const char* text) {
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(std::string(area == plat::LogArea::kAudio ? "audio: " : "other: ") + text);
  }
  static inline std::mutex mutex;
  static inline std::vector<std::string> lines;
};

TEST_F(RealServer, ReconnectsAfterTheServerCrashes) {
  plat::SetLogSink(&LogLines::Sink);
  LogLines::Take();
  StartWithOutput("lumora_a");
  auto meter = ActiveMeter();
  ASSERT_NE(meter, nullptr);
  {
    soundtest::Tone tone(LUMORA_TONE_PLAYER, "lumora_a", kLoud);
    ASSERT_GE(ReadUntil(*meter, Near(kLoud), kFirstDataWithin).count(), 0);
  }
  m_server.Stop(/*crash=*/true);
  // Reads fail with a peak of 0 from the loss on, every one of them.
  ASSERT_GE(
      ReadUntil(
          *meter, [](const Reading& r) { return r.code != plat::kAudioOk; }, milliseconds(3000))
          .count(),
      0);
  for (int i = 0; i < 10; ++i) {
    std::this_thread::sleep_for(kReadPeriod);
    const Reading r = Read(*meter);
    EXPECT_EQ(r.code, plat::kAudioErrDisconnected);
    EXPECT_EQ(r.peak, 0.0f);
  }
  // The loss is logged once, as a warning, not at each retry of the second.
  EXPECT_EQ(LogLines::Take(),
            (std::vector<std::string>{
                "audio: the sound server went away: Capture sound is silent until it is back"}));

  StartWithOutput("lumora_a");
  const auto back = Clock::now();
  soundtest::Tone tone(LUMORA_TONE_PLAYER, "lumora_a", kLoud);
  ASSERT_GE(ReadUntil(*meter, Near(kLoud), kBackWithin).count(), 0)
      << "the meter did not come back with the server";
  EXPECT_EQ(LogLines::Take(),
            (std::vector<std::string>{
                "audio: the sound server is back: Capture sound follows it again"}));
  plat::SetLogSink(nullptr);
  std::printf("after the restart the tone read 0.5 %lld ms after the server was back\n",
              static_cast<long long>(
                  std::chrono::duration_cast<milliseconds>(Clock::now() - back).count()));
}

TEST_F(RealServer, MeterMadeBeforeTheServerStartsReadsItOnceItRuns) {
  plat::SetLogSink(&LogLines::Sink);
  LogLines::Take();
  auto meter = ActiveMeter();
  ASSERT_NE(meter, nullptr);
  for (int i = 0; i < 10; ++i) {
    std::this_thread::sleep_for(kReadPeriod);
    const Reading r = Read(*meter);
    EXPECT_EQ(r.code, plat::kAudioErrNoServer);
    EXPECT_EQ(r.peak, 0.0f);
  }
  StartWithOutput("lumora_a");
  soundtest::Tone tone(LUMORA_TONE_PLAYER, "lumora_a", kLoud);
  ASSERT_GE(ReadUntil(*meter, Near(kLoud), kBackWithin).count(), 0)
      << "the meter never reached the server that started after it";
  // No server yet is not a loss: nothing to say, then or when it comes.
  EXPECT_TRUE(LogLines::Take().empty());
  plat::SetLogSink(nullptr);
}

// While inactive the meter's stream is corked, and a lost server is not tried
// again until the meter is activated.
TEST_F(RealServer, InactiveMeterIsCorkedAndDoesNotReconnect) {
  StartWithOutput("lumora_a");
  int code = -99;
  // The client's name is how the server's lists tell our stream and client.
  auto meter = plat::CreateDefaultOutputMeter(code, "lumora-meter-under-test");
  ASSERT_NE(meter, nullptr);
  const auto ourStream = [] {
    return soundtest::Output("pactl list source-outputs").find("lumora-meter-under-test") !=
           std::string::npos;
  };
  const auto corked = [] {
    return soundtest::Output("pactl list source-outputs").find("Corked: yes") != std::string::npos;
  };
  const auto connected = [] {
    return soundtest::Output("pactl list clients").find("lumora-meter-under-test") !=
           std::string::npos;
  };
  ASSERT_TRUE(soundtest::WaitFor(ourStream, milliseconds(3000)));
  EXPECT_TRUE(corked());

  m_server.Stop();
  StartWithOutput("lumora_a");
  std::this_thread::sleep_for(milliseconds(plat::kAudioRetryMs * 5 / 2));
  EXPECT_FALSE(connected()) << "an inactive meter reconnected by itself";

  meter->SetActive(true);
  EXPECT_TRUE(soundtest::WaitFor(ourStream, milliseconds(3000)));
  EXPECT_FALSE(corked());
}

}  // namespace

// Own main: this program talks to real servers, which it starts itself in a
// private runtime folder. --server=pipewire runs the tests against PipeWire.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--server=pipewire") == 0) g_kind = soundtest::Kind::PipeWire;
  TempDir dir("lumora-sound");
  soundtest::UsePrivateRuntime(dir.Path());
  return RUN_ALL_TESTS();
}
