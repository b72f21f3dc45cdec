#include "app/main_window_control.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include "app/CLumora20Dlg.h"
#include "lighting/reports.h"
#include "platform/os_version.h"
#include "platform/qt/log_categories.h"

namespace {
// The off report that the link dropped behind an earlier write still under
// way (the last music frame, on a loaded machine) goes again every so often
// until the link takes it, for at most this long: the pad must not stay lit.
constexpr int kOffAgainPauseMs = 10;
constexpr int kOffAgainForMs = 1000;
}  // namespace

Lighting MainWindowControl::CurrentLighting() const {
  const CLumora20Dlg& w = m_window;
  Lighting l;
  l.wheel.hue = w.m_colorPicker.m_hue;
  l.wheel.saturation = w.m_colorPicker.m_saturation;
  l.wheel.value = w.m_colorPicker.m_value;
  l.wheel.hueMarker = w.m_colorPicker.m_hueMarker;
  l.wheel.satMarker = w.m_colorPicker.m_satMarker;
  l.brightness = w.m_brightnessSlider.m_value;
  l.interval = w.m_intervalSlider.m_value;
  // The switches, as the user sees and sets them (and as the record keeps them).
  l.zoneMask = w.m_rightSwitch.m_on + kZoneMaskLeft * w.m_leftSwitch.m_on;
  l.mode = w.m_mode;
  l.savedMode = w.m_savedMode;
  l.captureSound = w.m_captureSwitch.m_on == 1;
  l.left = {w.m_leftColor, w.m_leftMode, w.m_leftInterval};
  l.right = {w.m_rightColor, w.m_rightMode, w.m_rightInterval};
  return l;
}

WindowStatus MainWindowControl::Status() const {
  const CLumora20Dlg& w = m_window;
  WindowStatus s;
  s.connected = w.m_stateLamp.m_on == 1;
  s.padReady = w.m_powerButton.isEnabled() && w.m_deviceReady;
  // Shown (as in the About dialog) once the pad has settled after its
  // version report.
  if (w.m_deviceReady) s.firmwareVersion = w.m_firmwareMajor + QLatin1Char('.') + w.m_firmwareMinor;
  s.windowVisible = w.WindowSeen();  // as far as the platform can tell (Wayland says less)
  return s;
}

Refusal MainWindowControl::Usable(bool enabled) const {
  if (!enabled) return Refusal::kNotConnected;
  if (m_window.m_lightsHeldOff) return Refusal::kHeldOff;
  return Refusal::kNone;
}

// ---- The clicks --------------------------------------------------------------

void MainWindowControl::ClickZones(int mask) {
  Switch1* const switches[2] = {&m_window.m_leftSwitch, &m_window.m_rightSwitch};
  const bool want[2] = {(mask & kZoneMaskLeft) != 0, (mask & kZoneMaskRight) != 0};
  // As a user goes from one zone to the other: the new zone's switch on
  // first, then the old one's off (the window never lets the last one go).
  for (bool turnOn : {true, false}) {
    for (int i = 0; i < 2; ++i) {
      Switch1& s = *switches[i];
      if (want[i] != turnOn || (s.m_on == 1) == turnOn) continue;
      s.m_on = turnOn ? 1 : 0;  // the switch flips at the press
      s.Refresh();
      s.NotifyMainWindow(MSG_SWITCH1_TOGGLED, s.m_on);
    }
  }
}

void MainWindowControl::ClickLights(bool on) {
  MyButton2& toggle = m_window.m_powerButton;
  if ((toggle.m_on == 1) == on) return;  // already so: nothing to click
  toggle.m_on = on ? 1 : 0;              // the toggle flips at the release
  toggle.NotifyMainWindow(MSG_BUTTON2_TOGGLED, toggle.m_on);
  toggle.Refresh();
}

void MainWindowControl::ClickCapture(bool on) {
  Switch2& capture = m_window.m_captureSwitch;
  if ((capture.m_on == 1) == on) return;
  capture.m_on = on ? 1 : 0;
  capture.Refresh();
  capture.NotifyMainWindow(MSG_SWITCH2_TOGGLED, capture.m_on);
}

void MainWindowControl::ClickModeButton(int mode) {
  MyButton1& button = m_window.m_modeButtons[static_cast<std::size_t>(mode - kModeBright)];
  button.m_pressed = 1;  // the mode button clicks at the press
  button.Refresh();
  button.NotifyMainWindow(MSG_BUTTON1_CLICKED, 0);
}

Refusal MainWindowControl::ClickMode(int mode) {
  if (mode == kModeOff) return SetLights(false);
  if (mode < kModeBright || mode > kModeAuto2) return Refusal::kNone;
  MyButton1& button = m_window.m_modeButtons[static_cast<std::size_t>(mode - kModeBright)];
  if (const Refusal r = Usable(button.isEnabled()); r != Refusal::kNone) return r;
  if (m_window.m_captureSwitch.m_on) return Refusal::kMusicHoldsMode;
  ClickModeButton(mode);
  return Refusal::kNone;
}

Refusal MainWindowControl::SetLights(bool on) {
  if (const Refusal r = Usable(m_window.m_powerButton.isEnabled()); r != Refusal::kNone) return r;
  if (m_window.m_captureSwitch.m_on) return Refusal::kMusicHoldsMode;
  ClickLights(on);
  return Refusal::kNone;
}

Refusal MainWindowControl::SetZones(int mask) {
  for (const Switch1* s : {&m_window.m_leftSwitch, &m_window.m_rightSwitch}) {
    if (const Refusal r = Usable(s->isEnabled()); r != Refusal::kNone) return r;
  }
  ClickZones(mask);
  return Refusal::kNone;
}

Refusal MainWindowControl::PickColor(Rgb color, std::optional<int> zoneMask) {
  ColorPicker& wheel = m_window.m_colorPicker;
  if (const Refusal r = Usable(wheel.isEnabled()); r != Refusal::kNone) return r;
  if (zoneMask) {
    if (const Refusal r = SetZones(*zoneMask); r != Refusal::kNone) return r;
  }
  // The wheel is placed on the colour as a restore places it (the brightness
  // slider shows its value), but so that the wheel's own rounding gives the
  // colour back exactly; then the wheel's pick message.
  wheel.SetExactColor(color.r, color.g, color.b);
  m_window.ShowWheelBrightness();
  wheel.Refresh();
  wheel.NotifyMainWindow(MSG_COLOR_PICKED, wheel.PackedColor());
  return Refusal::kNone;
}

Refusal MainWindowControl::MoveBrightness(int value) {
  MySlider3& slider = m_window.m_brightnessSlider;
  if (const Refusal r = Usable(slider.isEnabled()); r != Refusal::kNone) return r;
  slider.ShowValue(value);
  slider.NotifyMainWindow(MSG_SLIDER_MOVED, slider.m_value);
  return Refusal::kNone;
}

Refusal MainWindowControl::MoveInterval(int value) {
  MySlider3& slider = m_window.m_intervalSlider;
  if (const Refusal r = Usable(slider.isEnabled()); r != Refusal::kNone) return r;
  if (slider.m_enabled != 1) return Refusal::kDisabled;
  slider.ShowValue(value);
  slider.NotifyMainWindow(MSG_SLIDER_MOVED, slider.m_value);
  return Refusal::kNone;
}

Refusal MainWindowControl::SetCaptureSound(bool on) {
  if (const Refusal r = Usable(m_window.m_captureSwitch.isEnabled()); r != Refusal::kNone) {
    return r;
  }
  // The window would answer with a message box.
  if (!plat::IsVersion6OrLater(m_window.m_osIndex)) return Refusal::kNotSupported;
  ClickCapture(on);
  return Refusal::kNone;
}

// ---- A whole lighting ------------------------------------------------------------

Refusal MainWindowControl::Apply(const Lighting& l) {
  CLumora20Dlg& w = m_window;
  if (const Refusal r = Usable(w.m_powerButton.isEnabled()); r != Refusal::kNone) return r;
  if (l.captureSound && !w.m_captureSwitch.m_on && !plat::IsVersion6OrLater(w.m_osIndex)) {
    return Refusal::kNotSupported;
  }
  // What the window holds first (a report of the pad's own state may have
  // changed it meanwhile), then the switch or toggle whose road sends it.
  w.m_zoneMask = l.zoneMask;
  w.ShowZoneSwitches(l.zoneMask);
  // The wheel and the brightness slider as `l` has them.
  const auto showWheel = [&] {
    w.m_colorPicker.m_hue = l.wheel.hue;
    w.m_colorPicker.m_saturation = l.wheel.saturation;
    w.m_colorPicker.m_value = l.wheel.value;
    w.m_colorPicker.m_hueMarker = l.wheel.hueMarker;
    w.m_colorPicker.m_satMarker = l.wheel.satMarker;
    w.m_colorPicker.Refresh();
    w.m_brightnessSlider.ShowValue(l.brightness);
  };
  showWheel();
  w.m_intervalSlider.ShowValue(l.interval);
  w.m_leftColor = l.left.color;
  w.m_rightColor = l.right.color;
  w.m_leftMode = l.left.mode;
  w.m_rightMode = l.right.mode;
  w.m_leftInterval = l.left.interval;
  w.m_rightInterval = l.right.interval;
  if (l.captureSound) {
    if (w.m_captureSwitch.m_on) {
      w.m_savedMode = l.mode;  // the mode that comes back at music mode's end
    } else {
      // Capture sound on keeps the window's mode as the one to come back to.
      w.m_mode = l.mode;
      ClickCapture(true);
    }
  } else if (l.LightsOn()) {
    if (w.m_captureSwitch.m_on) {
      w.m_savedMode = l.mode;  // music mode's end brings it back, and sends it
      ClickCapture(false);
    } else if (w.m_powerButton.m_on) {
      ClickModeButton(l.mode);  // the same mode again sends it again
    } else {
      w.m_savedMode = l.mode;
      ClickLights(true);
    }
    // Unused while the lights are lit (turning them off sets it anew), but
    // part of the value: kept as applied, so that the window's lighting is
    // then exactly `l` (a preset applied twice sends nothing the second time).
    w.m_savedMode = l.savedMode;
    // A colour mode's button gave the wheel's colour to the selected zones;
    // zones of two colours (picked one at a time) get theirs back the same
    // way, and the wheel and brightness slider then stand as `l` has them.
    if (w.m_leftColor != l.left.color || w.m_rightColor != l.right.color) {
      SetZoneColors(l.left.color, l.right.color);
      showWheel();
    }
  } else {
    TurnDark();
    w.m_savedMode = l.savedMode;
  }
  return Refusal::kNone;
}

Refusal MainWindowControl::SetZoneColors(Rgb left, Rgb right) {
  CLumora20Dlg& w = m_window;
  ColorPicker& wheel = w.m_colorPicker;
  if (const Refusal r = Usable(wheel.isEnabled()); r != Refusal::kNone) return r;
  if (w.m_captureSwitch.m_on) return Refusal::kMusicHoldsMode;
  const int mask = w.m_zoneMask;
  // One pick for the zones of `zoneMask`: the wheel placed exactly on the
  // colour, then its pick message, which stores it into those zones and, in
  // a colour mode, sends it to them.
  const auto pick = [&](int zoneMask, Rgb color) {
    w.m_zoneMask = zoneMask;
    wheel.SetExactColor(color.r, color.g, color.b);
    w.ShowWheelBrightness();
    wheel.Refresh();
    wheel.NotifyMainWindow(MSG_COLOR_PICKED, wheel.PackedColor());
  };
  if (left == right) {
    if (w.m_leftColor != left || w.m_rightColor != right) pick(kZoneMaskBoth, left);
  } else {
    if (w.m_leftColor != left) pick(kZoneMaskLeft, left);
    if (w.m_rightColor != right) pick(kZoneMaskRight, right);
  }
  w.m_zoneMask = mask;  // the switches never moved
  return Refusal::kNone;
}

bool MainWindowControl::PadBusy() const { return m_window.m_hid.WriteUnderWay(); }

// ---- Holding the lights off ------------------------------------------------------

void MainWindowControl::HoldLightsOff(bool held) { m_window.m_lightsHeldOff = held; }

void MainWindowControl::TurnDark() {
  CLumora20Dlg& w = m_window;
  const uint32_t dropsBefore = w.m_hid.m_droppedWrites.load(std::memory_order_relaxed);
  if (w.m_captureSwitch.m_on) {
    // Capture sound off first (the music frames stop); it would bring back
    // the mode kept under it, so that mode is set aside for the moment: the
    // switch's own road then ends dark and sends the off report.
    const int underMusic = w.m_savedMode;
    w.m_savedMode = kModeOff;
    ClickCapture(false);
    w.m_savedMode = underMusic;
  }
  ClickLights(false);
  // Both roads send one report, the off report; the link drops it when an
  // earlier write is still under way (a music frame that the writer has not
  // finished on a loaded machine): that frame would then be the pad's last
  // word, lit while the screen is locked.
  if (w.m_hid.m_droppedWrites.load(std::memory_order_relaxed) != dropsBefore) SendOffAgain();
}

void MainWindowControl::SendOffAgain() {
  CLumora20Dlg& w = m_window;
  QElapsedTimer since;
  since.start();
  while (since.elapsed() < kOffAgainForMs) {
    QThread::msleep(kOffAgainPauseMs);
    const uint32_t drops = w.m_hid.m_droppedWrites.load(std::memory_order_relaxed);
    w.SendLightingReport(kModeOff);
    // Handed over: written after the earlier write, and nothing follows it.
    if (w.m_hid.m_droppedWrites.load(std::memory_order_relaxed) == drops) return;
  }
  qCWarning(lcNight, "the pad took no off report within %d ms: it may stay lit", kOffAgainForMs);
}

bool MainWindowControl::PadTookOffReport() const {
  return m_window.m_offReportHandedOver && !m_window.m_hid.WriteUnderWay();
}

void MainWindowControl::ResendLighting() {
  // Music frames go out every 30 ms by themselves.
  if (!Status().padReady || m_window.m_captureSwitch.m_on) return;
  m_window.SendLightingReport(m_window.m_mode);
}

bool MainWindowControl::TrayReachable() const { return m_window.TrayReachable(); }
bool MainWindowControl::WindowShown() const { return m_window.isVisible(); }
void MainWindowControl::ShowMinimisedFromHidden() { m_window.ShowMinimisedFromHidden(); }

void MainWindowControl::ShowWindow() { m_window.ShowFromTray(); }

void MainWindowControl::Quit() {
  // After the reply of whoever asked has gone out.
  QTimer::singleShot(0, &m_window, [w = &m_window] { w->OnTrayExit(); });
}
