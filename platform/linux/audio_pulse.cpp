// Peak meter of the default output through the sound server's client library
// (libpulse; PipeWire serves the same protocol).
//
// How it works: a threaded mainloop runs the connection on its own thread. At
// set-up we look up the server's default sink and record from its monitor
// source (what the sink plays, after its volume) with a mono float stream of
// 33 frames a second and a fragment of one frame, with peak detection on: the
// server then resamples by taking the largest absolute sample of each period,
// so every delivered float is the peak of about the last 30 ms. The read
// callback keeps the largest of them since the meter's last read.
//
// Threads: the mainloop thread runs the callbacks (holding the mainloop
// lock); the owner's thread (the UI thread) calls GetPeakValue and SetActive.
// Peaks cross between them under m_peakMutex, held only for a few
// assignments, so a read never waits on the server.
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/audio_meter.h"
#include "platform/real_io_guard.h"

namespace plat {
namespace {

constexpr char kClientName[] = "Lumora 2.0";
constexpr char kStreamName[] = "Peak meter";
// The server's alias for its current default output.
constexpr char kDefaultSinkName[] = "@DEFAULT_SINK@";
// One peak per 1/33 s, about every 30 ms: the music timer's period.
constexpr uint32_t kMeterRateHz = 33;
constexpr uint8_t kMeterChannels = 1;
// Fragment of one mono float32 frame: each peak is delivered as soon as it exists.
constexpr uint32_t kFragmentBytes = sizeof(float);
constexpr pa_stream_flags_t kStreamFlags = static_cast<pa_stream_flags_t>(
    PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE |
    PA_STREAM_START_CORKED);  // inactive until SetActive(true)
// Full scale of a float sample; a float sink may carry louder samples, which
// the meter reports as full scale (its range is 0.0 .. 1.0).
constexpr float kFullScale = 1.0f;

// Holds the mainloop lock for a scope (owner's thread only).
class LoopLock {
 public:
  explicit LoopLock(pa_threaded_mainloop* loop) : m_loop(loop) { pa_threaded_mainloop_lock(m_loop); }
  ~LoopLock() { pa_threaded_mainloop_unlock(m_loop); }
  LoopLock(const LoopLock&) = delete;
  LoopLock& operator=(const LoopLock&) = delete;

 private:
  pa_threaded_mainloop* m_loop;
};

class PulsePeakMeter final : public PeakMeter {
 public:
  PulsePeakMeter() = default;
  PulsePeakMeter(const PulsePeakMeter&) = delete;
  PulsePeakMeter& operator=(const PulsePeakMeter&) = delete;

  ~PulsePeakMeter() override {
    // Stop the loop thread first (joins it); after that this thread is the
    // only one touching the connection, and no callback can run.
    if (m_loop) pa_threaded_mainloop_stop(m_loop);
    if (m_stream) {
      pa_stream_set_state_callback(m_stream, nullptr, nullptr);
      pa_stream_set_read_callback(m_stream, nullptr, nullptr);
      if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream))) pa_stream_disconnect(m_stream);
      pa_stream_unref(m_stream);
    }
    if (m_context) {
      pa_context_set_state_callback(m_context, nullptr, nullptr);
      pa_context_disconnect(m_context);
      pa_context_unref(m_context);
    }
    if (m_loop) pa_threaded_mainloop_free(m_loop);
  }

  // Connects, finds the default output's monitor and opens the (corked)
  // stream on it, all within kAudioSetupTimeoutMs. Returns a result code.
  int Open() {
    CheckRealIoAllowed("sound server");
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop) return kAudioErrNoServer;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop);
    m_context = pa_context_new(api, kClientName);
    if (!m_context) return kAudioErrNoServer;
    pa_context_set_state_callback(m_context, &OnContextState, this);
    // No autospawn: a machine without a running server has no meter.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
      return kAudioErrNoServer;
    if (pa_threaded_mainloop_start(m_loop) < 0) return kAudioErrNoServer;

    LoopLock lock(m_loop);
    const pa_usec_t deadline =
        pa_rtclock_now() + static_cast<pa_usec_t>(kAudioSetupTimeoutMs) * PA_USEC_PER_MSEC;
    pa_time_event* timer = pa_context_rttime_new(m_context, deadline, &OnSetupTimeout, this);
    const int code = timer ? SetUpLocked() : kAudioErrNoServer;
    if (timer) api->time_free(timer);
    m_setUpDone = (code == kAudioOk);
    return code;
  }

  int GetPeakValue(float& peak) override {
    peak = 0.0f;
    if (m_failed.load(std::memory_order_acquire)) return kAudioErrDisconnected;
    if (!m_active) {
      SetActive(true);
      return kAudioOk;
    }
    std::lock_guard<std::mutex> lock(m_peakMutex);
    if (m_fresh) {
      peak = m_maxSinceRead;
      m_fresh = false;
    } else {
      peak = m_latest;  // no new peak since the previous read: the level holds
    }
    return kAudioOk;
  }

  void SetActive(bool active) override {
    if (active == m_active) return;
    m_active = active;
    {
      LoopLock lock(m_loop);
      // Cork = the server stops feeding the stream: no cost while inactive.
      pa_operation* op = pa_stream_cork(m_stream, active ? 0 : 1, nullptr, nullptr);
      if (op) pa_operation_unref(op);
    }
    std::lock_guard<std::mutex> lock(m_peakMutex);
    m_fresh = false;
    m_maxSinceRead = 0.0f;
    m_latest = 0.0f;
  }

 private:
  // Runs with the mainloop lock held by the owner's thread; waits (releasing
  // the lock) for each step's answer or the time-out.
  int SetUpLocked() {
    for (;;) {
      const pa_context_state_t state = pa_context_get_state(m_context);
      if (state == PA_CONTEXT_READY) break;
      if (!PA_CONTEXT_IS_GOOD(state)) return kAudioErrNoServer;
      if (m_timedOut) return kAudioErrTimeout;
      pa_threaded_mainloop_wait(m_loop);
    }

    pa_operation* op =
        pa_context_get_sink_info_by_name(m_context, kDefaultSinkName, &OnSinkInfo, this);
    if (!op) return kAudioErrNoOutput;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING && !m_timedOut &&
           PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)))
      pa_threaded_mainloop_wait(m_loop);
    const bool finished = pa_operation_get_state(op) == PA_OPERATION_DONE;
    if (!finished) pa_operation_cancel(op);
    pa_operation_unref(op);
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context))) return kAudioErrNoServer;
    if (!finished) return kAudioErrTimeout;
    if (m_monitorName.empty()) return kAudioErrNoOutput;

    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, kMeterRateHz, kMeterChannels};
    m_stream = pa_stream_new(m_context, kStreamName, &sampleFormat, nullptr);
    if (!m_stream) return kAudioErrStream;
    pa_stream_set_state_callback(m_stream, &OnStreamState, this);
    pa_stream_set_read_callback(m_stream, &OnStreamRead, this);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);  // -1: the server's default
    attr.tlength = static_cast<uint32_t>(-1);
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = kFragmentBytes;
    if (pa_stream_connect_record(m_stream, m_monitorName.c_str(), &attr, kStreamFlags) < 0)
      return kAudioErrStream;
    for (;;) {
      const pa_stream_state_t state = pa_stream_get_state(m_stream);
      if (state == PA_STREAM_READY) return kAudioOk;
      if (!PA_STREAM_IS_GOOD(state)) {
        return PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)) ? kAudioErrStream
                                                                    : kAudioErrNoServer;
      }
      if (m_timedOut) return kAudioErrTimeout;
      pa_threaded_mainloop_wait(m_loop);
    }
  }

  // --- callbacks: on the mainloop thread, mainloop lock held ---

  static void OnContextState(pa_context* context, void* userdata) {
    auto* self = static_cast<PulsePeakMeter*>(userdata);
    if (self->m_setUpDone && !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
      self->m_failed.store(true, std::memory_order_release);
    pa_threaded_mainloop_signal(self->m_loop, 0);
  }

  static void OnStreamState(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PulsePeakMeter*>(userdata);
    // Failed or terminated (e.g. the output was removed: the stream may not move).
    if (self->m_setUpDone && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
      self->m_failed.store(true, std::memory_order_release);
    pa_threaded_mainloop_signal(self->m_loop, 0);
  }

  static void OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
    auto* self = static_cast<PulsePeakMeter*>(userdata);
    if (eol == 0 && info && info->monitor_source_name)
      self->m_monitorName = info->monitor_source_name;
    pa_threaded_mainloop_signal(self->m_loop, 0);
  }

  static void OnSetupTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                             void* userdata) {
    auto* self = static_cast<PulsePeakMeter*>(userdata);
    self->m_timedOut = true;
    pa_threaded_mainloop_signal(self->m_loop, 0);
  }

  static void OnStreamRead(pa_stream* stream, size_t, void* userdata) {
    auto* self = static_cast<PulsePeakMeter*>(userdata);
    for (;;) {
      const void* data = nullptr;
      size_t bytes = 0;
      if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;  // empty
      // A hole (no data, only a size) carries no samples but must be dropped too.
      if (data) self->TakeFragment(static_cast<const unsigned char*>(data), bytes);
      pa_stream_drop(stream);
    }
  }

  void TakeFragment(const unsigned char* data, size_t bytes) {
    float peak = 0.0f;
    for (size_t at = 0; at + sizeof(float) <= bytes; at += sizeof(float)) {
      float sample;
      std::memcpy(&sample, data + at, sizeof sample);  // no alignment assumption
      const float magnitude = std::fabs(sample);
      if (magnitude > peak) peak = magnitude;  // a NaN never compares greater
    }
    peak = std::min(peak, kFullScale);
    std::lock_guard<std::mutex> lock(m_peakMutex);
    m_maxSinceRead = m_fresh ? std::max(m_maxSinceRead, peak) : peak;
    m_fresh = true;
    m_latest = peak;
  }

  pa_threaded_mainloop* m_loop = nullptr;
  pa_context* m_context = nullptr;
  pa_stream* m_stream = nullptr;

  // Set-up state: written by callbacks and read by the set-up, both under the
  // mainloop lock.
  std::string m_monitorName;
  bool m_timedOut = false;
  bool m_setUpDone = false;

  // Set by the mainloop thread when the server or the stream goes away.
  std::atomic<bool> m_failed{false};
  // Owner's thread only.
  bool m_active = false;

  // Peaks, shared by the read callback and the owner's thread.
  std::mutex m_peakMutex;
  float m_maxSinceRead = 0.0f;  // largest peak delivered since the last read
  bool m_fresh = false;         // a peak was delivered since the last read
  float m_latest = 0.0f;        // the most recently delivered peak
};

}  // namespace

std::unique_ptr<PeakMeter> CreateDefaultOutputMeter(int& resultCode) {
  auto meter = std::make_unique<PulsePeakMeter>();
  resultCode = meter->Open();
  if (resultCode != kAudioOk) return nullptr;
  return meter;
}

}  // namespace plat
