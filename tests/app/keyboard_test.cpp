// The window without a mouse: Tab reaches the operable controls in reading
// order (and skips the disabled ones), and each key road sends the pad the
// same reports, leaves the same state and saves the same record as the mouse
// road it stands for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "window_harness.h"

namespace {

// What a road leaves behind, for comparing two roads.
struct Outcome {
  std::vector<Bytes> reports;  // every report the pad received after it was ready
  std::vector<double> state;   // the lighting state and what the controls hold
  std::string record;          // the settings record a close would save
  std::string modal;           // the class of a dialog the road opened, if any

  bool operator==(const Outcome&) const = default;
};

std::vector<double> StateOf(const CLumora20Dlg& d) {
  std::vector<double> s = {
      double(d.m_mode),
      double(d.m_zoneMask),
      double(d.m_leftSwitch.m_on),
      double(d.m_rightSwitch.m_on),
      double(d.m_captureSwitch.m_on),
      double(d.m_powerButton.m_on),
      double(d.m_brightnessSlider.m_value),
      double(d.m_intervalSlider.m_value),
      double(d.m_intervalSlider.m_enabled),
      double(d.m_colorPicker.m_hue),
      double(d.m_colorPicker.m_saturation),
      double(d.m_colorPicker.m_value),
      double(d.m_fileMenu.isVisible()),
      double(d.m_leftColor.r),
      double(d.m_leftColor.g),
      double(d.m_leftColor.b),
      double(d.m_rightColor.r),
      double(d.m_rightColor.g),
      double(d.m_rightColor.b),
  };
  for (const MyButton1& b : d.m_modeButtons) s.push_back(b.m_pressed);
  for (int v : d.m_colorPicker.m_hueMarker) s.push_back(v);
  for (int v : d.m_colorPicker.m_satMarker) s.push_back(v);
  return s;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `road` on a fresh window with the pad ready (and the window active,
// for the keys), and collects what it left.
Outcome RunRoad(const std::function<void(WindowHarness&)>& road) {
  TempDir folder("lumora-keys");
  WindowHarness::Options options;
  options.settingsFolder = folder.Path();
  WindowHarness w(options);
  EXPECT_TRUE(w.WaitReady());
  EXPECT_TRUE(w.WaitActive());
  w.ClearOutputs();
  Outcome out;
  const auto seen = w.ExpectModal([&] { road(w); });
  if (seen) out.modal = seen->className.toStdString();
  out.reports = w.Outputs(9);  // the lighting bytes; the rest stays as it was
  out.state = StateOf(*w.window);
  w.window->SaveSettings();
  out.record = ReadFile(folder.Path() + "/LumoraData.bin");
  return out;
}

// Window point of a control's client point.
QPoint At(const QWidget& control, int x, int y) {
  return control.geometry().topLeft() + QPoint(x, y);
}
QPoint Centre(const QWidget& control) { return control.geometry().center(); }

void ClickAt(WindowHarness& w, QPoint p) { w.Click(p.x(), p.y()); }

// Where a drag on `slider` must be to give `value` (the drag maps x 65..295
// onto 0..max, in single precision).
int DragXFor(const MySlider3& slider, int value) {
  for (int x = 65; x <= 295; ++x) {
    if (static_cast<int>(static_cast<float>(x - 65) * static_cast<float>(slider.m_max) / 230.0f) ==
        value)
      return x;
  }
  ADD_FAILURE() << "no drag x gives " << value;
  return 65;
}

// A mouse drag of a slider's knob through the given values, one move each.
void DragSlider(WindowHarness& w, MySlider3& slider, const std::vector<int>& values) {
  QPoint at = At(slider, slider.m_knobX, slider.m_knobY);
  w.Press(at.x(), at.y());
  for (int v : values) {
    at = At(slider, DragXFor(slider, v), 25);
    w.Move(at.x(), at.y());
  }
  w.Release(at.x(), at.y());  // where the last move went: no further move
}

// The slider's up (+1) or down (-1) arrow, clicked.
void ClickArrow(WindowHarness& w, MySlider3& slider, int direction) {
  ClickAt(w, At(slider, 320, direction > 0 ? 8 : 40));
}

struct Case {
  const char* name;
  std::function<void(WindowHarness&)> keys;
  std::function<void(WindowHarness&)> mouse;
  // Music mode runs on: its frames (one report per zone, 30 ms apart) come
  // as often as time allows, so only the other reports are compared.
  bool musicFrames = false;
};

// The reports without the music frames: every other report of these roads
// addresses both zones (wire zone code 0 in byte 2).
std::vector<Bytes> WithoutMusicFrames(const std::vector<Bytes>& reports) {
  std::vector<Bytes> kept;
  for (const Bytes& r : reports)
    if (r.size() > 2 && r[2] == 0) kept.push_back(r);
  return kept;
}

void TabAndPress(WindowHarness& w, QWidget& control, int key) {
  ASSERT_TRUE(w.TabTo(&control));
  w.Key(key);
}

// A road of keys pressed on controls, beside the mouse road that clicks the
// same controls at their centres. The keys Tab to each control, or press
// again in place where the control is the one before.
using ControlOf = std::function<QWidget&(CLumora20Dlg&)>;
struct Press {
  ControlOf control;
  int key;
};
Case Presses(const char* name, std::vector<Press> presses) {
  return {name,
          [presses](WindowHarness& w) {
            const QWidget* last = nullptr;
            for (const Press& p : presses) {
              QWidget& control = p.control(*w.window);
              if (&control == last)
                w.Key(p.key);
              else
                TabAndPress(w, control, p.key);
              last = &control;
            }
          },
          [presses](WindowHarness& w) {
            for (const Press& p : presses) ClickAt(w, Centre(p.control(*w.window)));
          }};
}
ControlOf ModeButton(std::size_t i) {
  return [i](CLumora20Dlg& d) -> QWidget& { return d.m_modeButtons[i]; };
}
// The menu opened and driven by `keys` from the menu button, beside the
// mouse road that opens it with a click and clicks the menu at `row` (a point
// in the menu's own pixels).
Case MenuKeys(const char* name, std::vector<int> keys, QPoint row) {
  return {name,
          [keys](WindowHarness& w) {
            ASSERT_TRUE(w.TabTo(&w.window->m_menuButton));
            for (int k : keys) w.Key(k);
          },
          [row](WindowHarness& w) {
            ClickAt(w, Centre(w.window->m_menuButton));
            ClickAt(w, At(w.window->m_fileMenu, row.x(), row.y()));
          }};
}
const ControlOf kLights = [](CLumora20Dlg& d) -> QWidget& { return d.m_powerButton; };
const ControlOf kLeftLed = [](CLumora20Dlg& d) -> QWidget& { return d.m_leftSwitch; };
const ControlOf kRightLed = [](CLumora20Dlg& d) -> QWidget& { return d.m_rightSwitch; };

}  // namespace

// Space and Enter press the buttons and flip the switches; arrows, Page Up /
// Down and Home / End move the sliders; the menu opens with Enter, moves with
// the arrows, chooses with Enter and closes with Escape.
TEST(KeyboardRoads, EachKeyRoadMatchesItsMouseRoad) {
  const std::vector<Case> cases = {
      Presses("Space on Flash", {{ModeButton(1), Qt::Key_Space}}),
      Presses("Enter on Auto 2 twice",
              {{ModeButton(4), Qt::Key_Return}, {ModeButton(4), Qt::Key_Enter}}),
      Presses("Space on the lights toggle, twice",
              {{kLights, Qt::Key_Space}, {kLights, Qt::Key_Space}}),
      Presses("Space on Left LED, then Right LED",
              {{kLeftLed, Qt::Key_Space}, {kRightLed, Qt::Key_Space}}),
      {"Space on Capture sound, then Bright (refused in music mode)",
       [](WindowHarness& w) {
         TabAndPress(w, w.window->m_captureSwitch, Qt::Key_Space);
         w.Key(Qt::Key_Space);
         TabAndPress(w, w.window->m_captureSwitch, Qt::Key_Space);  // on again
         w.Key(Qt::Key_Tab, Qt::ShiftModifier);                     // back to Auto 2
         w.Key(Qt::Key_Tab, Qt::ShiftModifier);                     // Auto 1
         w.Key(Qt::Key_Space);
       },
       [](WindowHarness& w) {
         for (int i = 0; i < 3; ++i) ClickAt(w, Centre(w.window->m_captureSwitch));
         ClickAt(w, Centre(w.window->m_modeButtons[3]));
       },
       true},
      {"brightness: Right, Up at the top, Left, Page Down, Home, End",
       [](WindowHarness& w) {
         ASSERT_TRUE(w.TabTo(&w.window->m_brightnessSlider));
         for (int k : {Qt::Key_Right, Qt::Key_End, Qt::Key_Up, Qt::Key_Left, Qt::Key_PageDown,
                       Qt::Key_Home, Qt::Key_Down})
           w.Key(k);
       },
       [](WindowHarness& w) {
         MySlider3& s = w.window->m_brightnessSlider;
         ClickArrow(w, s, +1);
         DragSlider(w, s, {100});
         ClickArrow(w, s, +1);
         ClickArrow(w, s, -1);
         DragSlider(w, s, {s.m_value - 10, 0});
         ClickArrow(w, s, -1);
       }},
      {"Interval: ignored in Bright, then in Flash End, Page Down, Left",
       [](WindowHarness& w) {
         ASSERT_TRUE(w.TabTo(&w.window->m_intervalSlider));
         w.Key(Qt::Key_End);  // Bright has no speed: the slider takes nothing
         TabAndPress(w, w.window->m_modeButtons[1], Qt::Key_Space);
         ASSERT_TRUE(w.TabTo(&w.window->m_intervalSlider));
         for (int k : {Qt::Key_End, Qt::Key_PageDown, Qt::Key_Left}) w.Key(k);
       },
       [](WindowHarness& w) {
         MySlider3& s = w.window->m_intervalSlider;
         DragSlider(w, s, {255});  // refused: the knob is not grabbed
         ClickAt(w, Centre(w.window->m_modeButtons[1]));
         DragSlider(w, s, {255, 245});
         ClickArrow(w, s, -1);
       }},
      MenuKeys("menu: Enter opens, Enter chooses Save Current Color",
               {Qt::Key_Return, Qt::Key_Return}, QPoint(60, 14)),
      MenuKeys("menu: Down, Down, Up, End, Up, Enter chooses About",
               {Qt::Key_Enter, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Up,
                Qt::Key_Space},
               QPoint(60, 72)),
      {"menu: Escape closes it choosing nothing",
       [](WindowHarness& w) {
         ASSERT_TRUE(w.TabTo(&w.window->m_menuButton));
         w.Key(Qt::Key_Return);
         w.Key(Qt::Key_Down);
         w.Key(Qt::Key_Escape);
         EXPECT_EQ(QApplication::focusWidget(), &w.window->m_menuButton);
         w.Key(Qt::Key_Escape);  // on to the window, which ignores it
       },
       [](WindowHarness& w) {
         ClickAt(w, Centre(w.window->m_menuButton));
         ClickAt(w, QPoint(80, 250));  // below the menu
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome keys = RunRoad(c.keys);
    const Outcome mouse = RunRoad(c.mouse);
    if (c.musicFrames) {
      EXPECT_EQ(WithoutMusicFrames(keys.reports), WithoutMusicFrames(mouse.reports));
    } else {
      EXPECT_EQ(keys.reports, mouse.reports);
    }
    EXPECT_EQ(keys.state, mouse.state);
    EXPECT_EQ(keys.record, mouse.record);
    EXPECT_EQ(keys.modal, mouse.modal);
  }
}

// Arrow keys on the colour wheel: each step is a pick that a click on the
// ring gives too, with the same hue or saturation, marker and report.
TEST(KeyboardRoads, WheelStepsArePicksAClickGivesToo) {
  // Per step: which half and the (dx, dy) of a click that picks the same.
  std::vector<std::pair<bool, QPoint>> clicks;
  // The wheel starts red: hue 0, saturation 100 (the top of the left half),
  // so the first Up is at its end: it picks the top again, as a click there.
  const std::vector<int> keys = {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Up,
                                 Qt::Key_Down,  Qt::Key_Down,  Qt::Key_Up};
  const Outcome byKeys = RunRoad([&](WindowHarness& w) {
    ColorPicker& wheel = w.window->m_colorPicker;
    ASSERT_TRUE(w.TabTo(&wheel));
    const wheel::Geometry g;
    for (int key : keys) {
      const float hue = wheel.m_hue, saturation = wheel.m_saturation;
      const std::size_t reportsBefore = w.Outputs().size();
      w.Key(key);
      EXPECT_EQ(w.Outputs().size(), reportsBefore + 1) << "one pick, one report";
      const bool hueKey = key == Qt::Key_Right || key == Qt::Key_Left;
      const float moved = hueKey ? wheel.m_hue - hue : wheel.m_saturation - saturation;
      const bool up = key == Qt::Key_Right || key == Qt::Key_Up;
      if (!hueKey && up && saturation == 100.0f) {
        EXPECT_EQ(moved, 0.0f) << "beyond the end";
      } else {
        EXPECT_GT(up ? moved : -moved, 0.0f) << "the step went the wrong way or nowhere";
      }
      // A point on the ring (100 < r < 131) whose click picks the same.
      bool found = false;
      for (int dy = 131; dy >= -131 && !found; --dy) {
        for (int adx = 1; adx <= 131 && !found; ++adx) {
          const int r = static_cast<int>(std::sqrt(double(adx * adx + dy * dy)));
          if (r <= 99 || r >= 132) continue;
          if (hueKey) {
            const auto pick = wheel::PickHueAt(adx, dy, g);
            found = pick.hue == wheel.m_hue && pick.marker == wheel.m_hueMarker;
            if (found) clicks.emplace_back(true, QPoint(adx, dy));
          } else {
            const auto pick = wheel::PickSaturationAt(-adx, dy, g);
            found = pick.saturation == wheel.m_saturation && pick.marker == wheel.m_satMarker;
            if (found) clicks.emplace_back(false, QPoint(-adx, dy));
          }
        }
      }
      ASSERT_TRUE(found) << "no click on the ring picks what the key did";
    }
  });
  ASSERT_EQ(clicks.size(), keys.size());
  const Outcome byMouse = RunRoad([&](WindowHarness& w) {
    ColorPicker& wheel = w.window->m_colorPicker;
    for (const auto& [hueHalf, d] : clicks) {
      ClickAt(w, At(wheel, wheel.m_centerX + d.x(), wheel.m_centerY - d.y()));
    }
  });
  EXPECT_EQ(byKeys.reports, byMouse.reports);
  EXPECT_EQ(byKeys.state, byMouse.state);
  EXPECT_EQ(byKeys.record, byMouse.record);
}

// Tab and Shift+Tab go through the operable controls in reading order and
// wrap; without a pad only the menu button (never disabled) takes the focus.
TEST(KeyboardFocus, TabFollowsReadingOrderAndSkipsDisabledControls) {
  WindowHarness w;
  ASSERT_TRUE(w.WaitReady());
  ASSERT_TRUE(w.WaitActive());
  CLumora20Dlg& d = *w.window;
  const std::vector<QWidget*> order = {
      &d.m_menuButton,     &d.m_colorPicker,    &d.m_brightnessSlider, &d.m_intervalSlider,
      &d.m_leftSwitch,     &d.m_rightSwitch,    &d.m_modeButtons[0],   &d.m_modeButtons[1],
      &d.m_modeButtons[2], &d.m_modeButtons[3], &d.m_modeButtons[4],   &d.m_captureSwitch,
      &d.m_powerButton};
  // The first Tab shows where the focus is without moving it.
  w.Key(Qt::Key_Tab);
  std::vector<QWidget*> forward = {QApplication::focusWidget()};
  for (std::size_t i = 1; i <= order.size(); ++i) {
    w.Key(Qt::Key_Tab);
    forward.push_back(QApplication::focusWidget());
  }
  std::vector<QWidget*> expected = order;
  expected.push_back(order.front());  // wraps
  EXPECT_EQ(forward, expected);
  std::vector<QWidget*> backward;
  for (std::size_t i = 0; i < order.size(); ++i) {
    w.Key(Qt::Key_Tab, Qt::ShiftModifier);
    backward.push_back(QApplication::focusWidget());
  }
  std::vector<QWidget*> reversed(order.rbegin(), order.rend());
  EXPECT_EQ(backward, reversed);

  // Unplugged: the operable controls are disabled and Tab never lands on one.
  w.pad->Unplug();
  ASSERT_TRUE(w.WaitDetached());
  for (int i = 0; i < 4; ++i) {
    w.Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &d.m_menuButton);
  }
  w.ClearOutputs();
  w.Key(Qt::Key_Space);  // the menu button works without a pad
  EXPECT_TRUE(d.m_fileMenu.isVisible());
  w.Key(Qt::Key_Escape);
  EXPECT_FALSE(d.m_fileMenu.isVisible());
  EXPECT_TRUE(w.Outputs().empty());
}
