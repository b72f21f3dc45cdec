// Lumora with a simulated pad plugged in and a simulated music signal, so
// that every control can be tried without the pad.
#include <QApplication>
#include <cmath>
#include <vector>

#include "accepted_ids.h"
#include "app/CLumora20App.h"
#include "app/demo_pad_bus.h"
#include "app/product.h"
#include "app/program_start.h"
#include "cli/remote_client.h"
#include "cli/remote_command.h"
#include "platform/qt/log_categories.h"
#include "platform/sim_audio.h"
#include "platform/sim_pad.h"

namespace {
// The demo's own settings file, beside the program's: what is tried on the
// simulated pad never touches the user's settings.
constexpr const char* kDemoSettingsFileName = "LumoraDemoData.bin";
constexpr const char* kDemoPreferencesFileName = "LumoraDemoPreferences.conf";
constexpr const char* kDemoPresetsFileName = "LumoraDemoPresets.conf";
}  // namespace

int main(int argc, char** argv) {
  // `lumora-demo set|get|show|quit ...` as `lumora ...`: the running demo
  // takes the program's bus name, so the commands reach it (or a running
  // program, whichever runs).
  if (argc > 1 && remote::IsCommandWord(argv[1])) return RunRemoteCommand(argc, argv);
  const BeforeWindow start = AnswerBeforeWindow(
      argc, argv,
      QStringLiteral("Lumora on a simulated pad and music signal, to try every control without "
                     "the pad. Keeps its own settings in %1 in $XDG_CONFIG_HOME (or "
                     "~/.config), never in the program's LumoraData.bin.")
          .arg(QString::fromLatin1(kDemoSettingsFileName)));
  if (start.endWith) return *start.endWith;
  InstallLogRouting();
  QApplication qtApp(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(kProductName));
  plat::SimHid hid;
  plat::SimPad& pad = hid.AddPad(static_cast<uint16_t>(lumora::config::kVendorA),
                                 static_cast<uint16_t>(lumora::config::kProductA1));
  // Scripts and tests may plug, unplug and talk for the pad over the bus.
  DemoPadBus padBus(pad);
  padBus.Register();
  // A beat of two pulses a second at the meter's 30 ms reads.
  plat::SimAudio audio;
  std::vector<float> peaks;
  for (int i = 0; i < 2000; ++i) {
    const double phase = std::fmod(i * 0.03, 0.5) / 0.5;
    peaks.push_back(static_cast<float>(0.15 + 0.8 * std::exp(-6.0 * phase)));
  }
  audio.SetPeaks(peaks);
  LumoraBackends backends;
  backends.hid = &hid;
  backends.createMeter = audio.Factory();
  backends.settingsFileName = kDemoSettingsFileName;
  backends.createSettingsFolder = true;
  backends.preferencesFileName = kDemoPreferencesFileName;
  backends.presetsFileName = kDemoPresetsFileName;
  backends.autostart = kDemoAutostart;
  CLumora20App app(backends);
  app.m_background = start.background;
  app.InitInstance();
  return app.ExitInstance();
}
