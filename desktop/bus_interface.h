// The scripting interface org.lumora.Lumora1 on the session bus, at
// kBusObjectPath under kBusServiceName (session_bus.h).
//
// A call is a click, made through the window's one way in (WindowControl):
// each method does to the window's control what the user's click does, so
// the window, the preview, the pad and the saved record agree, and what the
// window refuses is refused:
//   NotConnected     the pad is absent, so the control is disabled
//   Busy             music mode is on: the mode buttons and the lights switch
//                    reset themselves and do nothing
//   Disabled         the Interval slider is disabled (lights off, Bright,
//                    music mode) and ignores the mouse
//   NotSupported     music mode is not available on this system
//   HeldOff          the lights are held off (the screen is locked, the
//                    computer asleep): a change now would be undone when they
//                    come back, so none is made
//   InvalidArgument  a value the control cannot take (the message names the
//                    argument and what is accepted); a preset name that is
//                    no name or already another preset's
//   NotFound         no preset of that name
//   Failed           a preference or the presets could not be saved
// each as org.lumora.Lumora1.Error.<name>. The read-only properties follow
// the window; PropertiesChanged goes out after every change, whatever made it.
#pragma once
#include <QDBusAbstractAdaptor>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

#include "desktop/window_control.h"
#include "scripting/bus_names.h"

class NightWatch;
class Presets;
class SessionBus;

// Every property's current value, by its interface name.
QVariantMap WindowProperties(const WindowControl& window);

class BusInterface : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.lumora.Lumora1")
  Q_PROPERTY(bool Connected READ Connected)
  Q_PROPERTY(QString FirmwareVersion READ FirmwareVersion)
  Q_PROPERTY(QString Mode READ Mode)
  Q_PROPERTY(QString Zones READ Zones)
  Q_PROPERTY(QString LeftColor READ LeftColor)
  Q_PROPERTY(QString RightColor READ RightColor)
  Q_PROPERTY(uint Brightness READ Brightness)
  Q_PROPERTY(uint Interval READ Interval)
  Q_PROPERTY(bool LightsOn READ LightsOn)
  Q_PROPERTY(bool MusicMode READ MusicMode)
  Q_PROPERTY(bool WindowVisible READ WindowVisible)
  // The preferences (NightWatch), read-write.
  Q_PROPERTY(bool LightsOffWhenLocked READ LightsOffWhenLocked WRITE SetLightsOffWhenLocked)
  Q_PROPERTY(bool LightsOffWhileAsleep READ LightsOffWhileAsleep WRITE SetLightsOffWhileAsleep)
  Q_PROPERTY(bool StartAtLogin READ StartAtLogin WRITE SetStartAtLogin)
  Q_PROPERTY(bool OpenRgbServer READ OpenRgbServer WRITE SetOpenRgbServer)
  // The presets' names, in the order they were saved (Presets).
  Q_PROPERTY(QStringList Presets READ PresetNames)

 public:
  // Made as a child of bus.Root(), before bus.Export(); publishes at every
  // Changed() of `window`, which must outlive it.
  BusInterface(SessionBus& bus, WindowControl& window);

  bool Connected() const;
  QString FirmwareVersion() const;
  QString Mode() const;
  QString Zones() const;
  QString LeftColor() const;
  QString RightColor() const;
  uint Brightness() const;
  uint Interval() const;
  bool LightsOn() const;
  bool MusicMode() const;
  bool WindowVisible() const;
  // The preferences; false (and writes refused) until SetNightWatch. A
  // write that is not saved answers the call with Error.Failed and why
  // (through BusProperties, session_bus.h).
  void SetNightWatch(NightWatch* night);
  bool LightsOffWhenLocked() const;
  bool LightsOffWhileAsleep() const;
  bool StartAtLogin() const;
  bool OpenRgbServer() const;
  void SetLightsOffWhenLocked(bool on);
  void SetLightsOffWhileAsleep(bool on);
  void SetStartAtLogin(bool on);
  void SetOpenRgbServer(bool on);
  // The presets; none (and every call refused) until SetPresets.
  void SetPresets(Presets* presets);
  QStringList PresetNames() const;

 public slots:
  void SetMode(const QString& mode);
  void SetColor(const QString& color, const QString& zones);
  void SetZones(const QString& zones);
  void SetBrightness(uint brightness);
  void SetInterval(uint interval);
  void SetLightsOn(bool on);
  void SetMusicMode(bool on);
  void ShowWindow();
  void Quit();
  // Keeps the window's lighting under `name` (replacing a preset of that name).
  void SavePreset(const QString& name);
  // Makes the preset the window's lighting, as clicks would; refused where a
  // click is (and in music mode unless the preset turns Capture sound off).
  void ApplyPreset(const QString& name);
  void DeletePreset(const QString& name);
  void RenamePreset(const QString& from, const QString& to);

 private:
  // Answers a presets call that was not done.
  void PresetFailed(const struct PresetAnswer& answer, const QString& name);
  // Compares the properties with those last published and sends
  // PropertiesChanged with the ones that differ (the first call only keeps
  // them).
  void Publish();
  // Answers the call with org.lumora.Lumora1.Error.<name>; returns false so
  // callers can `return Fail(...)` from a check.
  bool Fail(const char* name, const QString& message);
  // Answers the call with the error that says why the window refused.
  void Refused(Refusal why);
  // Fails the call with `why` unless it is empty (a preference kept).
  void Kept(const QString& why);

  SessionBus& m_bus;
  WindowControl& m_window;
  std::optional<QVariantMap> m_published;
  NightWatch* m_night = nullptr;
  Presets* m_presets = nullptr;
};
