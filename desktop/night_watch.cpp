#include "desktop/night_watch.h"

#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <cstdint>
#include <cstring>

#include "desktop/system_bus.h"
#include "lighting/reports.h"
#include "platform/qt/log_categories.h"

namespace {
constexpr const char* kLogindService = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";
constexpr const char* kLogindSession = "org.freedesktop.login1.Session";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
// The screen savers whose ActiveChanged(b) says the session is locked: the
// service, its object paths and interface.
struct ScreenSaver {
  const char* service;
  const char* path;
  const char* interface;
};
constexpr ScreenSaver kScreenSavers[] = {
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"},
    {"org.freedesktop.ScreenSaver", "/ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"},
};
// After a resume the lighting goes to the pad at once and once more this
// much later: a pad that is still starting on the USB bus may miss the first.
constexpr int kResumeResendMs = 2000;
// Before a sleep the pad must be dark: how often we look whether it has
// taken the off report, and how long at most the sleep waits for it (within
// logind's own bound on a delay lock, 5 s by default; a pad still settling
// after a replug is given most of that).
constexpr int kSleepDarkPollMs = 10;
constexpr int kSleepDarkWaitMs = 3000;

QString L(const char* text) { return QString::fromLatin1(text); }
}  // namespace

NightWatch::NightWatch(WindowControl& window, QDBusConnection session, std::string configFolder,
                       std::string preferencesFileName, AutostartProgram autostart)
    : m_window(window),
      m_session(std::move(session)),
      m_system(QStringLiteral("lumora-system")),  // not connected until needed
      m_configFolder(std::move(configFolder)),
      m_autostart(autostart) {
  if (!m_configFolder.empty()) {
    m_preferencesPath =
        m_configFolder + "/" +
        (preferencesFileName.empty() ? std::string(kPreferencesFileName) : preferencesFileName);
    const PreferencesRead read = ReadPreferencesFile(m_preferencesPath);
    m_preferences = read.preferences;
    if (!read.ignored.empty()) {
      std::string what;
      for (const std::string& note : read.ignored) what += (what.empty() ? "" : "; ") + note;
      qCWarning(lcNight, "the preferences file %s: ignored %s", m_preferencesPath.c_str(),
                what.c_str());
    }
  }
  // Every change of the window (a report from the pad, a plug, a click)
  // may light what a hold keeps dark, or let the kept lighting come back.
  connect(&m_window, &WindowControl::Changed, this, [this] {
    if (!m_acting && (m_held || m_kept)) QTimer::singleShot(0, this, [this] { Reconcile(); });
  });
  ReadStartAtLogin();
  WatchAutostart();
  WatchWhatIsNeeded();
}

NightWatch::~NightWatch() {
  m_systemOpener.reset();  // a connect under way ends first
  if (m_held) m_window.HoldLightsOff(false);
  m_inhibitor = QDBusUnixFileDescriptor();
  QDBusConnection::disconnectFromBus(QStringLiteral("lumora-system"));
}

// ---- Watching ------------------------------------------------------------------

void NightWatch::WatchWhatIsNeeded() {
  if (m_preferences.lightsOffWhenLocked && !m_sessionWatched) {
    m_sessionWatched = true;
    WatchSessionBus();
  }
  if ((m_preferences.lightsOffWhenLocked || m_preferences.lightsOffWhileAsleep) &&
      !m_systemOpener) {
    m_systemOpener = std::make_unique<SystemBusOpener>(
        QStringLiteral("lumora-system"), SystemBusAnswerMs(),
        [this](const QDBusConnection& connection, const QString& why) {
          OnSystemBus(connection, why);
        });
  }
}

void NightWatch::WatchSessionBus() {
  if (!m_session.isConnected()) {
    qCInfo(lcNight, "no session bus: the screen saver's lock is not watched");
    return;
  }
  for (const ScreenSaver& s : kScreenSavers) {
    // Connected whether or not the service runs now (a screen saver may
    // start after us); Qt matches the sender to the name's owner (one
    // blocking look-up of each name's owner, by Qt).
    m_session.connect(L(s.service), L(s.path), L(s.interface), QStringLiteral("ActiveChanged"),
                      this, SLOT(OnScreenSaverActiveChanged(bool)));
  }
  // Which one runs now, asked without waiting; said once both answered.
  auto answers = std::make_shared<int>(0);
  for (const char* service : {"org.gnome.ScreenSaver", "org.freedesktop.ScreenSaver"}) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    call << L(service);
    auto* watcher = new QDBusPendingCallWatcher(m_session.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, answers](QDBusPendingCallWatcher* w) {
              w->deleteLater();
              const QDBusPendingReply<bool> there = *w;
              if (!there.isError() && there.value()) m_screenSaver = true;
              if (++*answers < 2 || m_screenSaver) return;
              qCInfo(lcNight,
                     "no screen saver on the session bus (org.gnome.ScreenSaver, "
                     "org.freedesktop.ScreenSaver): the lock is watched through logind only");
            });
  }
}

void NightWatch::OnSystemBus(const QDBusConnection& connection, const QString& why) {
  m_system = connection;
  if (!why.isEmpty()) {
    qCInfo(lcNight, "%s: sleep and logind's lock are not watched", qPrintable(why));
    return;
  }
  WatchSystemBus();
}

void NightWatch::WatchSystemBus() {
  if (!m_system.isConnected()) {
    qCInfo(lcNight, "no system bus: sleep and logind's lock are not watched");
    return;
  }
  // Asked without waiting: a system bus that does not answer never holds
  // the start (nor the window) up.
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
  call << L(kLogindService);
  auto* watcher = new QDBusPendingCallWatcher(m_system.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusPendingReply<bool> there = *w;
    m_logind = !there.isError() && there.value();
    if (!m_logind) {
      qCInfo(lcNight, "logind is not on the system bus: sleep and its lock are not watched");
      return;
    }
    m_system.connect(L(kLogindService), L(kLogindPath), L(kLogindManager),
                     QStringLiteral("PrepareForSleep"), this, SLOT(OnPrepareForSleep(bool)));
    FindSession();
    if (m_preferences.lightsOffWhileAsleep) TakeInhibitor();
  });
}

void NightWatch::FindSession() {
  // Our session by its id when the login gave one, else logind's "auto"
  // (the caller's own session). Asked without waiting: the start never
  // blocks on a bus.
  QString id = qEnvironmentVariable("XDG_SESSION_ID");
  if (id.isEmpty()) id = QStringLiteral("auto");
  QDBusMessage call = QDBusMessage::createMethodCall(
      L(kLogindService), L(kLogindPath), L(kLogindManager), QStringLiteral("GetSession"));
  call << id;
  auto* watcher = new QDBusPendingCallWatcher(m_system.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *w;
    if (reply.isError()) {
      qCInfo(lcNight, "logind knows no session of ours (%s): its lock is not watched",
             qPrintable(reply.error().message()));
      return;
    }
    m_sessionPath = reply.value().path();
    m_system.connect(L(kLogindService), m_sessionPath, L(kLogindSession), QStringLiteral("Lock"),
                     this, SLOT(OnSessionLock()));
    m_system.connect(L(kLogindService), m_sessionPath, L(kLogindSession), QStringLiteral("Unlock"),
                     this, SLOT(OnSessionUnlock()));
    m_system.connect(L(kLogindService), m_sessionPath, L(kProperties),
                     QStringLiteral("PropertiesChanged"), this,
                     SLOT(OnSessionProperties(QString, QVariantMap, QStringList)));
  });
}

void NightWatch::OnScreenSaverActiveChanged(bool active) { SetLocked(active, "the screen saver"); }
void NightWatch::OnSessionLock() { SetLocked(true, "logind's Lock"); }
void NightWatch::OnSessionUnlock() { SetLocked(false, "logind's Unlock"); }

void NightWatch::OnSessionProperties(const QString& interface, const QVariantMap& changed,
                                     const QStringList&) {
  // Never IdleHint: many desktops never set it.
  if (interface != L(kLogindSession)) return;
  const auto hint = changed.constFind(QStringLiteral("LockedHint"));
  if (hint != changed.constEnd()) SetLocked(hint->toBool(), "logind's LockedHint");
}

void NightWatch::SetLocked(bool locked, const char* source) {
  if (locked && m_preferences.lightsOffWhenLocked) Hold(kLocked);
  if (!locked) Release(kLocked);
  qCDebug(lcNight, "%s: %s (handled)", source, locked ? "locked" : "unlocked");
}

void NightWatch::OnPrepareForSleep(bool start) {
  HandleSleep(start);
  qCDebug(lcNight, "logind: PrepareForSleep(%s) (handled)", start ? "true" : "false");
}

void NightWatch::HandleSleep(bool start) {
  if (start) {
    if (!m_preferences.lightsOffWhileAsleep) return;
    // The sleep goes on once the pad is dark, not merely once the off report
    // was handed to the link: a pad still settling after a replug gets it
    // only after its settle, and a write may outlast the link's own wait.
    m_darkenedForSleep = false;
    Hold(kAsleep);
    WaitDarkThenSleep();
    return;
  }
  m_sleepWaiting = false;
  const bool wasHeld = (m_held & kAsleep) != 0;
  if (m_preferences.lightsOffWhileAsleep) TakeInhibitor();
  if (!wasHeld) return;  // nothing was done before the sleep: nothing to undo
  const bool bringsBack = m_kept && (m_kept->LightsOn() || m_kept->captureSound);
  Release(kAsleep);
  // The pad may have lost its lighting with the machine's power: what the
  // window holds goes to it now (through the toggle when the lights come
  // back, else as it is, unless a lock still keeps it dark) and once more
  // when a pad still starting on the USB bus can take it.
  if (!m_held && !bringsBack) m_window.ResendLighting();
  QTimer::singleShot(kResumeResendMs, this, [this] {
    if (!m_held && !m_kept) m_window.ResendLighting();
  });
}

// ---- Holding the lights off ------------------------------------------------------

void NightWatch::Hold(int reason) {
  if (m_held & reason) return;
  if (!m_held && !m_kept) m_kept = m_window.CurrentLighting();
  m_held |= reason;
  m_window.HoldLightsOff(true);
  Reconcile();
}

void NightWatch::Release(int reason) {
  if (!(m_held & reason)) return;
  m_held &= ~reason;
  m_window.HoldLightsOff(m_held != 0);
  Reconcile();
}

bool NightWatch::PadReady() const { return m_window.Status().padReady; }

void NightWatch::Reconcile() {
  if (m_acting || !PadReady()) return;  // an absent or settling pad: again after its reports
  if (m_held) {
    const Lighting now = m_window.CurrentLighting();
    if (now.captureSound || now.LightsOn()) {
      m_acting = true;
      m_window.TurnDark();
      m_acting = false;
      if (m_held & kAsleep) m_darkenedForSleep = true;
    }
    return;
  }
  if (!m_kept) return;
  const Lighting kept = *m_kept;
  m_kept.reset();
  if (kept.LightsOn() || kept.captureSound) {
    m_acting = true;
    m_window.Apply(kept);
    m_acting = false;
  }
}

void NightWatch::WaitDarkThenSleep() {
  QElapsedTimer clock;
  clock.start();
  m_sleepWaiting = true;
  auto* poll = new QTimer(this);
  poll->setInterval(kSleepDarkPollMs);
  connect(poll, &QTimer::timeout, this, [this, poll, clock] {
    const qint64 waited = clock.elapsed();
    QString why;
    const WindowStatus status = m_window.Status();
    const Lighting now = m_window.CurrentLighting();
    if (!m_sleepWaiting || !(m_held & kAsleep)) {
      // The machine woke (or the preference went off) first: nothing to give
      // back, and the lock taken since must stay.
      poll->stop();
      poll->deleteLater();
      return;
    }
    if (!status.connected) {
      why = QStringLiteral("no pad is connected");
    } else if (m_darkenedForSleep && m_window.PadTookOffReport()) {
      why = QStringLiteral("the pad took the off report after %1 ms").arg(waited);
    } else if (!m_darkenedForSleep && status.padReady && !now.LightsOn() && !now.captureSound) {
      why = QStringLiteral("the pad's lights were off already");
    } else if (waited >= kSleepDarkWaitMs) {
      why = QStringLiteral("the pad had not taken the off report after %1 ms: it may stay lit")
                .arg(kSleepDarkWaitMs);
    } else {
      return;  // look again
    }
    poll->stop();
    poll->deleteLater();
    m_sleepWaiting = false;
    SleepMayGoOn(why);
  });
  poll->start();
}

void NightWatch::SleepMayGoOn(const QString& why) {
  if (m_darkenedForSleep && !m_window.PadTookOffReport() && m_window.Status().connected) {
    qCWarning(lcNight, "before the sleep: %s; the sleep goes on", qPrintable(why));
  } else {
    qCInfo(lcNight, "before the sleep: %s; the sleep may go on", qPrintable(why));
  }
  DropInhibitor();
  emit ReadyForSleep(why);
}

// ---- logind's delay lock ----------------------------------------------------------

void NightWatch::TakeInhibitor() {
  if (!m_logind || m_inhibitor.isValid() || m_inhibitorAsked) return;
  m_inhibitorAsked = true;
  QDBusMessage call = QDBusMessage::createMethodCall(L(kLogindService), L(kLogindPath),
                                                     L(kLogindManager), QStringLiteral("Inhibit"));
  call << QStringLiteral("sleep") << QStringLiteral("Lumora")
       << QStringLiteral("Turning the lights of the pad off before the computer sleeps")
       << QStringLiteral("delay");
  auto* watcher = new QDBusPendingCallWatcher(m_system.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    m_inhibitorAsked = false;
    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
    if (reply.isError()) {
      qCInfo(lcNight, "logind gave no sleep delay lock (%s): the lights may stay on in sleep",
             qPrintable(reply.error().message()));
      return;
    }
    // Turned off (or asleep) while the answer was on its way: not wanted.
    if (m_preferences.lightsOffWhileAsleep && !(m_held & kAsleep)) m_inhibitor = reply.value();
  });
}

void NightWatch::DropInhibitor() {
  // The lock is the file descriptor: closing our copy gives it back.
  m_inhibitor = QDBusUnixFileDescriptor();
}

// ---- Preferences ----------------------------------------------------------------------

QString NightWatch::SavePreferences(const Preferences& next) {
  if (m_configFolder.empty()) {
    return QStringLiteral("there is no configuration folder to keep the preferences in");
  }
  std::string where = m_configFolder;
  int error = CreateSettingsFolder(m_configFolder);
  if (!error) {
    where = m_preferencesPath;
    error = WritePreferencesFile(m_preferencesPath, next);
  }
  if (!error) return {};
  const QString why =
      QStringLiteral("the preferences could not be saved: %1: %2")
          .arg(QString::fromStdString(where), QString::fromLocal8Bit(strerror(error)));
  qCWarning(lcNight, "%s", qPrintable(why));
  return why;
}

QString NightWatch::SetLightsOffWhenLocked(bool on) {
  if (m_preferences.lightsOffWhenLocked == on) return {};
  Preferences next = m_preferences;
  next.lightsOffWhenLocked = on;
  if (QString why = SavePreferences(next); !why.isEmpty()) return why;
  m_preferences = next;
  if (!on) Release(kLocked);  // turned off while locked: the lights come back
  WatchWhatIsNeeded();
  if (onChanged) onChanged();
  return {};
}

QString NightWatch::SetLightsOffWhileAsleep(bool on) {
  if (m_preferences.lightsOffWhileAsleep == on) return {};
  Preferences next = m_preferences;
  next.lightsOffWhileAsleep = on;
  if (QString why = SavePreferences(next); !why.isEmpty()) return why;
  m_preferences = next;
  if (on) {
    TakeInhibitor();
  } else {
    DropInhibitor();
  }
  WatchWhatIsNeeded();  // first time on: the system bus's answer takes the lock
  if (onChanged) onChanged();
  return {};
}

QString NightWatch::SetOpenRgbServer(bool on) {
  if (m_preferences.openRgbServer == on) return {};
  Preferences next = m_preferences;
  next.openRgbServer = on;
  if (QString why = SavePreferences(next); !why.isEmpty()) return why;
  m_preferences = next;
  emit OpenRgbServerChanged(on);
  if (onChanged) onChanged();
  return {};
}

bool NightWatch::ReadStartAtLogin() {
  const bool now = !m_configFolder.empty() &&
                   AutostartEnabled(AutostartPath(m_configFolder, m_autostart.fileName));
  if (now != m_startAtLogin) {
    m_startAtLogin = now;
    if (onChanged) onChanged();
  }
  return now;
}

void NightWatch::WatchAutostart() {
  if (m_configFolder.empty()) return;
  if (!m_autostartWatch) {
    m_autostartWatch = new QFileSystemWatcher(this);
    const auto changed = [this] {
      WatchAutostart();  // the folder or the entry may have come or gone
      ReadStartAtLogin();
    };
    connect(m_autostartWatch, &QFileSystemWatcher::directoryChanged, this, changed);
    connect(m_autostartWatch, &QFileSystemWatcher::fileChanged, this, changed);
  }
  // The autostart folder, else the folder that would hold it (to see it
  // come), and the entry itself (an edit in place changes no folder).
  const QString folder = QString::fromStdString(m_configFolder);
  const QString autostart = folder + QStringLiteral("/autostart");
  const QString entry = QString::fromStdString(AutostartPath(m_configFolder, m_autostart.fileName));
  QStringList want{QFileInfo(autostart).isDir() ? autostart : folder};
  if (QFileInfo(entry).isFile()) want << entry;
  const QStringList watched = m_autostartWatch->directories() + m_autostartWatch->files();
  if (watched == want) return;
  if (!watched.isEmpty()) m_autostartWatch->removePaths(watched);
  for (const QString& path : want) {
    if (QFileInfo::exists(path)) m_autostartWatch->addPath(path);
  }
}

QString NightWatch::SetStartAtLogin(bool on) {
  if (m_configFolder.empty()) {
    return QStringLiteral("there is no configuration folder for the autostart entry");
  }
  const std::string path = AutostartPath(m_configFolder, m_autostart.fileName);
  QString why;
  // As the entry is now (another program may have changed it since).
  if (AutostartEnabled(path) != on) {
    if (const int error = SetAutostart(path, on, m_autostart)) {
      why = QStringLiteral("the login's autostart entry %1 could not be %2: %3")
                .arg(QString::fromStdString(path),
                     on ? QStringLiteral("written") : QStringLiteral("removed"),
                     QString::fromLocal8Bit(strerror(error)));
      qCWarning(lcNight, "%s", qPrintable(why));
    }
  }
  WatchAutostart();
  ReadStartAtLogin();
  return why;
}

void NightWatch::AddMenuItems(QMenu& menu) {
  QAction* const locked = menu.addAction(QString::fromUtf8(kLightsOffLockedText));
  QAction* const asleep = menu.addAction(QString::fromUtf8(kLightsOffAsleepText));
  QAction* const login = menu.addAction(QString::fromUtf8(kStartAtLoginText));
  QAction* const openRgb = menu.addAction(QString::fromUtf8(kOpenRgbServerText));
  for (QAction* a : {locked, asleep, login, openRgb}) a->setCheckable(true);
  const auto tick = [this, locked, asleep, login, openRgb] {
    locked->setChecked(LightsOffWhenLocked());
    asleep->setChecked(LightsOffWhileAsleep());
    login->setChecked(StartAtLogin());
    openRgb->setChecked(OpenRgbServer());
  };
  tick();
  connect(&menu, &QMenu::aboutToShow, this, [this, tick] {
    ReadStartAtLogin();  // also when another program changed it
    tick();
  });
  // A change that could not be saved leaves the tick as it was (and says
  // why in the log).
  connect(locked, &QAction::triggered, this, [this, tick](bool on) {
    SetLightsOffWhenLocked(on);
    tick();
  });
  connect(asleep, &QAction::triggered, this, [this, tick](bool on) {
    SetLightsOffWhileAsleep(on);
    tick();
  });
  connect(login, &QAction::triggered, this, [this, tick](bool on) {
    SetStartAtLogin(on);
    tick();
  });
  connect(openRgb, &QAction::triggered, this, [this, tick](bool on) {
    SetOpenRgbServer(on);
    tick();
  });
}
