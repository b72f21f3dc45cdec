/*
 * Exposes the window's state and controls as a D-Bus adaptor. Each method checks its arguments,
 * then calls the matching WindowControl operation, and a returned Refusal becomes a named error
 * reply through Refused and Fail. Properties are read from the window, from the NightWatch
 * preferences and from the Presets list. Publish gathers all of them into one map whenever the
 * window, the presets or the preferences change, and sends only the entries that differ from the
 * previous map. SetNightWatch and SetPresets attach these optional parts after construction: until
 * then, preference reads are false and preset calls fail.
 */
#include "desktop/bus_interface.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include "desktop/night_watch.h"
#include "desktop/presets.h"
#include "desktop/session_bus.h"
#include "lighting/reports.h"
#include "scripting/remote_values.h"

namespace {

// The string is built from the pointer and the size, so it does not depend on a terminating null,
// which a string_view need not have.
QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The window's lighting toggle and mode buttons refuse while music mode is on.
const QString kMusicHoldsMode = QStringLiteral(
    "music mode is on: the mode buttons and the lights switch do nothing until it is "
    "switched off (SetMusicMode false)");
const QString kPadAbsent = QStringLiteral(
    "the pad is not connected: the window's controls are disabled until it is plugged in");
const QString kIntervalDisabled = QStringLiteral(
    "the Interval slider is disabled while the lights are off, in Bright and in "
    "music mode; choose flash, breathe, auto1 or auto2 first");
const QString kHeldOff = QStringLiteral(
    "the lights are held off while the screen is locked or the computer sleeps: a change now "
    "would be undone when they come back, so none is made");
const QString kNoPreferences = QStringLiteral("the preferences are not kept in this run");

}  // namespace

// Lighting and status are each read once, so every value comes from the same moment. The keys must
// match the Q_PROPERTY names, because Publish compares and sends the map by these keys.
QVariantMap WindowProperties(const WindowControl& window) {
  const Lighting l = window.CurrentLighting();
  const WindowStatus s = window.Status();
  QVariantMap p;
  p[QStringLiteral("Connected")] = s.connected;
  p[QStringLiteral("FirmwareVersion")] = s.firmwareVersion;
  p[QStringLiteral("Mode")] = Q(remote::ModeName(l.mode));
  p[QStringLiteral("Zones")] = Q(remote::ZonesName(l.zoneMask));
  p[QStringLiteral("LeftColor")] = QString::fromStdString(remote::FormatColor(l.left.color));
  p[QStringLiteral("RightColor")] = QString::fromStdString(remote::FormatColor(l.right.color));
  p[QStringLiteral("Brightness")] = static_cast<uint>(l.brightness);
  p[QStringLiteral("Interval")] = static_cast<uint>(l.interval);
  p[QStringLiteral("LightsOn")] = l.LightsOn();
  p[QStringLiteral("MusicMode")] = l.captureSound;
  p[QStringLiteral("WindowVisible")] = s.windowVisible;
  return p;
}

// The first Publish after this only stores the map, since a PropertiesChanged needs earlier values
// to compare with.
BusInterface::BusInterface(SessionBus& bus, WindowControl& window)
    : QDBusAbstractAdaptor(bus.Root()), m_bus(bus), m_window(window) {
  connect(&m_window, &WindowControl::Changed, this, [this] { Publish(); });
}

bool BusInterface::Connected() const { return m_window.Status().connected; }
QString BusInterface::FirmwareVersion() const { return m_window.Status().firmwareVersion; }
QString BusInterface::Mode() const { return Q(remote::ModeName(m_window.CurrentLighting().mode)); }
QString BusInterface::Zones() const {
  return Q(remote::ZonesName(m_window.CurrentLighting().zoneMask));
}
QString BusInterface::LeftColor() const {
  return QString::fromStdString(remote::FormatColor(m_window.CurrentLighting().left.color));
}
QString BusInterface::RightColor() const {
  return QString::fromStdString(remote::FormatColor(m_window.CurrentLighting().right.color));
}
uint BusInterface::Brightness() const {
  return static_cast<uint>(m_window.CurrentLighting().brightness);
}
uint BusInterface::Interval() const {
  return static_cast<uint>(m_window.CurrentLighting().interval);
}
bool BusInterface::LightsOn() const { return m_window.CurrentLighting().LightsOn(); }
bool BusInterface::MusicMode() const { return m_window.CurrentLighting().captureSound; }
bool BusInterface::WindowVisible() const { return m_window.Status().windowVisible; }

// onChanged is assigned, not added to, so this replaces any callback set on that NightWatch
// before. Its preference changes then publish like the window's changes.
void BusInterface::SetNightWatch(NightWatch* night) {
  m_night = night;
  if (m_night) m_night->onChanged = [this] { Publish(); };
}
bool BusInterface::LightsOffWhenLocked() const { return m_night && m_night->LightsOffWhenLocked(); }
bool BusInterface::LightsOffWhileAsleep() const {
  return m_night && m_night->LightsOffWhileAsleep();
}
// Read from disk when asked (another program may have changed the entry);
// Publish, after every message the window handles, takes what was read last.
bool BusInterface::StartAtLogin() const { return m_night && m_night->ReadStartAtLogin(); }
bool BusInterface::OpenRgbServer() const { return m_night && m_night->OpenRgbServer(); }
// The NightWatch setters return an empty string when the preference was kept, and otherwise the
// reason it was not saved.
void BusInterface::Kept(const QString& why) {
  if (!why.isEmpty()) Fail("Failed", why);
}
void BusInterface::SetLightsOffWhenLocked(bool on) {
  Kept(m_night ? m_night->SetLightsOffWhenLocked(on) : kNoPreferences);
}
void BusInterface::SetLightsOffWhileAsleep(bool on) {
  Kept(m_night ? m_night->SetLightsOffWhileAsleep(on) : kNoPreferences);
}
void BusInterface::SetStartAtLogin(bool on) {
  Kept(m_night ? m_night->SetStartAtLogin(on) : kNoPreferences);
}
void BusInterface::SetOpenRgbServer(bool on) {
  Kept(m_night ? m_night->SetOpenRgbServer(on) : kNoPreferences);
}

void BusInterface::SetPresets(Presets* presets) {
  m_presets = presets;
  if (m_presets) connect(m_presets, &Presets::Changed, this, [this] { Publish(); });
}
QStringList BusInterface::PresetNames() const {
  return m_presets ? m_presets->Names() : QStringList();
}

// StartAtLogin comes from the value NightWatch holds, not from ReadStartAtLogin, so publishing
// never reads the disk. For example, if only Brightness moved from 40 to 60, the signal carries
// just Brightness=60.
void BusInterface::Publish() {
  QVariantMap now = WindowProperties(m_window);
  now[QStringLiteral("Presets")] = PresetNames();
  now[QStringLiteral("LightsOffWhenLocked")] = LightsOffWhenLocked();
  now[QStringLiteral("LightsOffWhileAsleep")] = LightsOffWhileAsleep();
  now[QStringLiteral("StartAtLogin")] = m_night && m_night->StartAtLogin();
  now[QStringLiteral("OpenRgbServer")] = OpenRgbServer();
  // On the first call nothing has been published yet, so the map is only kept.
  if (m_published) {
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
      // A key absent from the old map gives an invalid QVariant, so a newly added key always
      // counts as changed.
      if (m_published->value(it.key()) != it.value()) changed.insert(it.key(), it.value());
    }
    m_bus.EmitPropertiesChanged(QString::fromLatin1(kBusInterfaceName), changed);
  }
  m_published = std::move(now);
}

// The adaptor's calls are relayed through its parent object, so the D-Bus context is the root's.
// Outside a D-Bus call, no reply is sent and only false is returned.
bool BusInterface::Fail(const char* name, const QString& message) {
  if (m_bus.Root()->calledFromDBus()) {
    m_bus.Root()->sendErrorReply(QLatin1String(kBusErrorPrefix) + QLatin1String(name), message);
  }
  return false;
}

// With kNone no error is sent, so the call gets its normal empty reply.
void BusInterface::Refused(Refusal why) {
  switch (why) {
    case Refusal::kNone:
      return;
    case Refusal::kNotConnected:
      Fail("NotConnected", kPadAbsent);
      return;
    case Refusal::kMusicHoldsMode:
      Fail("Busy", kMusicHoldsMode);
      return;
    case Refusal::kDisabled:
      Fail("Disabled", kIntervalDisabled);
      return;
    // This text is fixed here, not taken from a constant shared with the window.
    case Refusal::kNotSupported:
      // The window would answer with a message box; a script gets the text.
      Fail("NotSupported", QStringLiteral("Current system is not supported!"));
      return;
    case Refusal::kHeldOff:
      Fail("HeldOff", kHeldOff);
      return;
  }
}

// ---- Methods -------------------------------------------------------------------

void BusInterface::SetMode(const QString& mode) {
  // An unknown name fails before the window is touched; the message lists the accepted names from
  // remote::ModeList.
  const std::optional<int> code = remote::ParseMode(mode.toStdString());
  if (!code) {
    Fail("InvalidArgument", QStringLiteral("mode: '%1' is not one of %2")
                                .arg(mode, QString::fromStdString(remote::ModeList())));
    return;
  }
  Refused(m_window.ClickMode(*code));
}

void BusInterface::SetColor(const QString& color, const QString& zones) {
  const std::optional<Rgb> rgb = remote::ParseColor(color.toStdString());
  if (!rgb) {
    Fail("InvalidArgument", QStringLiteral("color: '%1' is not a colour #rrggbb").arg(color));
    return;
  }
  // An empty zones argument leaves mask unset, so PickColor colours the zones already selected in
  // the window. "left", for instance, goes through ParseZones first.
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
  Refused(m_window.PickColor(*rgb, mask));
}

void BusInterface::SetZones(const QString& zones) {
  const std::optional<int> mask = remote::ParseZones(zones.toStdString());
  if (!mask) {
    Fail("InvalidArgument", QStringLiteral("zones: '%1' is not one of %2")
                                .arg(zones, QString::fromStdString(remote::ZoneList())));
    return;
  }
  Refused(m_window.SetZones(*mask));
}

void BusInterface::SetBrightness(uint brightness) {
  // The argument is unsigned, so only the upper bound needs a check, and the cast to int cannot
  // overflow once it passes.
  if (brightness > remote::kMaxBrightness) {
    Fail("InvalidArgument",
         QStringLiteral("brightness: %1 is not a whole number 0..100").arg(brightness));
    return;
  }
  Refused(m_window.MoveBrightness(static_cast<int>(brightness)));
}

void BusInterface::SetInterval(uint interval) {
  // Same pattern as brightness, with remote::kMaxInterval as the bound.
  if (interval > remote::kMaxInterval) {
    Fail("InvalidArgument",
         QStringLiteral("interval: %1 is not a whole number 0..255").arg(interval));
    return;
  }
  Refused(m_window.MoveInterval(static_cast<int>(interval)));
}

void BusInterface::SetLightsOn(bool on) { Refused(m_window.SetLights(on)); }

void BusInterface::SetMusicMode(bool on) { Refused(m_window.SetCaptureSound(on)); }

void BusInterface::ShowWindow() { m_window.ShowWindow(); }

// As the tray menu's Exit: at once, nothing saved, no question. After this
// call's reply has gone out.
void BusInterface::Quit() { m_window.Quit(); }

// ---- Presets ---------------------------------------------------------------------

void BusInterface::PresetFailed(const PresetAnswer& answer, const QString& name) {
  using Kind = PresetAnswer::Kind;
  // Each kind of preset answer maps onto one error name; kRefused reuses the window's refusal
  // errors.
  switch (answer.kind) {
    case Kind::kDone:
      return;
    case Kind::kRefused:
      Refused(answer.refusal);
      return;
    case Kind::kNotFound:
      Fail("NotFound", QStringLiteral("no preset is named '%1'").arg(name));
      return;
    // Both numbers in the message come from the constants that Presets enforces, so the text
    // follows any change to the limits.
    case Kind::kInvalidName:
      Fail("InvalidArgument",
           QStringLiteral("name: '%1' is no preset name: 1 to %2 characters, no line breaks or "
                          "control characters")
               .arg(name)
               .arg(kMaxPresetNameCodePoints));
      return;
    case Kind::kExists:
      Fail("InvalidArgument", QStringLiteral("a preset is named '%1' already").arg(name));
      return;
    case Kind::kFull:
      Fail("Failed",
           QStringLiteral("%1 presets are kept already; delete one first").arg(kMaxPresets));
      return;
    case Kind::kFailed:
      Fail("Failed", answer.why);
      return;
  }
}

// Without a Presets object, saving reports Failed while apply, delete and rename report NotFound.
void BusInterface::SavePreset(const QString& name) {
  if (!m_presets) {
    Fail("Failed", QStringLiteral("the presets are not kept in this run"));
    return;
  }
  PresetFailed(m_presets->Save(name), name);
}

void BusInterface::ApplyPreset(const QString& name) {
  if (!m_presets) {
    Fail("NotFound", QStringLiteral("no preset is named '%1'").arg(name));
    return;
  }
  PresetFailed(m_presets->Apply(name), name);
}

void BusInterface::DeletePreset(const QString& name) {
  if (!m_presets) {
    Fail("NotFound", QStringLiteral("no preset is named '%1'").arg(name));
    return;
  }
  PresetFailed(m_presets->Delete(name), name);
}

void BusInterface::RenamePreset(const QString& from, const QString& to) {
  if (!m_presets) {
    Fail("NotFound", QStringLiteral("no preset is named '%1'").arg(from));
    return;
  }
  const PresetAnswer answer = m_presets->Rename(from, to);
  // The name in the error depends on which side failed. Renaming "a" to "b" when "a" is missing
  // names "a"; when "b" already exists or is not a valid name, it names "b".
  PresetFailed(answer, answer.kind == PresetAnswer::Kind::kNotFound ? from : to);
}
