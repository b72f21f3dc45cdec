/*
 * Answers platform questions from Qt's platform name, hands a window drag to the compositor, and
 * builds the upgrade helper's path from the running program's folder.
 */
#include "app/window_system.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "platform/qt/log_categories.h"

#ifndef LUMORA_LIBEXEC_FROM_BIN
// Used when the build does not define the relative path from the program's folder to the helpers.
#define LUMORA_LIBEXEC_FROM_BIN "../libexec/lumora"
#endif

bool CompositorPlacesWindows() {
  // "wayland", "wayland-egl", "wayland-brcm": the client has no say in where
  // its surface lies.
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool StartCompositorMove(QWidget* window) {
  QWindow* handle = window ? window->windowHandle() : nullptr;
  // A null widget or one without a native window gives false without asking the compositor.
  const bool started = handle && handle->startSystemMove();
  qCDebug(lcWindow, "title strip drag handed to the compositor: %s",
          started ? "accepted" : "refused");
  return started;
}

QString UpgradeProgramPath() {
  // cleanPath folds the "..": a program in /opt/x/bin gives /opt/x/libexec/lumora/ISP/ISP.
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                         QStringLiteral(LUMORA_LIBEXEC_FROM_BIN) + QStringLiteral("/ISP/ISP"));
}
