// The simulated peak meter: a script of peaks for tests and the demo.
//
//   plat::SimAudio audio;
//   audio.SetPeaks({0.0f, 0.5f, 0.2f});     // each read returns the next one
//   plat::PeakMeterFactory factory = audio.Factory();   // hand to the main window
//   ...
//   audio.SetReadResult(plat::kAudioErrDisconnected);   // the server went away:
//                                            // reads give 0.0 and this code
//   audio.SetNoServer(true);                 // the factory then fails (the real
//                                            // one does only when its thread
//                                            // cannot start; without a server it
//                                            // still makes a meter)
//
// Thread-safe: the script may be changed from a test thread while the UI
// thread reads the meter. Every meter made by one SimAudio shares its script
// and keeps it alive, so a meter may outlive the SimAudio object.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/audio_meter.h"

namespace plat {

class SimAudio {
 public:
  SimAudio();

  // Replaces the script and starts it from its first peak. After the last
  // one, reads repeat the last peak, or `afterEnd` when given (an empty
  // script reads 0.0, or `afterEnd`).
  void SetPeaks(std::vector<float> peaks, std::optional<float> afterEnd = std::nullopt);
  // Result code of every following read (kAudioOk by default); a read that
  // fails gives a peak of 0.0 and does not advance the script.
  void SetReadResult(int code);
  // While on, the factory returns nullptr with kAudioErrNoServer: a meter
  // that could not be made at all.
  void SetNoServer(bool noServer);

  int ReadCount() const;        // reads so far, over all meters
  bool Active() const;          // the latest meter's activity state
  int ActivationCount() const;  // transitions from inactive to active
  int MetersCreated() const;

  // The factory's work: a meter reading this script, or nullptr with
  // kAudioErrNoServer in no-server mode.
  std::unique_ptr<PeakMeter> CreateMeter(int& resultCode);
  // A factory that keeps this script alive (copyable, callable from anywhere).
  PeakMeterFactory Factory();

  struct State;

 private:
  std::shared_ptr<State> m_state;
};

}  // namespace plat
