// The peak meter of the default audio output: our stand-in for the platform's
// audio meter interface. The music-rhythm effect reads it every 30 ms.
//
// Backends (one source file each, all linked into lumora_platform):
//   platform/linux/audio_pulse.cpp  the sound server (libpulse; PipeWire serves
//                                   the same protocol): CreateDefaultOutputMeter
//   platform/sim/audio_sim.cpp      a scripted meter for tests and the demo
//                                   (platform/sim_audio.h)
//
// A meter is used from one thread at a time (the UI thread); its backend may
// run a thread of its own, which it ends at destruction.
//
// Use from the main window:
//   int code = 0;
//   std::unique_ptr<plat::PeakMeter> meter = plat::CreateDefaultOutputMeter(code);
//   // meter == nullptr and code != 0 when no sound server could be reached.
//   meter->SetActive(true);    // when Capture sound goes on
//   float peak; code = meter->GetPeakValue(peak);   // every 30 ms
//   meter->SetActive(false);   // when Capture sound goes off
#pragma once

#include <functional>
#include <memory>

namespace plat {

// Result codes of the meter's set-up and reads (0 = success, anything else a
// failure; the program only stores them).
enum : int {
  kAudioOk = 0,
  kAudioErrNoServer = -1,      // no sound server answered (refused, absent, failed)
  kAudioErrTimeout = -2,       // the server did not finish the set-up in time
  kAudioErrNoOutput = -3,      // the server has no default output (or it has no monitor)
  kAudioErrStream = -4,        // the recording stream on the output's monitor failed
  kAudioErrDisconnected = -5,  // the server or the output went away after set-up
};

class PeakMeter {
 public:
  virtual ~PeakMeter() = default;

  // Stores in `peak` the highest peak sample level (0.0 silence .. 1.0 full
  // scale) of the output's audio since the previous call. When no new data
  // has come since the previous call, the latest known peak is repeated (the
  // meter delivers a peak about every 30 ms, as often as it is read, so a
  // read that falls between two deliveries must not look like silence).
  // `peak` is 0.0 while no data has come yet after activation, and on any
  // failure. Returns a result code (kAudioOk on success). Never blocks for
  // long: safe to call from the UI thread.
  //
  // Reading an inactive meter activates it (as SetActive(true)) and gives 0.0
  // for that call.
  virtual int GetPeakValue(float& peak) = 0;

  // The meter costs nothing while inactive (no audio flows to the program).
  // A newly created meter is inactive. Activating forgets the earlier peaks:
  // reads give 0.0 until the first new data comes (typically within a second).
  virtual void SetActive(bool active) = 0;
};

// Creates a meter of the sound server's default output as it is at this
// moment (the meter stays bound to that output). Returns nullptr and a
// non-zero `resultCode` when no sound server can be reached or it has no
// default output; the set-up gives up after a short time-out
// (kAudioSetupTimeoutMs), so a missing or stuck server never hangs start-up.
std::unique_ptr<PeakMeter> CreateDefaultOutputMeter(int& resultCode);

// Bound on the whole set-up of CreateDefaultOutputMeter, in milliseconds.
inline constexpr int kAudioSetupTimeoutMs = 1500;

// How the main window gets its meter; tests hand it a simulated one.
using PeakMeterFactory = std::function<std::unique_ptr<PeakMeter>(int& resultCode)>;

}  // namespace plat
