#include "lighting/music.h"

#include <gtest/gtest.h>

namespace {

TEST(MusicLevel, DeltaDoublingAndFloor) {
  struct {
    float previous, peak, level;
  } cases[] = {
      {0.5f, 0.5f, 127.5f},     // steady
      {0.0f, 0.5f, 382.5f},     // rise overshoots
      {0.5f, 0.2f, 0.0f},       // fall undershoots below 0: floored
      {0.295f, 0.3f, 77.775f},  // 0.005 is not doubled
      {0.0f, 1.0f, 765.0f},     // no upper bound
  };
  for (const auto& c : cases) {
    float previous = c.previous;
    EXPECT_NEAR(MusicLevel(c.peak, previous), c.level, 1e-3) << c.previous << " -> " << c.peak;
    EXPECT_EQ(previous, c.peak);
  }
}

TEST(MusicFrameColor, Table) {
  struct {
    float previous, peak, brightness;
    Rgb zone, expected;
  } cases[] = {
      {0.5f, 0.5f, 100, {255, 0, 0}, {127, 0, 0}},
      {1.0f, 1.0f, 100, {0, 0, 255}, {0, 0, 254}},  // 0.392156 is just under 100 / 255
      {0.0f, 0.5f, 100, {0, 255, 0}, {0, 255, 0}},  // value ~150 clamped: full colour
      {0.5f, 0.2f, 100, {255, 0, 0}, {0, 0, 0}},
      {0.295f, 0.3f, 100, {255, 0, 0}, {77, 0, 0}},
      {0.5f, 0.5f, 50, {255, 0, 0}, {63, 0, 0}},
      {0.5f, 0.5f, 100, {255, 255, 255}, {127, 127, 127}},  // grey pulses as grey
      {0.5f, 0.5f, 100, {60, 60, 60}, {127, 127, 127}},     // only hue and saturation used
      {0.5f, 0.5f, 100, {128, 0, 64}, {127, 0, 63}},
  };
  for (const auto& c : cases) {
    float previous = c.previous;
    const float level = MusicLevel(c.peak, previous);
    EXPECT_EQ(MusicFrameColor(level, c.brightness, c.zone), c.expected)
        << c.previous << " -> " << c.peak << " at " << c.brightness;
  }
}

// The value a level gives: 0.392156 per level step (just under 100 / 255, so
// a steady 0.5 is 49.99989, not 50, and truncates to channel 127), scaled by
// the wheel's brightness.
TEST(MusicFrameValue, JustUnderAHundredPerFullScale) {
  EXPECT_NEAR(MusicFrameValue(127.5f, 100.0f), 49.99989f, 2e-6f);
  EXPECT_NEAR(MusicFrameValue(255.0f, 100.0f), 99.99978f, 4e-6f);
  EXPECT_NEAR(MusicFrameValue(255.0f, 50.0f), 49.99989f, 2e-6f);
  EXPECT_EQ(MusicFrameValue(0.0f, 100.0f), 0.0f);
  EXPECT_NEAR(MusicFrameValue(765.0f, 100.0f), 299.99934f, 2e-5f);  // not capped here
}

}  // namespace
