// The window's run, its tray icon, hiding and quitting. The run is an event
// loop of the window's own (not a dialog's exec, which ends as soon as the
// window is hidden or Escape is pressed): it ends on the two quit roads, Yes
// to the quit question and the tray menu's "Exit", and when the process is
// asked to end (EndRun).
#include <QApplication>
#include <QCloseEvent>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPointer>
#include <QWindow>

#include "app/CLumora20Dlg.h"
#include "app/window_system.h"
#include "platform/qt/log_categories.h"

namespace {
// What DoModal returns on each road (the codes of a dialog's buttons).
constexpr int kRunEndedByYes = 2;   // the close road: a dialog's cancel
constexpr int kRunEndedByExit = 0;  // the tray's "Exit" and a request to end
// The desktop's tray on Wayland: a StatusNotifierWatcher on the session bus,
// with a host (the panel's tray) registered to it.
const QString kNotifierWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
constexpr int kNotifierHostRecheckMs = 200;  // a watcher whose host has not registered yet
}  // namespace

// Hears X11's tray host come and go: the xcb platform's native interface
// announces a change of the tray's window (the host's manager window
// appearing or being destroyed) with its systemTrayWindowChanged signal,
// which only a string connection reaches.
class TrayHostWatch : public QObject {
  Q_OBJECT
 public:
  TrayHostWatch(QObject* parent, std::function<void()> changed)
      : QObject(parent), m_changed(std::move(changed)) {}
 public slots:
  void Changed() { m_changed(); }

 private:
  std::function<void()> m_changed;
};

int CLumora20Dlg::DoModal() {
  if (!Initialise()) return -1;
  // Hiding the window to the tray closes its last visible window; that must
  // not end the application.
  QApplication::setQuitOnLastWindowClosed(false);
  if (m_showAtStart) {
    m_showAtStart();
  } else {
    show();
  }
  int result = kRunEndedByExit;
  if (m_endResult) {
    result = *m_endResult;  // asked to end before the run began
  } else {
    QEventLoop loop;
    m_runLoop = &loop;
    result = loop.exec(QEventLoop::DialogExec);
    m_runLoop = nullptr;
    if (m_endResult) result = *m_endResult;
  }
  RemoveTrayIcon();
  OnDestroy();
  hide();
  return result;
}

void CLumora20Dlg::EndRun(int result) {
  if (!m_endResult) m_endResult = result;
  // A modal dialog (the quit question, About, the notice) runs a loop inside
  // ours; ours can only end after it, so it is closed first. Closing one may
  // reveal another below it.
  for (int guard = 0; guard < 8; ++guard) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == this) break;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
  }
  if (m_runLoop) m_runLoop->exit(*m_endResult);
}

// ---- Closing ----------------------------------------------------------------

void CLumora20Dlg::closeEvent(QCloseEvent* event) {
  // The window stays whatever the answer; Yes ends the run, which then
  // destroys the window.
  event->ignore();
  if (m_endResult || m_destroyed) return;
  SaveSettings();  // before the question: also kept when the answer is No
  QMessageBox box(QMessageBox::NoIcon, QString(), QString::fromUtf8(kQuitQuestion),
                  QMessageBox::Yes | QMessageBox::No, this);
  QPointer<CLumora20Dlg> alive(this);
  const int answer = box.exec();
  if (!alive || m_endResult) return;
  if (answer == QMessageBox::Yes) {
    RemoveTrayIcon();
    EndRun(kRunEndedByYes);
  }
}

// ---- Tray icon -----------------------------------------------------------------

bool CLumora20Dlg::TrayReachable() const {
  if (!m_trayIcon || !m_trayIcon->isVisible()) return false;
  if (m_backends.trayAvailable) return m_backends.trayAvailable();
  // On Wayland Qt's answer is the one it found when the icon was made.
  if (m_watchesNotifierHost) return m_notifierHost;
  return QSystemTrayIcon::isSystemTrayAvailable();
}

void CLumora20Dlg::AddTrayIcon() {
  m_trayOpenAction = m_trayMenu.addAction(QString::fromUtf8(kTrayOpenText));
  m_trayExitAction = m_trayMenu.addAction(QString::fromUtf8(kTrayExitText));
  // "Open Interface" is greyed while the window is visible; the state is set
  // each time the menu opens.
  connect(&m_trayMenu, &QMenu::aboutToShow, this,
          [this] { m_trayOpenAction->setEnabled(!isVisible()); });
  connect(m_trayOpenAction, &QAction::triggered, this, [this] { ShowFromTray(); });
  connect(m_trayExitAction, &QAction::triggered, this, [this] { OnTrayExit(); });
  // On Wayland the icon is a StatusNotifierItem, and Qt decides once in a
  // process, when it first makes or asks about a tray icon, whether a
  // StatusNotifierWatcher is there; asked before the panel came, it never
  // shows an icon. So the icon is made when a host is there.
  if (CompositorPlacesWindows()) {
    WatchNotifierHost();
    return;
  }
  MakeTrayIcon();
  m_trayIcon->show();  // on X11 the icon docks as soon as a tray appears
  WatchTrayHost();
}

void CLumora20Dlg::MakeTrayIcon() {
  m_trayIcon = std::make_unique<QSystemTrayIcon>(m_hIcon);
  m_trayIcon->setToolTip(QString::fromUtf8(kTrayTip));
  m_trayIcon->setContextMenu(&m_trayMenu);
  connect(m_trayIcon.get(), &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) { OnTrayIcon(reason); });
}

void CLumora20Dlg::WatchNotifierHost() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;  // no session bus: no tray on Wayland
  m_watchesNotifierHost = true;
  auto* watcher = new QDBusServiceWatcher(
      kNotifierWatcher, bus,
      QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration,
      this);
  connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { CheckNotifierHost(); });
  connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
    m_notifierHost = false;
    qCDebug(lcWindow, "tray host left (StatusNotifierWatcher gone)");
    OnTrayHostChanged();
  });
  CheckNotifierHost();
}

void CLumora20Dlg::CheckNotifierHost() {
  if (m_endResult || m_destroyed || m_notifierHost) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.interface()->isServiceRegistered(kNotifierWatcher)) return;  // its arrival calls again
  // The watcher's name comes first, its host registers with it a moment
  // later; Qt takes a watcher without a host for no tray.
  QDBusMessage get = QDBusMessage::createMethodCall(
      kNotifierWatcher, QStringLiteral("/StatusNotifierWatcher"),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << kNotifierWatcher << QStringLiteral("IsStatusNotifierHostRegistered");
  const QDBusReply<QVariant> reply = bus.call(get, QDBus::Block, 2000);
  if (!reply.isValid() || !reply.value().toBool()) {
    QTimer::singleShot(kNotifierHostRecheckMs, this, [this] { CheckNotifierHost(); });
    return;
  }
  m_notifierHost = true;
  if (!m_trayIcon) MakeTrayIcon();
  m_trayIcon->show();
  qCDebug(lcWindow, "tray host there (StatusNotifierWatcher with a host): icon shown");
  OnTrayHostChanged();
}

void CLumora20Dlg::WatchTrayHost() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  // QPlatformNativeInterface derives from QObject alone (its header is
  // Qt's private one, not installed here): the pointer is its QObject.
  auto* native = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface());
  if (!native || native->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") < 0)
    return;
  auto* watch = new TrayHostWatch(this, [this] { OnTrayHostChanged(); });
  // Queued: Qt's own tray icon hears the change first.
  QObject::connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), watch, SLOT(Changed()),
                   Qt::QueuedConnection);
}

void CLumora20Dlg::OnTrayHostChanged() {
  // The tray host went away while the window was hidden to it: nothing
  // could bring the window back, so it comes back itself, minimised (a
  // click on the task bar, or the window list, shows it).
  qCDebug(lcWindow, "tray host changed: visible %d, reachable %d", int(isVisible()),
          int(TrayReachable()));
  if (m_endResult || m_destroyed || TrayReachable()) return;
  m_hideTimer.stop();  // a window being minimised is not hidden to a tray that went
  if (!isVisible()) ShowMinimisedFromHidden();
}

void CLumora20Dlg::ShowMinimisedFromHidden() {
  showMinimized();
  // On X11, Qt may resize the window while it maps it (when the window
  // manager moved it as it let go of it); that resize writes a normal state
  // into the window's hints, and the window comes back normal. Asking the
  // platform window for the minimised state again sends the request anew; it
  // does nothing when the state already holds.
  if (QWindow* handle = windowHandle()) handle->setWindowStates(Qt::WindowMinimized);
}

void CLumora20Dlg::RemoveTrayIcon() {
  if (m_trayIcon) m_trayIcon->hide();
}

void CLumora20Dlg::OnTrayIcon(int reason) {
  // A left click shows the window; the right button's menu is the context
  // menu, which the tray opens by itself; everything else does nothing.
  if (reason == QSystemTrayIcon::Trigger) ShowFromTray();
}

void CLumora20Dlg::ShowFromTray() {
  // A window brought back right after it was hidden must not be hidden
  // again by the hiding timer's next tick.
  m_hideTimer.stop();
  // A client cannot take a minimised window back on Wayland (there is no
  // such request, and Qt never learns of the state): the window is mapped
  // anew, which the compositor shows.
  if (isVisible() && CompositorPlacesWindows() && !WindowSeen()) hide();
  showNormal();  // also restores a minimised window
  // On X11 these raise and focus the window. On Wayland raise() does nothing
  // (the compositor stacks windows) and activateWindow() asks the compositor
  // through its activation protocol (xdg-activation), which it may grant or
  // answer with an attention hint.
  raise();
  activateWindow();
  qCDebug(lcWindow, "shown from the tray");
}

void CLumora20Dlg::OnTrayExit() {
  RemoveTrayIcon();
  EndRun(kRunEndedByExit);
}

#include "tray.moc"
