// The hours nobody looks at the window: the session's lock, the machine's
// sleep and the login; and, as the keeper of the preferences file, the switch
// of the OpenRGB SDK server (desktop/openrgb_server.h, which the application
// object starts and stops as it changes). Four preferences, off by default:
//   "Lights off while the screen is locked"   the screen saver's ActiveChanged
//        (org.gnome.ScreenSaver, org.freedesktop.ScreenSaver on the session
//        bus), logind's session Lock/Unlock and LockedHint as the fallback;
//   "Lights off while the computer sleeps"    logind's PrepareForSleep, with a
//        delay inhibitor lock held so the pad is dark before the machine sleeps;
//   "Start at login"                          the autostart entry in
//        $XDG_CONFIG_HOME/autostart (its presence is the state);
//   "Share the pad with OpenRGB clients"     the SDK server on loopback, at
//        the preferences file's port.
// The lights go off and come back through the window's way in (its own
// lights toggle and Capture sound), so the window, the preview and the saved
// record show what the pad shows; while they are held off, the way in
// refuses changes from elsewhere (a script's change would be undone when
// they come back). Nothing is watched, and no bus is touched, for a
// preference that is off (the system bus serves sleep and logind's lock).
// Without a bus, logind or a screen saver the program runs as before; what
// cannot be watched is said once at info level (lumora.night).
#pragma once
#include <QAction>
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/window_control.h"
#include "lighting/lighting.h"
#include "settings/preferences_file.h"

class QFileSystemWatcher;
class SystemBusOpener;

inline constexpr const char* kLightsOffLockedText = "Lights off while the screen is locked";
inline constexpr const char* kLightsOffAsleepText = "Lights off while the computer sleeps";
inline constexpr const char* kStartAtLoginText = "Start at login";
inline constexpr const char* kOpenRgbServerText = "Share the pad with OpenRGB clients";

class NightWatch : public QObject {
  Q_OBJECT
 public:
  // `configFolder`: where the preferences file and autostart/ live (the
  // settings' folder, $XDG_CONFIG_HOME); empty: nothing is read or kept.
  // `session` is the program's one session-bus connection (maybe not
  // connected); the system bus is a connection of this object's own, opened
  // off the window's thread once a preference needs it (system_bus.h).
  // `preferencesFileName` empty: kPreferencesFileName. `autostart`: whose
  // login entry "Start at login" is (the demo has its own).
  NightWatch(WindowControl& window, QDBusConnection session, std::string configFolder,
             std::string preferencesFileName = {}, AutostartProgram autostart = kProgramAutostart);
  ~NightWatch() override;

  bool LightsOffWhenLocked() const { return m_preferences.lightsOffWhenLocked; }
  bool LightsOffWhileAsleep() const { return m_preferences.lightsOffWhileAsleep; }
  // The autostart entry as last read: at the start, after our own writes,
  // when its folder changed (watched) and at ReadStartAtLogin; never from
  // disk here (the bus publishes after every message the window handles).
  bool StartAtLogin() const { return m_startAtLogin; }
  bool OpenRgbServer() const { return m_preferences.openRgbServer; }
  int OpenRgbPort() const { return m_preferences.openRgbPort; }
  // Reads the entry now (a script or a menu asks); onChanged if it changed.
  bool ReadStartAtLogin();
  // Each setter keeps the new value only once it is saved (the preferences
  // file written, the entry written or removed), then acts on it and calls
  // onChanged. Returns empty, or why it was not saved (also logged); the
  // preference then stays as it was.
  QString SetLightsOffWhenLocked(bool on);
  QString SetLightsOffWhileAsleep(bool on);
  QString SetStartAtLogin(bool on);
  // Emits OpenRgbServerChanged once saved.
  QString SetOpenRgbServer(bool on);
  // After any preference changed (the scripting interface publishes).
  std::function<void()> onChanged;

  // Appends the four checkable items to `menu` (the tray's, the title
  // strip's); their ticks follow the preferences each time the menu opens.
  void AddMenuItems(QMenu& menu);

  // What is watched, for tests and the log: the screen saver seen on the
  // session bus, logind on the system bus, the sleep inhibitor held now.
  bool WatchesScreenSaver() const { return m_screenSaver; }
  bool WatchesLogind() const { return m_logind; }
  bool HoldsSleepInhibitor() const { return m_inhibitor.isValid(); }

 signals:
  void OpenRgbServerChanged(bool on);
  // A sleep may go on: the pad took the off report, no pad is there, its
  // lights were off already, or the bounded wait ended (`why` says which).
  // The sleep delay lock is given back at the same moment.
  void ReadyForSleep(const QString& why);

 private slots:
  void OnScreenSaverActiveChanged(bool active);
  void OnSessionLock();
  void OnSessionUnlock();
  void OnSessionProperties(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);
  void OnPrepareForSleep(bool start);

 private:
  // Why the lights are held off now (bits); 0: not held.
  enum Reason { kLocked = 1, kAsleep = 2 };

  // Starts watching what the preferences now need (each bus once).
  void WatchWhatIsNeeded();
  void WatchSessionBus();
  void OnSystemBus(const QDBusConnection& connection, const QString& why);
  void WatchSystemBus();
  void WatchAutostart();
  void FindSession();
  void SetLocked(bool locked, const char* source);
  void HandleSleep(bool start);
  void Hold(int reason);
  void Release(int reason);
  // Brings the window (and so the pad) in line with the hold: dark while
  // held, the kept lighting back once not held; waits for a pad that is
  // absent or still settling (called again after every change of the window).
  void Reconcile();
  bool PadReady() const;
  // Before a sleep: checks, every kSleepDarkPollMs up to kSleepDarkWaitMs,
  // whether the pad is dark, then gives the delay lock back.
  void WaitDarkThenSleep();
  void SleepMayGoOn(const QString& why);
  void TakeInhibitor();
  void DropInhibitor();
  QString SavePreferences(const Preferences& next);

  WindowControl& m_window;
  QDBusConnection m_session;
  QDBusConnection m_system;
  std::string m_configFolder;
  std::string m_preferencesPath;  // empty without a folder
  Preferences m_preferences;
  AutostartProgram m_autostart;
  bool m_startAtLogin = false;
  QFileSystemWatcher* m_autostartWatch = nullptr;  // the entry's folder, or the one above
  bool m_sessionWatched = false;
  std::unique_ptr<SystemBusOpener> m_systemOpener;  // made once the system bus is needed

  bool m_screenSaver = false;
  bool m_logind = false;
  QString m_sessionPath;
  int m_held = 0;
  std::optional<Lighting> m_kept;  // taken when a hold began, until it comes back
  bool m_acting = false;           // our own clicks are being handled
  // A sleep is waiting for the pad to be dark, and whether
  // this hold has sent the off report (else the pad may be dark already).
  bool m_sleepWaiting = false;
  bool m_darkenedForSleep = false;
  bool m_inhibitorAsked = false;
  QDBusUnixFileDescriptor m_inhibitor;
};
