// Lumora: the lighting of the lighted mouse pad, on the machine's real HID
// devices and sound server.
#include <QApplication>

#include "app/CLumora20App.h"
#include "app/product.h"
#include "app/program_start.h"
#include "cli/remote_client.h"
#include "cli/remote_command.h"
#include "platform/audio_meter.h"
#include "platform/hid.h"
#include "platform/qt/log_categories.h"

int main(int argc, char** argv) {
  // `lumora set|get|show|quit ...` talks to the running copy and ends.
  if (argc > 1 && remote::IsCommandWord(argv[1])) return RunRemoteCommand(argc, argv);
  // The command line first: --help, --version and a wrong option answer
  // without a display and without the one-copy rule.
  const BeforeWindow start = AnswerBeforeWindow(argc, argv);
  if (start.endWith) return *start.endWith;
  InstallLogRouting();
  QApplication qtApp(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(kProductName));
  // The desktop entry's name: on Wayland the shell finds the icon and the
  // launcher of the window by it.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.lumora.Lumora"));
  auto hid = plat::MakeHidrawAccess();
  LumoraBackends backends;
  backends.hid = hid.get();
  backends.createSettingsFolder = true;  // the user's configuration folder
  backends.createMeter = [](int& result) {
    return plat::CreateDefaultOutputMeter(result, kProductName);
  };
  CLumora20App app(backends);
  app.m_background = start.background;
  app.InitInstance();
  return app.ExitInstance();
}
