// The real meter against a real sound server: a private server with a null
// output, started by with_pulse_server.sh, which runs this program. A 440 Hz
// tone of amplitude 0.5 (made with sox, played with paplay) goes into the
// default output while the meter reads it the way the music timer does
// (every 30 ms).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_meter.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr float kToneAmplitude = 0.5f;
constexpr double kToneHz = 440.0;
constexpr int kToneRate = 48000;
constexpr int kToneChannels = 2;
constexpr milliseconds kReadPeriod{30};       // the music timer's period
constexpr milliseconds kFirstDataWithin{8000};  // tone start + first fragment: ~1.5-1.9 s

// Runs a program to its end; returns its exit status (-1 if it could not run).
int RunProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A 20 s tone file, made once with sox (48 kHz stereo, 16-bit, amplitude 0.5).
const std::string& ToneFile() {
  static const std::string path = [] {
    char pattern[] = "/tmp/lumora-tone-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) return std::string();
    const std::string file = std::string(dir) + "/tone.wav";
    const int status = RunProgram({"sox", "-n", "-r", std::to_string(kToneRate), "-c",
                            std::to_string(kToneChannels), "-b", "16", file, "synth", "20",
                            "sine", std::to_string(static_cast<int>(kToneHz)), "vol",
                            std::to_string(kToneAmplitude)});
    return status == 0 ? file : std::string();
  }();
  return path;
}

// Plays the tone into the default output until destroyed. The player is a
// separate process (paplay): a second connection inside this process would
// share the client library's lock-free packet lists between two mainloop
// threads, which the thread sanitizer cannot follow.
class Tone {
 public:
  Tone() {
    std::vector<std::string> args{"paplay", ToneFile()};
    std::vector<char*> argv{args[0].data(), args[1].data(), nullptr};
    if (ToneFile().empty() ||
        posix_spawnp(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
      m_pid = -1;
  }
  ~Tone() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);  // the stream ends at once: the output falls silent
    int status = 0;
    waitpid(m_pid, &status, 0);
  }
  bool Failed() const {
    if (m_pid <= 0) return true;
    siginfo_t info{};  // ended early? (WNOWAIT: the destructor still reaps it)
    return waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid != 0;
  }

 private:
  pid_t m_pid = -1;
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

  // Last, because it ends the server: when the server goes away, reads fail
  // with a code and a peak of 0 (the meter is never re-created), and the
  // meter still ends cleanly.
  ASSERT_EQ(RunProgram({"pactl", "exit"}), 0);
  const auto start = Clock::now();
  float peak = -1.0f;
  code = plat::kAudioOk;
  while (Clock::now() - start < kFirstDataWithin) {
    code = meter->GetPeakValue(peak);
    if (code != plat::kAudioOk) break;
    std::this_thread::sleep_for(kReadPeriod);
  }
  EXPECT_EQ(code, plat::kAudioErrDisconnected);
  EXPECT_EQ(peak, 0.0f);
  meter->SetActive(false);
  meter->SetActive(true);
  meter.reset();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
