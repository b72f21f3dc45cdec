#include "desktop/bus_interface.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>

#include "app/CLumora20Dlg.h"
#include "desktop/night_watch.h"
#include "desktop/session_bus.h"
#include "lighting/reports.h"
#include "platform/os_version.h"
#include "scripting/remote_values.h"

namespace {

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The window's lighting toggle and mode buttons refuse while music mode is on.
const QString kMusicHoldsMode = QStringLiteral(
    "music mode is on: the mode buttons and the lights switch do nothing until it is "
    "switched off (SetMusicMode false)");
const QString kPadAbsent = QStringLiteral(
    "the pad is not connected: the window's controls are disabled until it is plugged in");

}  // namespace

QVariantMap WindowProperties(CLumora20Dlg& w) {
  QVariantMap p;
  p[QStringLiteral("Connected")] = w.m_stateLamp.m_on == 1;
  // Shown (as in the About dialog) once the pad has settled after its
  // version report.
  p[QStringLiteral("FirmwareVersion")] =
      w.m_deviceReady ? w.m_firmwareMajor + QLatin1Char('.') + w.m_firmwareMinor : QString();
  p[QStringLiteral("Mode")] = Q(remote::ModeName(w.m_mode));
  p[QStringLiteral("Zones")] = Q(remote::ZonesName(w.m_zoneMask));
  p[QStringLiteral("LeftColor")] = QString::fromStdString(remote::FormatColor(w.m_leftColor));
  p[QStringLiteral("RightColor")] = QString::fromStdString(remote::FormatColor(w.m_rightColor));
  p[QStringLiteral("Brightness")] = static_cast<uint>(w.m_brightnessSlider.m_value);
  p[QStringLiteral("Interval")] = static_cast<uint>(w.m_intervalSlider.m_value);
  p[QStringLiteral("LightsOn")] = w.m_powerButton.m_on == 1;
  p[QStringLiteral("MusicMode")] = w.m_captureSwitch.m_on == 1;
  p[QStringLiteral("WindowVisible")] = w.WindowSeen();
  return p;
}

BusInterface::BusInterface(SessionBus& bus, CLumora20Dlg& window)
    : QDBusAbstractAdaptor(bus.Root()), m_bus(bus), m_window(window) {
  m_window.m_onStateTouched = [this] { Publish(); };
}

BusInterface::~BusInterface() { m_window.m_onStateTouched = nullptr; }

bool BusInterface::Connected() const { return m_window.m_stateLamp.m_on == 1; }
QString BusInterface::FirmwareVersion() const {
  return WindowProperties(m_window)[QStringLiteral("FirmwareVersion")].toString();
}
QString BusInterface::Mode() const { return Q(remote::ModeName(m_window.m_mode)); }
QString BusInterface::Zones() const { return Q(remote::ZonesName(m_window.m_zoneMask)); }
QString BusInterface::LeftColor() const {
  return QString::fromStdString(remote::FormatColor(m_window.m_leftColor));
}
QString BusInterface::RightColor() const {
  return QString::fromStdString(remote::FormatColor(m_window.m_rightColor));
}
uint BusInterface::Brightness() const {
  return static_cast<uint>(m_window.m_brightnessSlider.m_value);
}
uint BusInterface::Interval() const { return static_cast<uint>(m_window.m_intervalSlider.m_value); }
bool BusInterface::LightsOn() const { return m_window.m_powerButton.m_on == 1; }
bool BusInterface::MusicMode() const { return m_window.m_captureSwitch.m_on == 1; }
bool BusInterface::WindowVisible() const { return m_window.WindowSeen(); }

void BusInterface::SetNightWatch(NightWatch* night) {
  m_night = night;
  if (m_night) m_night->onChanged = [this] { Publish(); };
}
bool BusInterface::LightsOffWhenLocked() const { return m_night && m_night->LightsOffWhenLocked(); }
bool BusInterface::LightsOffWhileAsleep() const {
  return m_night && m_night->LightsOffWhileAsleep();
}
bool BusInterface::StartAtLogin() const { return m_night && m_night->StartAtLogin(); }
void BusInterface::SetLightsOffWhenLocked(bool on) {
  if (m_night) m_night->SetLightsOffWhenLocked(on);
}
void BusInterface::SetLightsOffWhileAsleep(bool on) {
  if (m_night) m_night->SetLightsOffWhileAsleep(on);
}
void BusInterface::SetStartAtLogin(bool on) {
  if (m_night && !m_night->SetStartAtLogin(on)) {
    Fail("Failed", QStringLiteral("the autostart entry could not be changed (see the log)"));
  }
}

void BusInterface::Publish() {
  QVariantMap now = WindowProperties(m_window);
  now[QStringLiteral("LightsOffWhenLocked")] = LightsOffWhenLocked();
  now[QStringLiteral("LightsOffWhileAsleep")] = LightsOffWhileAsleep();
  now[QStringLiteral("StartAtLogin")] = StartAtLogin();
  if (m_published) {
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
      if (m_published->value(it.key()) != it.value()) changed.insert(it.key(), it.value());
    }
    m_bus.EmitPropertiesChanged(QString::fromLatin1(kBusInterfaceName), changed);
  }
  m_published = std::move(now);
}

bool BusInterface::Fail(const char* name, const QString& message) {
  if (m_bus.Root()->calledFromDBus()) {
    m_bus.Root()->sendErrorReply(QStringLiteral("org.lumora.Lumora1.Error.") + QLatin1String(name),
                                 message);
  }
  return false;
}

// ---- Clicks --------------------------------------------------------------------

bool BusInterface::ClickZones(int mask) {
  Switch1* const switches[2] = {&m_window.m_leftSwitch, &m_window.m_rightSwitch};
  const bool want[2] = {(mask & kZoneMaskLeft) != 0, (mask & kZoneMaskRight) != 0};
  for (Switch1* s : switches) {
    if (!s->isEnabled()) return Fail("NotConnected", kPadAbsent);
  }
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
  return true;
}

bool BusInterface::ClickLights(bool on) {
  MyButton2& toggle = m_window.m_powerButton;
  if (!toggle.isEnabled()) return Fail("NotConnected", kPadAbsent);
  if (m_window.m_captureSwitch.m_on) return Fail("Busy", kMusicHoldsMode);
  if ((toggle.m_on == 1) == on) return true;  // already so: nothing to click
  toggle.m_on = on ? 1 : 0;                   // the toggle flips at the release
  toggle.NotifyMainWindow(MSG_BUTTON2_TOGGLED, toggle.m_on);
  toggle.Refresh();
  return true;
}

// ---- Methods -------------------------------------------------------------------

void BusInterface::SetMode(const QString& mode) {
  const std::optional<int> code = remote::ParseMode(mode.toStdString());
  if (!code) {
    Fail("InvalidArgument", QStringLiteral("mode: '%1' is not one of %2")
                                .arg(mode, QString::fromStdString(remote::ModeList())));
    return;
  }
  if (*code == kModeOff) {
    ClickLights(false);
    return;
  }
  MyButton1& button = m_window.m_modeButtons[static_cast<std::size_t>(*code - kModeBright)];
  if (!button.isEnabled()) {
    Fail("NotConnected", kPadAbsent);
    return;
  }
  if (m_window.m_captureSwitch.m_on) {
    Fail("Busy", kMusicHoldsMode);
    return;
  }
  button.m_pressed = 1;  // the mode button clicks at the press
  button.Refresh();
  button.NotifyMainWindow(MSG_BUTTON1_CLICKED, 0);
}

void BusInterface::SetColor(const QString& color, const QString& zones) {
  const std::optional<Rgb> rgb = remote::ParseColor(color.toStdString());
  if (!rgb) {
    Fail("InvalidArgument", QStringLiteral("color: '%1' is not a colour #rrggbb").arg(color));
    return;
  }
  std::optional<int> mask;
  if (!zones.isEmpty()) {
    mask = remote::ParseZones(zones.toStdString());
    if (!mask) {
      Fail("InvalidArgument",
           QStringLiteral("zones: '%1' is not one of %2 (or empty for the selected zones)")
               .arg(zones, QString::fromStdString(remote::ZoneList())));
      return;
    }
  }
  ColorPicker& wheel = m_window.m_colorPicker;
  if (!wheel.isEnabled()) {
    Fail("NotConnected", kPadAbsent);
    return;
  }
  if (mask && !ClickZones(*mask)) return;
  // The wheel is placed on the colour as a restore places it (the brightness
  // slider shows its value), but so that the wheel's own rounding gives the
  // colour back exactly; then the wheel's pick message.
  wheel.SetExactColor(rgb->r, rgb->g, rgb->b);
  m_window.ShowWheelBrightness();
  wheel.Refresh();
  wheel.NotifyMainWindow(MSG_COLOR_PICKED, wheel.PackedColor());
}

void BusInterface::SetZones(const QString& zones) {
  const std::optional<int> mask = remote::ParseZones(zones.toStdString());
  if (!mask) {
    Fail("InvalidArgument", QStringLiteral("zones: '%1' is not one of %2")
                                .arg(zones, QString::fromStdString(remote::ZoneList())));
    return;
  }
  ClickZones(*mask);
}

void BusInterface::SetBrightness(uint brightness) {
  if (brightness > remote::kMaxBrightness) {
    Fail("InvalidArgument",
         QStringLiteral("brightness: %1 is not a whole number 0..100").arg(brightness));
    return;
  }
  MySlider3& slider = m_window.m_brightnessSlider;
  if (!slider.isEnabled()) {
    Fail("NotConnected", kPadAbsent);
    return;
  }
  slider.ShowValue(static_cast<int>(brightness));
  slider.NotifyMainWindow(MSG_SLIDER_MOVED, slider.m_value);
}

void BusInterface::SetInterval(uint interval) {
  if (interval > remote::kMaxInterval) {
    Fail("InvalidArgument",
         QStringLiteral("interval: %1 is not a whole number 0..255").arg(interval));
    return;
  }
  MySlider3& slider = m_window.m_intervalSlider;
  if (!slider.isEnabled()) {
    Fail("NotConnected", kPadAbsent);
    return;
  }
  if (slider.m_enabled != 1) {
    Fail("Disabled", QStringLiteral("the Interval slider is disabled while the lights are off, "
                                    "in Bright and in music mode; choose flash, breathe, auto1 "
                                    "or auto2 first"));
    return;
  }
  slider.ShowValue(static_cast<int>(interval));
  slider.NotifyMainWindow(MSG_SLIDER_MOVED, slider.m_value);
}

void BusInterface::SetLightsOn(bool on) { ClickLights(on); }

void BusInterface::SetMusicMode(bool on) {
  Switch2& capture = m_window.m_captureSwitch;
  if (!capture.isEnabled()) {
    Fail("NotConnected", kPadAbsent);
    return;
  }
  if (!plat::IsVersion6OrLater(m_window.m_osIndex)) {
    // The window would answer with a message box; a script gets the text.
    Fail("NotSupported", QStringLiteral("Current system is not supported!"));
    return;
  }
  if ((capture.m_on == 1) == on) return;
  capture.m_on = on ? 1 : 0;
  capture.Refresh();
  capture.NotifyMainWindow(MSG_SWITCH2_TOGGLED, capture.m_on);
}

void BusInterface::ShowWindow() { m_window.ShowFromTray(); }

void BusInterface::Quit() {
  // As the tray menu's Exit: at once, nothing saved, no question. After
  // this call's reply has gone out.
  QTimer::singleShot(0, &m_window, [w = &m_window] { w->OnTrayExit(); });
}
