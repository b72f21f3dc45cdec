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
//   // The meter exists even when no sound server runs yet; nullptr only when
//   // the meter's own resources (its thread) could not be made.
//   meter->SetActive(true);    // when Capture sound goes on
//   float peak; code = meter->GetPeakValue(peak);   // every 30 ms
//   meter->SetActive(false);   // when Capture sound goes off
//
// What the reader sees over the meter's life (each line: result code, peak):
//   just activated, no data yet ........ kAudioOk, 0.0
//   steady audio ....................... kAudioOk, the largest peak since the
//                                        previous read, or the latest one
//                                        repeated when none came in between
//   the default output changes (or the   kAudioOk, 0.0 from the change until
//   measured one is removed) ........... the new output's first peak, within
//                                        about a second; the old output's
//                                        peaks are forgotten, never replayed
//   the server goes away ............... kAudioErrDisconnected, 0.0 (on every
//                                        read until the meter is back)
//   no server since creation ........... kAudioErrNoServer (kAudioErrTimeout
//                                        when one answered too slowly), 0.0
//   server back ........................ kAudioOk, 0.0 until its first peak
//   the server has no output ........... kAudioErrNoOutput, 0.0 until one
//                                        appears and becomes the default
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace plat {

// Result codes of the meter's set-up and reads (0 = success, anything else a
// failure; the program only stores them).
enum : int {
  kAudioOk = 0,
  kAudioErrNoServer = -1,      // no sound server answered (refused, absent, failed)
  kAudioErrTimeout = -2,       // the server did not finish the set-up in time
  kAudioErrNoOutput = -3,      // the server has no default output (or it has no monitor)
  kAudioErrStream = -4,        // the recording stream on the output's monitor failed
  kAudioErrDisconnected = -5,  // the server went away after it had been reached
};

class PeakMeter {
 public:
  virtual ~PeakMeter() = default;

  // Stores in `peak` the highest peak sample level (0.0 silence .. 1.0 full
  // scale) of the output's audio since the previous call. When no new data
  // has come since the previous call, the latest known peak is repeated (the
  // meter delivers a peak about every 30 ms, as often as it is read, so a
  // read that falls between two deliveries must not look like silence).
  // `peak` is 0.0 while no data has come yet after activation or after a
  // switch of output or a reconnection, and on any failure. Returns a result
  // code (kAudioOk on success). Never waits on the server or on the meter's
  // thread beyond a few assignments: safe to call from the UI thread every
  // 30 ms, also while the server is away.
  //
  // Reading an inactive meter activates it (as SetActive(true)) and gives 0.0
  // for that call.
  virtual int GetPeakValue(float& peak) = 0;

  // The meter costs nothing while inactive: no audio flows to the program
  // (the stream, if any, is corked) and the meter does no periodic work (it
  // neither retries a lost server nor polls anything). While active it follows
  // the server's default output and, when the server is away, tries again
  // every kAudioRetryMs. A newly created meter is inactive. Activating forgets
  // the earlier peaks: reads give 0.0 until the first new data comes
  // (typically within a second). Returns at once; the meter's thread does the
  // work.
  virtual void SetActive(bool active) = 0;
};

// Creates a meter that follows the sound server's default output. Returns at
// once: the meter connects on its own thread (one attempt now; while active,
// again every kAudioRetryMs until a server answers, and after the server went
// away). `resultCode` is kAudioOk when the meter was made; nullptr and a
// non-zero code only when its thread could not be started. `clientName` is
// the name the server's mixers show for the program.
std::unique_ptr<PeakMeter> CreateDefaultOutputMeter(int& resultCode,
                                                    const std::string& clientName = "Peak meter");

// Bound on one connection attempt (connect, authorise, ready), in
// milliseconds: a stuck server is given up after this and tried again later.
inline constexpr int kAudioSetupTimeoutMs = 1500;
// Period of the reconnection attempts while the meter is active and no
// server is reached, in milliseconds.
inline constexpr int kAudioRetryMs = 1000;
// While active and connected, the meter also asks the server for its default
// output this often, in milliseconds, besides following its change events: a
// change whose event this client never got (seen once, with PipeWire's
// compatibility server on a heavily loaded machine) is caught up within this.
inline constexpr int kAudioDefaultRecheckMs = 1000;

// How the main window gets its meter; tests hand it a simulated one.
using PeakMeterFactory = std::function<std::unique_ptr<PeakMeter>(int& resultCode)>;

}  // namespace plat
