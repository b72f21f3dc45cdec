/*
 * Steps each lighting animation one tick per call and checks when it reports a redraw, what colour
 * it leaves in the output, and how its counters, level and stage move. The step functions take
 * their state by reference, so each test keeps that state in locals across calls. StepZone gets
 * the same state through ZoneVars::Refs and picks the animation by mode.
 */
#include "lighting/animation.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const Rgb kRed{255, 0, 0};
const Rgb kBlack{0, 0, 0};

// Ticks from one step to the next (the count starts at 0).
template <typename StepFn>
int TicksPerStep(StepFn step) {
  // Counts calls until step returns true; a step that never fires within 999 calls gives -1, which
  // fails every expectation.
  for (int tick = 1; tick < 1000; ++tick)
    if (step()) return tick;
  return -1;
}

TEST(Thresholds, FlashBreatheAuto) {
  // The table fits a Flash period of interval / 3 with a floor of 2, and interval / 25 with a
  // floor of 1 for the others: 9 gives 3 and 1, 50 gives 16 and 2.
  struct {
    int interval, flash, slow;
  } cases[] = {{0, 2, 1},  {5, 2, 1},  {6, 2, 1},   {9, 3, 1},
               {24, 8, 1}, {25, 8, 1}, {50, 16, 2}, {255, 85, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interval);
    int ticks = 0, stage = 0, level = 0;
    uint8_t flag = 0;
    AutoRgb rgb{kAutoRgbStart, kAutoRgbStart, kAutoRgbStart};
    Rgb shown;
    EXPECT_EQ(TicksPerStep([&] { return StepFlash(ticks, flag, c.interval, kRed, shown); }),
              c.flash);
    ticks = 0;
    EXPECT_EQ(
        TicksPerStep([&] { return StepBreathe(ticks, flag, level, c.interval, kRed, shown); }),
        c.slow);
    ticks = 0;
    EXPECT_EQ(TicksPerStep([&] { return StepAuto(ticks, stage, rgb, c.interval, shown); }), c.slow);
    ticks = 0;
    EXPECT_EQ(TicksPerStep([&] { return StepAutoLagging(ticks, stage, rgb, c.interval, shown); }),
              c.slow);
  }
}

TEST(Flash, AlternatesAndReadsTheColourAtEachStep) {
  int ticks = 0;
  uint8_t dark = 0;
  Rgb shown{1, 2, 3};
  // With interval 0, the first call of each Flash period only counts and returns false; the second
  // toggles dark and redraws.
  EXPECT_FALSE(StepFlash(ticks, dark, 0, kRed, shown));
  EXPECT_EQ(shown, (Rgb{1, 2, 3}));  // untouched between steps
  EXPECT_TRUE(StepFlash(ticks, dark, 0, kRed, shown));
  EXPECT_EQ(shown, kBlack);
  EXPECT_EQ(dark, 1);
  // Counting call: the next step lights up with the colour passed at that call, not the one passed
  // when it went dark.
  StepFlash(ticks, dark, 0, kRed, shown);
  EXPECT_TRUE(StepFlash(ticks, dark, 0, Rgb{0, 9, 0}, shown));  // a newly picked colour
  EXPECT_EQ(shown, (Rgb{0, 9, 0}));
  EXPECT_EQ(dark, 0);

  // An Interval lowered below the running count steps at the next tick.
  ticks = 40;
  // Interval 50 gives a period of 16, so a count of 40 is already past it: the call fires and
  // restarts the count at 0.
  EXPECT_TRUE(StepFlash(ticks, dark, 50, kRed, shown));
  EXPECT_EQ(ticks, 0);
}

TEST(Breathe, LevelSequenceAndColours) {
  int ticks = 0, level = 0;
  uint8_t falling = 0;
  Rgb shown;
  std::vector<int> levels;
  std::vector<Rgb> colours;
  // Interval 0 steps every call, so 43 calls trace one 41-step breath and the first two steps of
  // the next.
  for (int i = 0; i < 43; ++i) {
    ASSERT_TRUE(StepBreathe(ticks, falling, level, 0, kRed, shown));
    levels.push_back(level);
    colours.push_back(shown);
  }
  std::vector<int> expected;
  for (int l = 1; l <= 20; ++l) expected.push_back(l);
  for (int l = 19; l >= 0; --l) expected.push_back(l);
  expected.insert(expected.end(), {0, 1, 2});  // 0 twice, 20 once: 41 steps per breath
  EXPECT_EQ(levels, expected);

  // Level 10 of 20 on 255 gives 127.5, truncated to 127.
  EXPECT_EQ(colours[9], (Rgb{127, 0, 0}));  // level 10
  EXPECT_EQ(colours[19], kRed);             // level 20
  EXPECT_EQ(colours[39], kBlack);           // level 0

  // A grey dims as grey; a dimmed colour keeps its hue.
  level = 10;
  // falling set to 1 makes the next step go from 10 down to 9.
  falling = 1;
  ASSERT_TRUE(StepBreathe(ticks, falling, level, 0, Rgb{100, 100, 100}, shown));
  EXPECT_EQ(shown, (Rgb{45, 45, 45}));  // level 9: 9 x 39.2157 / 20 of 255
  // Level 8 scales each channel by 8 / 20: 200 gives 80 and 100 gives 40, so the 2:1 ratio between
  // green and blue survives.
  ASSERT_TRUE(StepBreathe(ticks, falling, level, 0, Rgb{0, 200, 100}, shown));
  EXPECT_EQ(shown, (Rgb{0, 80, 40}));  // level 8
}

TEST(Auto, CycleFromBlue) {
  int ticks = 0, stage = 0;
  AutoRgb rgb{kAutoRgbStart, kAutoRgbStart, kAutoRgbStart};
  Rgb shown;
  ASSERT_TRUE(StepAuto(ticks, stage, rgb, 0, shown));
  EXPECT_EQ(shown, (Rgb{0, 0, 255}));
  EXPECT_EQ(stage, 1);
  for (int i = 0; i < 51; ++i) StepAuto(ticks, stage, rgb, 0, shown);
  EXPECT_EQ(shown, (Rgb{0, 255, 255}));
  EXPECT_EQ(stage, 1);  // the 52nd step only moves the stage
  StepAuto(ticks, stage, rgb, 0, shown);
  EXPECT_EQ(shown, (Rgb{0, 255, 255}));
  EXPECT_EQ(stage, 2);

  // The stage colours every 52 steps, back to blue after 312.
  const Rgb stageEnds[] = {{0, 255, 0}, {255, 255, 0}, {255, 0, 0}, {255, 0, 255}, {0, 0, 255}};
  for (const Rgb& end : stageEnds) {
    for (int i = 0; i < 52; ++i) StepAuto(ticks, stage, rgb, 0, shown);
    EXPECT_EQ(shown, end);
  }
  EXPECT_EQ(stage, 1);

  // A stage outside 0..6 changes nothing but still redraws.
  stage = 9;
  ASSERT_TRUE(StepAuto(ticks, stage, rgb, 0, shown));
  EXPECT_EQ(stage, 9);
  EXPECT_EQ(shown, (Rgb{0, 0, 255}));
}

TEST(Auto, Auto2LeftZoneRunsOneStageBehind) {
  int rTicks = 0, rStage = 0, lTicks = 0, lStage = 0;
  AutoRgb rRgb{kAutoRgbStart, kAutoRgbStart, kAutoRgbStart}, lRgb = rRgb;
  std::vector<Rgb> right, left;
  for (int i = 0; i < 1 + 312 * 2; ++i) {
    Rgb r, l;
    StepAuto(rTicks, rStage, rRgb, 0, r);
    StepAutoLagging(lTicks, lStage, lRgb, 0, l);
    right.push_back(r);
    left.push_back(l);
  }
  EXPECT_EQ(right[0], (Rgb{0, 0, 255}));
  // The lagging zone starts on magenta, the last stage colour before the cycle returns to blue.
  EXPECT_EQ(left[0], (Rgb{255, 0, 255}));
  // From step 1 on, the left zone shows what the right one showed 52 steps, one stage, earlier.
  for (std::size_t i = 1; i + 52 < left.size(); ++i) ASSERT_EQ(left[i + 52], right[i]) << i;
}

// Refs binds StepZone to these fields, so a step's progress persists into the next call and the
// tick sum below can read it back.
struct ZoneVars {
  int flashTicks = 0;
  uint8_t flashDark = 0;
  int breatheTicks = 0;
  uint8_t breatheFalling = 0;
  int breatheLevel = 0;
  int auto1Ticks = 0, auto1Step = 0;
  AutoRgb auto1Rgb{kAutoRgbStart, kAutoRgbStart, kAutoRgbStart};
  int auto2Ticks = 0, auto2Step = 0;
  AutoRgb auto2Rgb{kAutoRgbStart, kAutoRgbStart, kAutoRgbStart};
  ZoneAnimationRefs Refs() {
    return {.flashTicks = flashTicks,
            .flashDark = flashDark,
            .breatheTicks = breatheTicks,
            .breatheFalling = breatheFalling,
            .breatheLevel = breatheLevel,
            .auto1Ticks = auto1Ticks,
            .auto1Step = auto1Step,
            .auto1Rgb = auto1Rgb,
            .auto2Ticks = auto2Ticks,
            .auto2Step = auto2Step,
            .auto2Rgb = auto2Rgb};
  }
};

TEST(StepZone, DispatchesByMode) {
  // Modes 0 and 1, and the out-of-range 6 and -1, never redraw, leave shown alone and advance no
  // counter.
  for (int mode : {0, 1, 6, -1}) {
    ZoneVars v;
    Rgb shown{7, 7, 7};
    for (int i = 0; i < 100; ++i) ASSERT_FALSE(StepZone(mode, 0, kRed, true, v.Refs(), shown));
    EXPECT_EQ(shown, (Rgb{7, 7, 7}));
    EXPECT_EQ(v.flashTicks + v.breatheTicks + v.auto1Ticks + v.auto2Ticks, 0) << mode;
  }
  // Mode 3's first level, 1 of 20 on 255, gives 12.75, truncated to 12; mode 4 shows blue even on
  // the left zone, and only mode 5 lags there.
  struct {
    int mode;
    bool left;
    Rgb firstShown;
  } cases[] = {{2, true, kBlack},
               {3, false, Rgb{12, 0, 0}},
               {4, true, Rgb{0, 0, 255}},
               {5, false, Rgb{0, 0, 255}},
               {5, true, Rgb{255, 0, 255}}};
  for (const auto& c : cases) {
    ZoneVars v;
    Rgb shown;
    bool redrawn = false;
    for (int tick = 0; tick < 2 && !redrawn; ++tick)  // Flash needs 2 ticks, the others 1
      redrawn = StepZone(c.mode, 0, kRed, c.left, v.Refs(), shown);
    ASSERT_TRUE(redrawn) << c.mode;
    EXPECT_EQ(shown, c.firstShown) << c.mode << " left " << c.left;
  }
}

}  // namespace
