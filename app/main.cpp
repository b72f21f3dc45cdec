// Lumora: the lighting of the lighted mouse pad, on the machine's real HID
// devices and sound server.
#include <QApplication>

#include "app/CLumora20App.h"
#include "platform/audio_meter.h"
#include "platform/hid.h"

int main(int argc, char** argv) {
  QApplication qtApp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Lumora 2.0"));
  auto hid = plat::MakeHidrawAccess();
  LumoraBackends backends;
  backends.hid = hid.get();
  backends.createMeter = [](int& result) { return plat::CreateDefaultOutputMeter(result); };
  CLumora20App app(backends);
  app.InitInstance();
  return app.ExitInstance();
}
