// The scripted peak meter that stands in for the sound server in tests.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/sim_audio.h"

namespace {

// Seeds each peak with -1, so a read that leaves the value unset shows up in the result as -1
// rather than as a plausible level.
std::vector<float> ReadPeaks(plat::PeakMeter& meter, int count) {
  std::vector<float> peaks;
  for (int i = 0; i < count; ++i) {
    float peak = -1.0f;
    EXPECT_EQ(meter.GetPeakValue(peak), plat::kAudioOk);
    peaks.push_back(peak);
  }
  return peaks;
}

TEST(SimAudio, PlaysTheScriptThenRepeatsTheLastOrTheChosenPeak) {
  struct Case {
    std::vector<float> script;
    std::optional<float> afterEnd;
    std::vector<float> expected;
  };
  // Each case gives the script, the value used once it runs out, and the reads expected. With
  // nullopt the script's last value repeats (0.2, 0.2), and an empty script then reads 0.0.
  const Case cases[] = {
      {{0.0f, 0.5f, 0.2f}, std::nullopt, {0.0f, 0.5f, 0.2f, 0.2f, 0.2f}},
      {{0.0f, 0.5f, 0.2f}, 0.0f, {0.0f, 0.5f, 0.2f, 0.0f, 0.0f}},
      {{}, std::nullopt, {0.0f, 0.0f}},
      {{}, 1.0f, {1.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    plat::SimAudio audio;
    audio.SetPeaks(c.script, c.afterEnd);
    // Seeded with -99 so the test proves CreateMeter writes the code.
    int code = -99;
    auto meter = audio.CreateMeter(code);
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(code, plat::kAudioOk);
    EXPECT_EQ(ReadPeaks(*meter, static_cast<int>(c.expected.size())), c.expected);
  }
}

TEST(SimAudio, NewScriptRestartsAndFailedReadsGiveZeroWithoutAdvancing) {
  plat::SimAudio audio;
  int code = 0;
  auto meter = audio.CreateMeter(code);
  // The script is set after the meter exists, so a meter must see scripts set later.
  audio.SetPeaks({0.3f, 0.4f});
  EXPECT_EQ(ReadPeaks(*meter, 1), std::vector<float>{0.3f});

  audio.SetReadResult(plat::kAudioErrDisconnected);
  float peak = -1.0f;
  EXPECT_EQ(meter->GetPeakValue(peak), plat::kAudioErrDisconnected);
  EXPECT_EQ(peak, 0.0f);
  audio.SetReadResult(plat::kAudioOk);
  EXPECT_EQ(ReadPeaks(*meter, 1), std::vector<float>{0.4f});

  // A new script starts again from its first value, 0.9, not from where the old one stopped.
  audio.SetPeaks({0.9f, 0.1f});
  EXPECT_EQ(ReadPeaks(*meter, 2), (std::vector<float>{0.9f, 0.1f}));
  // Five reads: 1 + the failed one + 1 + 2, so a failed read is counted even though it does not
  // advance the script.
  EXPECT_EQ(audio.ReadCount(), 5);
}

TEST(SimAudio, FactoryFailsInNoServerModeAndMetersStartInactive) {
  plat::SimAudio audio;
  plat::PeakMeterFactory factory = audio.Factory();

  audio.SetNoServer(true);
  int code = 0;
  EXPECT_EQ(factory(code), nullptr);
  EXPECT_EQ(code, plat::kAudioErrNoServer);
  EXPECT_EQ(audio.MetersCreated(), 0);

  audio.SetNoServer(false);
  auto meter = factory(code);
  ASSERT_NE(meter, nullptr);
  EXPECT_EQ(code, plat::kAudioOk);
  EXPECT_FALSE(audio.Active());

  meter->SetActive(true);
  meter->SetActive(true);
  EXPECT_TRUE(audio.Active());
  meter->SetActive(false);
  EXPECT_FALSE(audio.Active());
  // Reading an inactive meter activates it, as the real one does.
  float peak = -1.0f;
  meter->GetPeakValue(peak);
  EXPECT_TRUE(audio.Active());
  // Two activations: the repeated SetActive(true) counts once, and the read after SetActive(false)
  // counts once more.
  EXPECT_EQ(audio.ActivationCount(), 2);
}

TEST(SimAudio, MeterOutlivesItsScriptObjectAndScriptChangesFromAnotherThread) {
  std::unique_ptr<plat::PeakMeter> meter;
  {
    plat::SimAudio audio;
    audio.SetPeaks({0.25f});
    int code = -99;
    meter = audio.Factory()(code);
    ASSERT_NE(meter, nullptr);
    // The writer keeps setting the same one-value script, so every read expects 0.25 however the
    // two threads interleave.
    std::thread writer([&audio] {
      for (int i = 0; i < 1000; ++i) audio.SetPeaks({0.25f});
    });
    for (int i = 0; i < 1000; ++i) {
      float peak = 0.0f;
      meter->GetPeakValue(peak);
      ASSERT_EQ(peak, 0.25f);
    }
    writer.join();
  }
  // This read comes after the SimAudio is destroyed and still gets the script's last value.
  EXPECT_EQ(ReadPeaks(*meter, 1), std::vector<float>{0.25f});
}

}  // namespace
