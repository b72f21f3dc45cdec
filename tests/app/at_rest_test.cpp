// What the window does while nothing moves: the preview's timer runs only
// while a zone animates and the window is seen, an unseen animation is caught
// up by the clock, and nothing repaints that did not change.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "lighting/input_report.h"
#include "window_harness.h"

namespace {

using Shown = std::array<int, 6>;  // left red, green, blue, right red, green, blue

Shown ShownOf(const CLumora20Dlg& d) {
  return {d.m_led.m_leftShown[0],  d.m_led.m_leftShown[1],  d.m_led.m_leftShown[2],
          d.m_led.m_rightShown[0], d.m_led.m_rightShown[1], d.m_led.m_rightShown[2]};
}

// ---- The events of a script, through the window's own message path ---------
// Each control changes its own state before it reports, as the real ones do.

enum class Event {
  kModeButton,    // arg 1..5: Bright .. Auto 2
  kLightsToggle,  // the power button flips
  kInterval,      // arg: the Interval slider's new value
  kPickColor,     // arg: index into kColors
  kZoneSwitch,    // arg 0 left, 1 right: the switch flips
  kCapture,       // the Capture sound switch flips
  kStateReport,   // arg: index into kReports, from the pad
  kHide,          // window hidden (to the tray)
  kShow,          // shown again (normal)
  kMinimise,      // minimised
};

struct Step {
  Event event;
  int arg = 0;
  int ticks = 0;  // tick slots (10 ms each) after the event
};

constexpr std::array<std::array<int, 3>, 5> kColors{
    {{255, 0, 0}, {0, 0, 255}, {100, 100, 100}, {0, 0, 0}, {30, 200, 90}}};

// State reports: wire zone, then right and left blocks (mode, r, g, b, Interval).
struct StateReport {
  uint8_t zone;
  std::array<uint8_t, 5> right, left;
};
const StateReport kReports[] = {
    {0, {3, 255, 0, 0, 0}, {3, 0, 255, 0, 0}},      // both Breathe, fastest
    {0, {1, 10, 20, 30, 50}, {1, 10, 20, 30, 50}},  // both Bright: nothing animates
    {2, {1, 0, 0, 0, 50}, {2, 255, 255, 0, 7}},     // left Flash, right Bright
    {1, {5, 0, 0, 0, 30}, {0, 0, 0, 0, 0}},         // right Auto 2 only
    {0, {9, 1, 2, 3, 4}, {4, 5, 6, 7, 255}},        // a mode no zone knows, and Auto 1 slow
    {0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},          // lights off
};

void SendStateReport(CLumora20Dlg& d, const StateReport& r) {
  uint8_t* in = d.m_hid.m_inReport;
  std::fill(in, in + MyHidClass::kReportBufferSize, uint8_t{0});
  in[kInputByteKind] = kInputKindState;
  std::copy(r.right.begin(), r.right.end(), in + kStateByteRight);
  std::copy(r.left.begin(), r.left.end(), in + kStateByteLeft);
  in[kStateByteZone] = r.zone;
  d.HandleMessage(MSG_HID_INPUT_READY, 0, 0);
}

void Apply(CLumora20Dlg& d, const Step& s, bool visibility) {
  switch (s.event) {
    case Event::kModeButton:
      d.m_modeButtons[static_cast<std::size_t>(s.arg - 1)].m_pressed = 1;
      d.HandleMessage(MSG_BUTTON1_CLICKED, IDC_MODE_BUTTON_FIRST + s.arg - 1, 0);
      break;
    case Event::kLightsToggle:
      d.m_powerButton.m_on ^= 1;
      d.HandleMessage(MSG_BUTTON2_TOGGLED, IDC_POWER_BUTTON, d.m_powerButton.m_on);
      break;
    case Event::kInterval:
      d.m_intervalSlider.m_value = s.arg;
      d.m_intervalSlider.PlaceKnob();
      d.HandleMessage(MSG_SLIDER_MOVED, IDC_INTERVAL_SLIDER, s.arg);
      break;
    case Event::kPickColor: {
      const auto& c = kColors[static_cast<std::size_t>(s.arg)];
      d.m_colorPicker.SetColor(static_cast<float>(c[0]), static_cast<float>(c[1]),
                               static_cast<float>(c[2]));
      d.HandleMessage(MSG_COLOR_PICKED, IDC_COLOR_PICKER, c[0] | (c[1] << 8) | (c[2] << 16));
      break;
    }
    case Event::kZoneSwitch: {
      Switch1& sw = s.arg == 0 ? d.m_leftSwitch : d.m_rightSwitch;
      sw.m_on ^= 1;
      d.HandleMessage(MSG_SWITCH1_TOGGLED, s.arg == 0 ? IDC_LEFT_SWITCH : IDC_RIGHT_SWITCH,
                      sw.m_on);
      break;
    }
    case Event::kCapture:
      d.m_captureSwitch.m_on ^= 1;
      d.HandleMessage(MSG_SWITCH2_TOGGLED, IDC_CAPTURE_SWITCH, d.m_captureSwitch.m_on);
      break;
    case Event::kStateReport:
      SendStateReport(d, kReports[s.arg]);
      break;
    // The program before this change ticked whatever the window did, so
    // hiding and showing are left out of the always-running schedule.
    case Event::kHide:
      if (visibility) d.hide();
      break;
    case Event::kShow:
      if (visibility) d.showNormal();
      break;
    case Event::kMinimise:
      if (visibility) d.showMinimized();
      break;
  }
}

// The shown colours at every tick slot of `script`, and whether the window
// was seen then. Always running: a tick at every slot, the window never
// hidden (the program as it was; its tick clock stands still, so only the
// slots tick). Gated: the window's own schedule on a clock that advances
// 10 ms a slot: at each slot while timer 3 is set, a preview frame (it runs
// the ticks due by then); an unseen window catches up by the clock. Events
// come at the time of the slot before theirs, after its frame. No event loop
// runs, so the real timers never fire: the slots are the only ticks.
struct Trace {
  std::vector<Shown> shown;
  std::vector<bool> seen;
  std::vector<bool> timerRan;
};

Trace Run(const std::vector<Step>& script, bool gated) {
  WindowHarness w({.padPlugged = false, .osIndex = 8});
  CLumora20Dlg& d = *w.window;
  int64_t now = 1'000'000;
  d.m_previewClock = [&now] { return now; };
  Trace t;
  for (const Step& s : script) {
    Apply(d, s, gated);
    for (int i = 0; i < s.ticks; ++i) {
      if (gated) now += 10;
      const bool timer = d.m_previewTimer.isActive();
      if (!gated) {
        d.PreviewTimerProc();
      } else if (timer) {
        d.PreviewFrame();
      }
      t.shown.push_back(ShownOf(d));
      t.seen.push_back(d.PreviewSeen());
      t.timerRan.push_back(timer);
    }
  }
  // A last show: an unseen animation catches up to the end of the script.
  if (gated && !d.PreviewSeen()) d.showNormal();
  t.shown.push_back(ShownOf(d));
  t.seen.push_back(true);
  t.timerRan.push_back(d.m_previewTimer.isActive());
  d.m_captureSwitch.m_on = 0;  // no music-mode pause at the end
  return t;
}

// Hand-made: each case where a count could go astray.
std::vector<Step> HandScript() {
  return {
      {Event::kInterval, 0, 5},       // Bright: nothing animates
      {Event::kModeButton, 3, 30},    // Breathe from Bright
      {Event::kModeButton, 2, 9},     // Flash while Breathe runs: the timer keeps its phase
      {Event::kInterval, 255, 40},    // a slow Flash, count at 40 of 85
      {Event::kLightsToggle, 0, 20},  // lights off: frozen counts
      {Event::kInterval, 0, 3},       // count now above the new threshold
      {Event::kLightsToggle, 0, 6},   // on again: the step comes at the first tick
      {Event::kZoneSwitch, 0, 4},     // left off: the right zone alone
      {Event::kModeButton, 5, 60},    // Auto 2 on the right only
      {Event::kZoneSwitch, 0, 7},     // left on again: Auto 2 restarts for both
      {Event::kCapture, 0, 25},       // music mode: the frames own the preview
      {Event::kCapture, 0, 15},       // off again: Auto 2 carries on
      {Event::kPickColor, 2, 3},
      {Event::kModeButton, 3, 12},   // grey Breathe
      {Event::kHide, 0, 37},         // hidden while breathing
      {Event::kStateReport, 2, 41},  // a report while hidden: left Flash, right Bright
      {Event::kShow, 0, 9},
      {Event::kMinimise, 0, 23},
      {Event::kStateReport, 1, 11},  // minimised, then nothing animates
      {Event::kStateReport, 3, 8},   // and then it does again
      {Event::kShow, 0, 30},
      {Event::kStateReport, 4, 30},   // an unknown mode beside a slow Auto 1
      {Event::kStateReport, 5, 10},   // all off
      {Event::kLightsToggle, 0, 10},  // on: the modes come back where they were
  };
}

// Random: any event, any gap, while seen; while unseen only what can reach
// a window nobody sees (the pad's reports, and showing it again).
std::vector<Step> RandomScript(unsigned seed, int length) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<Step> script;
  bool unseen = false;
  for (int i = 0; i < length; ++i) {
    Step s;
    const int gap = pick(4) == 0 ? 40 + pick(200) : pick(12);
    s.ticks = gap;
    if (unseen) {
      if (pick(3) == 0) {
        s.event = Event::kShow;
        unseen = false;
      } else {
        s.event = Event::kStateReport;
        s.arg = pick(static_cast<int>(std::size(kReports)));
      }
      script.push_back(s);
      continue;
    }
    switch (pick(16)) {
      case 0:
      case 1:
      case 2:
      case 3:
        s.event = Event::kModeButton;
        s.arg = 1 + pick(5);
        break;
      case 4:
      case 5:
        s.event = Event::kLightsToggle;
        break;
      case 6:
      case 7:
        s.event = Event::kInterval;
        s.arg = pick(4) == 0 ? 255 : pick(120);
        break;
      case 8:
        s.event = Event::kPickColor;
        s.arg = pick(static_cast<int>(kColors.size()));
        break;
      case 9:
      case 10:
        s.event = Event::kZoneSwitch;
        s.arg = pick(2);
        break;
      case 11:
        s.event = Event::kCapture;
        break;  // rare: switching music off pauses 100 ms
      case 12:
      case 13:
        s.event = Event::kStateReport;
        s.arg = pick(static_cast<int>(std::size(kReports)));
        break;
      case 14:
        s.event = Event::kHide;
        unseen = true;
        break;
      default:
        s.event = Event::kMinimise;
        unseen = true;
        break;
    }
    script.push_back(s);
  }
  return script;
}

void ExpectSameWhereSeen(const std::vector<Step>& script, const std::string& name) {
  const Trace always = Run(script, /*gated=*/false);
  const Trace gated = Run(script, /*gated=*/true);
  ASSERT_EQ(always.shown.size(), gated.shown.size());
  int skipped = 0, stopped = 0;
  for (std::size_t i = 0; i < always.shown.size(); ++i) {
    if (!gated.seen[i]) {
      ++skipped;  // nobody sees it: it only has to be right when seen again
      continue;
    }
    if (!gated.timerRan[i]) ++stopped;
    ASSERT_EQ(always.shown[i], gated.shown[i]) << name << ": tick slot " << i;
  }
  // The script did exercise both: slots without a timer, and unseen ones.
  EXPECT_GT(stopped, 0) << name;
  EXPECT_GT(skipped, 0) << name;
}

TEST(PreviewSchedule, GatedTimerShowsTickForTickWhatAnAlwaysRunningTimerShows) {
  ExpectSameWhereSeen(HandScript(), "hand-made script");
  for (unsigned seed : {1u, 2u, 3u}) {
    ExpectSameWhereSeen(RandomScript(seed, 150), "random script " + std::to_string(seed));
  }
}

TEST(PreviewSchedule, TimerRunsOnlyWhileAZoneAnimatesInSight) {
  WindowHarness w({.padPlugged = false, .osIndex = 8});
  CLumora20Dlg& d = *w.window;
  struct Case {
    int leftMode, rightMode, capture;
    bool timer;
  };
  const Case cases[] = {
      {1, 1, 0, false}, {0, 0, 0, false}, {0, 9, 0, false}, {2, 1, 0, true},
      {1, 3, 0, true},  {4, 0, 0, true},  {5, 5, 0, true},  {3, 3, 1, false},
  };
  EXPECT_FALSE(d.m_previewTimer.isActive());  // the defaults: both zones Bright
  for (const Case& c : cases) {
    d.m_leftMode = c.leftMode;
    d.m_rightMode = c.rightMode;
    d.m_captureSwitch.m_on = c.capture;
    d.SyncPreviewTimer();
    EXPECT_EQ(d.m_previewTimer.isActive(), c.timer) << c.leftMode << c.rightMode << c.capture;
    EXPECT_FALSE(d.m_catchUpTimer.isActive());
  }
  // Unseen: no ticks, only the coarse catch-up; seen again: ticks.
  d.m_leftMode = 3;
  d.m_captureSwitch.m_on = 0;
  d.SyncPreviewTimer();
  d.hide();
  EXPECT_FALSE(d.m_previewTimer.isActive());
  EXPECT_TRUE(d.m_catchUpTimer.isActive());
  d.show();
  EXPECT_TRUE(d.m_previewTimer.isActive());
  EXPECT_FALSE(d.m_catchUpTimer.isActive());
  d.showMinimized();
  EXPECT_FALSE(d.m_previewTimer.isActive());
  EXPECT_TRUE(d.m_catchUpTimer.isActive());
  d.m_leftMode = d.m_rightMode = 1;
  d.SyncPreviewTimer();
  EXPECT_FALSE(d.m_catchUpTimer.isActive());  // nothing animates: nothing at all
  d.showNormal();
  EXPECT_FALSE(d.m_previewTimer.isActive());
}

// `steps` Breathe steps from (level, falling), as the animation takes them.
void BreatheSteps(int& level, uint8_t& falling, int steps) {
  for (int i = 0; i < steps; ++i) {
    if (falling == 0) {
      if (++level >= 20) falling = 1;
    } else if (level > 0) {
      --level;
    } else {
      falling = 0;
    }
  }
}

TEST(PreviewSchedule, UnseenAnimationPaintsNothingAndCatchesUpByTheClock) {
  WindowHarness w({.padPlugged = false, .osIndex = 8});
  CLumora20Dlg& d = *w.window;
  int64_t now = 0;
  d.m_previewClock = [&now] { return now; };
  // Breathe on both zones at one step a tick, through the Breathe button.
  d.m_intervalSlider.m_value = 0;
  d.HandleMessage(MSG_SLIDER_MOVED, IDC_INTERVAL_SLIDER, 0);
  d.m_modeButtons[2].m_pressed = 1;
  d.HandleMessage(MSG_BUTTON1_CLICKED, IDC_MODE_BUTTON_FIRST + 2, 0);
  w.Pump(100);  // real ticks and paints
  d.hide();
  const int paints = d.m_led.PaintCount();
  int level = d.m_leftBreatheLevel;
  uint8_t falling = d.m_leftBreatheFalling;
  now += 1239;   // 123 ticks and a bit
  w.Pump(1300);  // the catch-up timer fires once on its own meanwhile
  EXPECT_EQ(d.m_led.PaintCount(), paints);
  d.show();
  BreatheSteps(level, falling, 123);
  EXPECT_EQ(d.m_leftBreatheLevel, level);
  EXPECT_EQ(d.m_leftBreatheFalling, falling);
  EXPECT_EQ(d.m_rightBreatheLevel, level);
  EXPECT_TRUE(QTest::qWaitFor([&] { return d.m_led.PaintCount() > paints; }, 1000));

  // A minimised window that stays clickable (without a window manager it
  // stays mapped): the owed ticks run before the Capture sound switch flips
  // at the press, so they still step the animation; after the press music
  // mode owns the preview.
  d.EnableControls(true);  // else the click asks for the pad
  d.showMinimized();
  EXPECT_EQ(d.m_leftBreatheLevel, level);  // nothing owed yet
  now += 29;  // three ticks owed (the clock keeps its phase: 1240, 1250, 1260 ms)
  const QPoint capture = d.m_captureSwitch.geometry().center();
  w.Press(capture.x(), capture.y());
  w.Release(capture.x(), capture.y());
  EXPECT_EQ(d.m_captureSwitch.m_on, 1);
  BreatheSteps(level, falling, 3);
  EXPECT_EQ(d.m_leftBreatheLevel, level);
  EXPECT_FALSE(d.m_catchUpTimer.isActive());  // music mode: nothing to catch up
  d.m_captureSwitch.m_on = 0;
}

// ---- Frames -------------------------------------------------------------------

// A user's action at `atMs` after the start, through the window's messages.
struct TimedEvent {
  int64_t atMs;
  std::function<void(CLumora20Dlg&)> apply;
};

void PressModeButton(CLumora20Dlg& d, int mode) {
  d.m_modeButtons[static_cast<std::size_t>(mode - 1)].m_pressed = 1;
  d.HandleMessage(MSG_BUTTON1_CLICKED, IDC_MODE_BUTTON_FIRST + mode - 1, 0);
}
void MoveInterval(CLumora20Dlg& d, int value) {
  d.m_intervalSlider.m_value = value;
  d.HandleMessage(MSG_SLIDER_MOVED, IDC_INTERVAL_SLIDER, value);
}

// The preview paints at the display's pace: each paint shows the newest state
// the 10 ms ticks produced by then (so never one they did not produce), no
// two paints fall in one display frame, and a tick's change is painted in its
// own frame or the next. Checked on a fake clock against the states of an
// always-running tick, for refresh rates slower and faster than the ticks.
// A script of mode and Interval changes whose steps come every tick, every
// few ticks and seldom, and the states an always-running 10 ms tick gives it.
const std::vector<TimedEvent>& FrameScript() {
  static const std::vector<TimedEvent> events = {
      {0, [](CLumora20Dlg& d) { PressModeButton(d, 3); }},     // Breathe, a step every tick
      {303, [](CLumora20Dlg& d) { MoveInterval(d, 255); }},    // Breathe, every 10 ticks
      {707, [](CLumora20Dlg& d) { PressModeButton(d, 2); }},   // Flash, every 85 ticks
      {2501, [](CLumora20Dlg& d) { MoveInterval(d, 40); }},    // Flash, every 13 ticks
      {3004, [](CLumora20Dlg& d) { PressModeButton(d, 5); }},  // Auto 2, every tick
  };
  return events;
}
constexpr int64_t kEndMs = 3600, kTicks = kEndMs / 10;

struct TickedStates {
  std::vector<Shown> states;  // [k]: after tick k and the events before tick k + 1
  std::vector<bool> changed;  // [k]: tick k changed what the preview shows
};

// The reference: ticks one after the other, the events between them.
TickedStates ReferenceStates() {
  const std::vector<TimedEvent>& events = FrameScript();
  TickedStates ref;
  WindowHarness w({.padPlugged = false, .osIndex = 8});
  CLumora20Dlg& r = *w.window;
  r.m_previewClock = [] { return int64_t{0}; };  // no tick of its own clock
  MoveInterval(r, 0);
  std::size_t next = 0;
  for (int64_t k = 0; k <= kTicks; ++k) {
    const Shown before = ShownOf(r);
    if (k > 0) r.PreviewTimerProc();
    ref.changed.push_back(k > 0 && ShownOf(r) != before);
    for (; next < events.size() && events[next].atMs < (k + 1) * 10; ++next) {
      events[next].apply(r);
    }
    ref.states.push_back(ShownOf(r));
  }
  return ref;
}

TEST(PreviewFrames, EachPaintShowsTheNewestTickedStateWithinAFrame) {
  const std::vector<TimedEvent>& events = FrameScript();
  const TickedStates ref = ReferenceStates();
  const std::vector<Shown>& states = ref.states;
  const std::vector<bool>& tickChanged = ref.changed;

  for (const double rate : {60.0, 144.0, 50.0}) {
    SCOPED_TRACE(rate);
    WindowHarness w({.padPlugged = false, .osIndex = 8});
    CLumora20Dlg& d = *w.window;
    const int64_t start = 5'000'000;
    int64_t now = start;
    d.m_previewClock = [&now] { return now; };
    d.m_refreshRate = [rate] { return rate; };
    const int64_t periodUs = d.PreviewFramePeriodUs();
    const auto frameOf = [&](int64_t t) { return (t - start) * 1000 / periodUs; };
    MoveInterval(d, 0);
    struct Paint {
      int64_t at;
      Shown shown;
    };
    std::vector<Paint> paints;
    std::size_t next = 0;
    int64_t armedAt = now, lastFrameAt = now - 1;
    for (;;) {
      const bool armed = d.m_previewTimer.isActive();
      const int64_t frameDue = armed ? armedAt + d.m_previewTimer.interval() : INT64_MAX;
      if (next < events.size() && start + events[next].atMs <= frameDue) {
        now = start + events[next].atMs;
        events[next++].apply(d);
      } else {
        ASSERT_TRUE(armed) << "nothing planned while the preview animates";
        if (frameDue > start + kEndMs) break;
        // Frames come on time here: each plans a later one.
        ASSERT_GT(frameDue, lastFrameAt) << "no progress at " << now;
        now = lastFrameAt = frameDue;
        const int before = d.m_led.PaintCount();
        d.PreviewFrame();
        if (d.m_led.PaintCount() != before) paints.push_back({now, ShownOf(d)});
      }
      armedAt = now;
    }
    ASSERT_GT(paints.size(), 50u);
    for (std::size_t i = 0; i < paints.size(); ++i) {
      const int64_t tick = (paints[i].at - start) / 10;
      ASSERT_EQ(paints[i].shown, states[static_cast<std::size_t>(tick)]) << "paint at " << tick;
      if (i > 0) {
        ASSERT_GT(frameOf(paints[i].at), frameOf(paints[i - 1].at)) << "two paints in a frame";
      }
    }
    for (int64_t k = 1; k <= kTicks; ++k) {
      if (!tickChanged[static_cast<std::size_t>(k)]) continue;
      const int64_t at = start + 10 * k;
      const auto paint =
          std::find_if(paints.begin(), paints.end(), [&](const Paint& p) { return p.at >= at; });
      if (paint == paints.end()) {
        // Only a change in the last frame may be still unpainted at the end.
        EXPECT_GE(frameOf(at) + 1, frameOf(now)) << "tick " << k;
        continue;
      }
      EXPECT_LE(frameOf(paint->at), frameOf(at) + 1) << "tick " << k << " painted late";
    }
  }
}

// Wayland: the compositor gives the frames (QWindow::requestUpdate). As Qt
// does it: after a paint (a commit) the next frame waits for the
// compositor's frame callback, at its next refresh; with no callback
// pending a frame comes at once. While nothing of the window is shown (here
// 1000..2400 ms, as while minimised) the compositor sends no callback. The
// same checks as above, and: once a paint waits for a callback that does not
// come, nothing more is painted (at most the one frame Qt gave at once) and
// timer 3 does not go on waking; the first frame after paints the newest
// state. The compositor's refresh grid is not the clock's (3 ms off).
TEST(PreviewFrames, CompositorFramesPaintTheNewestStateAndNothingWhileNoneCome) {
  const std::vector<TimedEvent>& events = FrameScript();
  const TickedStates ref = ReferenceStates();
  constexpr int64_t kDarkFromMs = 1000, kDarkUntilMs = 2400;
  for (const double rate : {60.0, 144.0}) {
    SCOPED_TRACE(rate);
    WindowHarness w({.padPlugged = false, .osIndex = 8});
    CLumora20Dlg& d = *w.window;
    const int64_t start = 5'000'000;
    int64_t now = start;
    d.m_previewClock = [&now] { return now; };
    d.m_refreshRate = [rate] { return rate; };
    const int64_t periodUs = d.PreviewFramePeriodUs();
    // Refresh n of the compositor at start + 3 ms + n periods (whole ms, up).
    const auto refreshAfter = [&](int64_t t) {  // the first refresh strictly after t
      const int64_t n = ((t - start - 3) * 1000) / periodUs + 1;
      return start + 3 + (n * periodUs + 999) / 1000;
    };
    const auto frameOf = [&](int64_t t) { return ((t - start - 3) * 1000) / periodUs; };
    const auto dark = [&](int64_t t) {
      return t >= start + kDarkFromMs && t < start + kDarkUntilMs;
    };
    bool asked = false;
    int64_t askedAt = 0;
    d.m_requestFrame = [&] {
      asked = true;
      askedAt = now;
    };
    // The frame callback of the last commit: when it comes (none pending:
    // INT64_MAX). Callbacks due while unseen come at the first refresh after.
    int64_t callbackAt = INT64_MAX;
    const auto callbackFor = [&](int64_t commitAt) {
      const int64_t at = refreshAfter(commitAt);
      return dark(at) ? refreshAfter(start + kDarkUntilMs - 1) : at;
    };
    MoveInterval(d, 0);
    struct Paint {
      int64_t at;
      Shown shown;
    };
    std::vector<Paint> paints;
    std::size_t next = 0;
    int timerWakesInDark = 0, framesNow = 0;
    int64_t armedAt = now, lastFrameAt = 0;
    for (;;) {
      const bool armed = d.m_previewTimer.isActive();
      const int64_t timerDue = armed ? armedAt + d.m_previewTimer.interval() : INT64_MAX;
      const int64_t frameAt = !asked ? INT64_MAX : callbackAt != INT64_MAX ? callbackAt : askedAt;
      const int64_t eventAt = next < events.size() ? start + events[next].atMs : INT64_MAX;
      const int64_t first = std::min({eventAt, timerDue, frameAt, callbackAt});
      ASSERT_NE(first, INT64_MAX) << "nothing planned while the preview animates";
      if (first > start + kEndMs) break;
      ASSERT_GE(first, now);
      now = first;
      if (frameAt == first) {
        // A frame that paints nothing must not ask for the next at once (it
        // would come at once again: a busy loop until the tick is due).
        framesNow = now == lastFrameAt ? framesNow + 1 : 1;
        lastFrameAt = now;
        ASSERT_LE(framesNow, 2) << "frames asked in a loop at " << now - start << " ms";
        asked = false;
        callbackAt = INT64_MAX;
        const int before = d.m_led.PaintCount();
        d.PreviewFrame();  // what the window's UpdateRequest does
        if (d.m_led.PaintCount() != before) {
          paints.push_back({now, ShownOf(d)});
          callbackAt = callbackFor(now);
        }
      } else if (callbackAt == first) {
        callbackAt = INT64_MAX;  // nobody asked: the callback goes unused
        continue;                // nothing of the window ran
      } else if (eventAt == first) {
        events[next++].apply(d);
      } else {
        if (dark(now)) ++timerWakesInDark;
        ASSERT_TRUE(QMetaObject::invokeMethod(&d.m_previewTimer, "timeout"));
      }
      armedAt = now;  // every road above plans timer 3 anew (SyncPreviewTimer)
    }
    ASSERT_GT(paints.size(), 50u);
    for (std::size_t i = 0; i < paints.size(); ++i) {
      const int64_t tick = (paints[i].at - start) / 10;
      ASSERT_EQ(paints[i].shown, ref.states[static_cast<std::size_t>(tick)]) << "paint at " << tick;
      if (i > 0) {
        ASSERT_GT(frameOf(paints[i].at), frameOf(paints[i - 1].at)) << "two paints in a frame";
      }
    }
    // Unseen: one frame at most (Qt's at once), one wake of timer 3 at most.
    EXPECT_LE(
        std::count_if(paints.begin(), paints.end(), [&](const Paint& p) { return dark(p.at); }), 1);
    EXPECT_LE(timerWakesInDark, 1);
    // The first frame after the dark paints at once (the steps went on).
    const auto after = std::find_if(paints.begin(), paints.end(),
                                    [&](const Paint& p) { return p.at >= start + kDarkUntilMs; });
    ASSERT_NE(after, paints.end());
    EXPECT_EQ(after->at, refreshAfter(start + kDarkUntilMs - 1));
    for (int64_t k = 1; k <= kTicks; ++k) {
      const int64_t at = start + 10 * k;
      if (!ref.changed[static_cast<std::size_t>(k)] || dark(at)) continue;
      const auto paint =
          std::find_if(paints.begin(), paints.end(), [&](const Paint& p) { return p.at >= at; });
      if (paint == paints.end()) {
        EXPECT_GE(frameOf(at) + 1, frameOf(now)) << "tick " << k;
        continue;
      }
      EXPECT_LE(frameOf(paint->at), frameOf(at) + 1) << "tick " << k << " painted late";
    }
  }
}

// ---- Repaints ----------------------------------------------------------------

// Paints so far of every skinned control of the window, in child order.
std::vector<int> PaintCounts(CLumora20Dlg& d) {
  std::vector<int> counts;
  for (const SkinControl* c : d.findChildren<SkinControl*>()) counts.push_back(c->PaintCount());
  return counts;
}

TEST(Repaints, NoControlRepaintsWhileWhatItShowsStaysTheSame) {
  WindowHarness w({.osIndex = 8});
  ASSERT_TRUE(w.WaitReady());
  CLumora20Dlg& d = *w.window;
  w.Pump(200);
  const auto quiet = [&](const char* what, const std::function<void()>& action) {
    const std::vector<int> before = PaintCounts(d);
    action();
    w.Pump(200);
    EXPECT_EQ(PaintCounts(d), before) << what;
  };
  quiet("attached, Bright", [] {});
  quiet("the same state report again", [&] {
    w.ClearOutputs();
    w.pad->QueueStateReport();
    // Acknowledged: handled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.pad->Outputs().empty(); }, 2000));
  });

  // The brightness knob (at the right end for the pad's full red) held and
  // dragged on past the end of its track.
  const int knobX = d.m_brightnessSlider.m_knobX, knobY = 331 + d.m_brightnessSlider.m_knobY;
  w.Press(knobX, knobY);
  w.Move(340, knobY);
  w.Pump(50);
  quiet("a drag held against the end", [&] {
    w.Move(345, knobY);
    w.Move(352, knobY);
  });
  w.Release(352, knobY);

  // The same hue picked twice on the wheel's right half ring.
  const QPoint hue(181 + 115, 38 + 142);
  w.Click(hue.x(), hue.y());
  w.Pump(50);
  quiet("the same colour picked again", [&] { w.Click(hue.x(), hue.y()); });

  // Music mode at a steady level: after the first frames the preview's
  // colours stay, and so does everything else.
  const QPoint capture = d.m_captureSwitch.geometry().center();
  w.Click(capture.x(), capture.y());
  ASSERT_EQ(d.m_captureSwitch.m_on, 1);
  w.Pump(200);
  quiet("music mode, steady level", [] {});
  w.Click(capture.x(), capture.y());
}

TEST(Repaints, BreathingRepaintsOnlyThePreviewAtMostOnceAFrame) {
  WindowHarness w({.osIndex = 8});
  ASSERT_TRUE(w.WaitReady());
  CLumora20Dlg& d = *w.window;
  d.m_intervalSlider.m_value = 0;
  d.HandleMessage(MSG_SLIDER_MOVED, IDC_INTERVAL_SLIDER, 0);
  d.m_modeButtons[2].m_pressed = 1;
  d.HandleMessage(MSG_BUTTON1_CLICKED, IDC_MODE_BUTTON_FIRST + 2, 0);
  w.Pump(100);
  std::vector<int> before = PaintCounts(d);
  const int ledBefore = d.m_led.PaintCount();
  QElapsedTimer wall;
  wall.start();
  w.Pump(500);
  const qint64 elapsed = wall.elapsed();
  std::vector<int> after = PaintCounts(d);
  const int ledPaints = d.m_led.PaintCount() - ledBefore;
  EXPECT_GT(ledPaints, 0);
  // Breathe steps every 10 ms tick; the screen shows one picture a frame.
  EXPECT_LE(ledPaints, elapsed * 1000 / d.PreviewFramePeriodUs() + 1);
  // Everything but the preview stayed as it was.
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (d.findChildren<SkinControl*>()[static_cast<qsizetype>(i)] == &d.m_led) continue;
    EXPECT_EQ(after[i], before[i]) << "control " << i;
  }
}

}  // namespace
