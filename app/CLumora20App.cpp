#include "app/CLumora20App.h"

#include <QMessageBox>
#include <QSocketNotifier>
#include <memory>

#include "app/CLumora20Dlg.h"
#include "cli/remote_client.h"
#include "desktop/background_start.h"
#include "desktop/bus_interface.h"
#include "desktop/night_watch.h"
#include "desktop/openrgb_server.h"
#include "desktop/preferences_dialog.h"
#include "desktop/presets.h"
#include "desktop/presets_menu.h"
#include "desktop/session_bus.h"
#include "platform/quit_signals.h"

CLumora20App::CLumora20App(LumoraBackends backends, std::string lockDir)
    : m_backends(std::move(backends)), m_instanceLock(kSingleInstanceName, std::move(lockDir)) {}

bool CLumora20App::InitInstance() {
  if (!m_instanceLock.TryAcquire()) {
    // A login that starts us twice (an autostart entry and a session
    // restore): the running copy is all the user wants; nothing to say.
    if (m_background) return false;
    // Another copy runs: tell the user and end without a window. Meanwhile
    // the running copy brings its window to the front, so that a window
    // hidden to a tray that has since gone away is never out of reach.
    RaiseRunningCopy();
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kSecondInstanceCaption),
                    QString::fromUtf8(kSecondInstanceText), QMessageBox::Ok);
    box.exec();
    return false;
  }
  {
    CLumora20Dlg dialog(m_backends);
    m_pMainWnd = &dialog;
    // Scriptable from the session bus for the whole run (nothing happens
    // without one). Declared after the window: the interface goes first.
    SessionBus bus;
    BusInterface busInterface(bus, dialog.Control());
    // SIGTERM, SIGINT and SIGHUP end the run as the tray's "Exit" does: the
    // icon goes, nothing is saved, and the window and its link end normally.
    plat::QuitSignals quitSignals;
    QSocketNotifier quitNotifier(quitSignals.ReadFd(), QSocketNotifier::Read);
    quitNotifier.setEnabled(quitSignals.ReadFd() >= 0);
    QObject::connect(&quitNotifier, &QSocketNotifier::activated, &dialog, [&] {
      quitSignals.TakeSignal();
      dialog.OnTrayExit();
    });
    // The lock screen, sleep and the login (nothing is watched without a
    // bus). The window is initialised first: its tray menu exists then.
    dialog.Initialise();
    NightWatch night(dialog.Control(), bus.Connection(), dialog.SettingsFolder(),
                     m_backends.preferencesFileName, m_backends.autostart);
    busInterface.SetNightWatch(&night);
    // Named lightings, beside the settings (the demo keeps its own file).
    Presets presets(dialog.Control(), dialog.SettingsFolder(), m_backends.presetsFileName);
    busInterface.SetPresets(&presets);
    // The OpenRGB SDK server, while its preference is on (made and ended
    // with it: nothing listens while it is off).
    std::unique_ptr<OpenRgbServer> openRgb;
    const auto serveOpenRgb = [&](bool on) {
      if (!on) {
        openRgb.reset();
        return;
      }
      if (openRgb) return;
      OpenRgbServer::Options options;
      options.port = static_cast<uint16_t>(night.OpenRgbPort());
      openRgb = std::make_unique<OpenRgbServer>(dialog.Control(), &presets, options);
      openRgb->Start();  // a port in use is logged; the preference stays as the user set it
    };
    QObject::connect(&night, &NightWatch::OpenRgbServerChanged, &dialog, serveOpenRgb);
    serveOpenRgb(night.OpenRgbServer());
    dialog.m_trayMenu.addSeparator();
    // "Preferences…" opens both in one dialog (also where there is no tray).
    const auto openPreferences = [&night, &presets, &dialog] {
      PreferencesDialog preferences(night, presets, &dialog);
      preferences.exec();
    };
    AddPresetsMenu(dialog.m_trayMenu, presets, &dialog);
    night.AddMenuItems(dialog.m_trayMenu);
    QObject::connect(dialog.m_trayMenu.addAction(QString::fromUtf8(kPreferencesMenuText)),
                     &QAction::triggered, &dialog, openPreferences);
    dialog.m_extendContextMenu = [&night, &presets, &dialog, openPreferences](QMenu& menu) {
      menu.addSeparator();
      AddPresetsMenu(menu, presets, &dialog);
      night.AddMenuItems(menu);
      QObject::connect(menu.addAction(QString::fromUtf8(kPreferencesMenuText)), &QAction::triggered,
                       &dialog, openPreferences);
    };
    dialog.m_openPreferences = openPreferences;
    if (m_background) dialog.m_showAtStart = [&dialog] { StartInBackground(dialog.Control()); };
    bus.Export();
    dialog.DoModal();
    m_pMainWnd = nullptr;
  }  // the window object ends here; its link ends its threads
  return false;
}

int CLumora20App::ExitInstance() { return 0; }
