// Peak meter of the default output through the sound server's client library
// (libpulse; PipeWire serves the same protocol).
//
// How it measures: we record from the monitor source of the server's default
// sink (what the sink plays, after its volume) with a mono float stream of 33
// frames a second and a fragment of one frame, with peak detection on: the
// server then resamples by taking the largest absolute sample of each period,
// so every delivered float is the peak of about the last 30 ms. The read
// callback keeps the largest of them since the meter's last read.
//
// How it follows: the connection subscribes to sink and server events. On a
// server event (the default changed) or a sink appearing or going, we ask for
// the sink behind "@DEFAULT_SINK@"; when it is not the one we measure, the old
// stream is dropped, the peaks are forgotten and a new stream opens on the new
// sink's monitor. Streams are opened with PA_STREAM_DONT_MOVE: the server never
// moves our stream by itself (to an output that may not be the default); when
// the measured sink goes away the stream fails and we look for the default
// again. Events alone are not trusted: while active and connected, the
// default is also asked for every kAudioDefaultRecheckMs (one small request;
// nothing while inactive). When the connection fails (the server went away)
// or an attempt does not get ready within kAudioSetupTimeoutMs, everything is
// dropped and, while the meter is active, a timer tries again every
// kAudioRetryMs.
//
// Threads: a threaded mainloop runs the connection on its own thread; every
// client-library call after start-up is made there (creating a context may
// read configuration and must never hold up the UI thread). The owner's
// thread (the UI thread) only touches atomics, the peaks under m_peakMutex
// (held for a few assignments) and an eventfd that wakes the loop thread when
// the wanted activity changes: neither a read nor SetActive ever waits on the
// server or the loop thread.
#include <pulse/pulseaudio.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "platform/audio_meter.h"
#include "platform/log.h"
#include "platform/real_io_guard.h"

namespace plat {
namespace {

constexpr char kStreamName[] = "Peak meter";
// The server's alias for its current default output.
constexpr char kDefaultSinkName[] = "@DEFAULT_SINK@";
// One peak per 1/33 s, about every 30 ms: the music timer's period.
constexpr uint32_t kMeterRateHz = 33;
constexpr uint8_t kMeterChannels = 1;
// Fragment of one mono float32 frame: each peak is delivered as soon as it exists.
constexpr uint32_t kFragmentBytes = sizeof(float);
constexpr pa_stream_flags_t kStreamFlags = static_cast<pa_stream_flags_t>(
    PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
// Full scale of a float sample; a float sink may carry louder samples, which
// the meter reports as full scale (its range is 0.0 .. 1.0).
constexpr float kFullScale = 1.0f;

class PulsePeakMeter final : public PeakMeter {
 public:
  // `clientName`: the name the server shows for this client (its mixers list
  // it as an application).
  explicit PulsePeakMeter(std::string clientName) : m_clientName(std::move(clientName)) {}
  PulsePeakMeter(const PulsePeakMeter&) = delete;
  PulsePeakMeter& operator=(const PulsePeakMeter&) = delete;

  ~PulsePeakMeter() override {
    // Stop the loop thread first (joins it); after that this thread is the
    // only one touching the connection, and no callback can run.
    if (m_loop) pa_threaded_mainloop_stop(m_loop);
    DropStream();
    DropContext();
    CancelRetry();
    CancelRecheck();
    if (m_wakeEvent) m_api->io_free(m_wakeEvent);
    if (m_loop) pa_threaded_mainloop_free(m_loop);
    if (m_wakeFd >= 0) close(m_wakeFd);
  }

  // Makes the loop and its thread and schedules the first connection attempt
  // on that thread. Returns kAudioOk, or kAudioErrNoServer when the loop could
  // not be made.
  int Start() {
    CheckRealIoAllowed("sound server");
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop) return kAudioErrNoServer;
    m_api = pa_threaded_mainloop_get_api(m_loop);
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0) return kAudioErrNoServer;
    // Not running yet: this thread may still add events without the lock.
    m_wakeEvent = m_api->io_new(m_api, m_wakeFd, PA_IO_EVENT_INPUT, &OnWake, this);
    if (!m_wakeEvent) return kAudioErrNoServer;
    ArmTimer(0);  // the first attempt, at once (once, even while inactive)
    if (!m_retryTimer) return kAudioErrNoServer;
    if (pa_threaded_mainloop_start(m_loop) < 0) return kAudioErrNoServer;
    return kAudioOk;
  }

  int GetPeakValue(float& peak) override {
    peak = 0.0f;
    if (!m_uiActive) {
      SetActive(true);
      return kAudioOk;
    }
    const int status = m_status.load(std::memory_order_acquire);
    if (status != kAudioOk) return status;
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
    if (active == m_uiActive) return;
    m_uiActive = active;
    ResetPeaks();
    m_wantActive.store(active, std::memory_order_release);
    // Wakes the loop thread; an eventfd write never blocks here (the counter
    // is read back to 0 at every wake).
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_wakeFd, &one, sizeof one);
  }

 private:
  // --- everything below runs on the loop thread (mainloop lock held), or on
  // the owner's thread before the loop starts and after it stopped ---

  int FailureCode() const {
    if (m_wasReady) return kAudioErrDisconnected;
    return m_timedOut ? kAudioErrTimeout : kAudioErrNoServer;
  }

  void SetStatus(int code) { m_status.store(code, std::memory_order_release); }

  void ResetPeaks() {
    std::lock_guard<std::mutex> lock(m_peakMutex);
    m_fresh = false;
    m_maxSinceRead = 0.0f;
    m_latest = 0.0f;
  }

  // One timer serves the first attempt and every retry: `delayMs` from now.
  // (The loop turns a wall-clock time into its monotonic clock when the
  // event is made, so a later clock change does not move it.)
  void ArmTimer(int delayMs) {
    if (m_retryTimer) return;
    timeval when;
    pa_gettimeofday(&when);
    pa_timeval_add(&when, static_cast<pa_usec_t>(delayMs) * PA_USEC_PER_MSEC);
    m_retryTimer = m_api->time_new(m_api, &when, &OnRetryTimer, this);
  }

  // Retries only while active: an inactive meter does no periodic work.
  void ArmRetry() {
    if (m_loopActive) ArmTimer(kAudioRetryMs);
  }

  void CancelRetry() {
    if (m_retryTimer) m_api->time_free(m_retryTimer);
    m_retryTimer = nullptr;
  }

  // The periodic check of the default output: only while active and
  // connected (ready), so an inactive meter or a missing server costs nothing.
  void ArmRecheck() {
    if (m_recheckTimer || !m_loopActive || !m_context ||
        pa_context_get_state(m_context) != PA_CONTEXT_READY)
      return;
    timeval when;
    pa_gettimeofday(&when);
    pa_timeval_add(&when, static_cast<pa_usec_t>(kAudioDefaultRecheckMs) * PA_USEC_PER_MSEC);
    m_recheckTimer = m_api->time_new(m_api, &when, &OnRecheckTimer, this);
  }

  void CancelRecheck() {
    if (m_recheckTimer) m_api->time_free(m_recheckTimer);
    m_recheckTimer = nullptr;
  }

  void CancelConnectTimeout() {
    if (m_connectTimeout) m_api->time_free(m_connectTimeout);
    m_connectTimeout = nullptr;
  }

  void Connect() {
    if (m_context) return;
    m_timedOut = false;
    m_context = pa_context_new(m_api, m_clientName.c_str());
    if (!m_context) {
      ArmRetry();
      return;
    }
    pa_context_set_state_callback(m_context, &OnContextState, this);
    pa_context_set_subscribe_callback(m_context, &OnSubscription, this);
    // No autospawn: we wait for the user's server, we never start one.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      Lost();
      return;
    }
    m_connectTimeout = pa_context_rttime_new(
        m_context,
        pa_rtclock_now() + static_cast<pa_usec_t>(kAudioSetupTimeoutMs) * PA_USEC_PER_MSEC,
        &OnConnectTimeout, this);
  }

  void DropStream() {
    if (!m_stream) return;
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream))) pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
    m_sinkName.clear();
  }

  void DropContext() {
    CancelConnectTimeout();
    CancelRecheck();
    if (!m_context) return;
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
    m_resolving = false;
    m_resolveAgain = false;
  }

  // The server is gone (or never answered): reads fail with peak 0 from now;
  // while active we try again later.
  void Lost() {
    SetStatus(FailureCode());
    ResetPeaks();
    DropStream();
    DropContext();
    ArmRetry();
  }

  // Asks which sink is the default now; the answer (OnDefaultSinkInfo) opens
  // a stream on it if it is not the one we measure. Requests are not stacked:
  // an event during a request asks for one more request after it.
  void Resolve() {
    if (!m_context || pa_context_get_state(m_context) != PA_CONTEXT_READY) return;
    if (m_resolving) {
      m_resolveAgain = true;
      return;
    }
    pa_operation* op =
        pa_context_get_sink_info_by_name(m_context, kDefaultSinkName, &OnDefaultSinkInfo, this);
    if (!op) {
      Lost();
      return;
    }
    m_resolving = true;
    m_sawDefault = false;
    pa_operation_unref(op);
  }

  void OnDefault(const pa_sink_info& info) {
    m_sawDefault = true;
    const std::string name = info.name ? info.name : "";
    if (m_stream && name == m_sinkName) return;  // already measuring it
    if (!info.monitor_source_name) {
      DropStream();
      SetStatus(kAudioErrNoOutput);
      return;
    }
    if (name == m_failedSink) {
      // Its stream failed while the sink stayed: try it again later rather
      // than at once, so a stream that keeps failing never makes a busy loop.
      SetStatus(kAudioErrStream);
      ArmRetry();
      return;
    }
    OpenStream(name, info.monitor_source_name);
  }

  void ResolveDone() {
    m_resolving = false;
    if (!m_sawDefault) {
      // No default sink (none at all, or it was just removed and the server
      // has not chosen another yet): its next server event brings us back.
      DropStream();
      SetStatus(kAudioErrNoOutput);
    }
    if (m_resolveAgain) {
      m_resolveAgain = false;
      Resolve();
    }
  }

  void OpenStream(const std::string& sink, const char* monitor) {
    // The old output's peaks are forgotten before the new output counts:
    // never a burst of stale peaks after a switch.
    DropStream();
    ResetPeaks();
    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, kMeterRateHz, kMeterChannels};
    m_stream = pa_stream_new(m_context, kStreamName, &sampleFormat, nullptr);
    if (!m_stream) {
      SetStatus(kAudioErrStream);
      ArmRetry();
      return;
    }
    pa_stream_set_state_callback(m_stream, &OnStreamState, this);
    pa_stream_set_read_callback(m_stream, &OnStreamRead, this);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);  // -1: the server's default
    attr.tlength = static_cast<uint32_t>(-1);
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = kFragmentBytes;
    // Inactive: corked from the start, so no audio flows to us.
    const pa_stream_flags_t flags =
        static_cast<pa_stream_flags_t>(kStreamFlags | (m_loopActive ? 0 : PA_STREAM_START_CORKED));
    if (pa_stream_connect_record(m_stream, monitor, &attr, flags) < 0) {
      DropStream();
      m_failedSink = sink;
      SetStatus(kAudioErrStream);
      ArmRetry();
      return;
    }
    m_sinkName = sink;
    m_streamCorked = !m_loopActive;
    SetStatus(kAudioOk);
  }

  // Cork = the server stops feeding the stream: no cost while inactive. A
  // stream can be corked only once ready; OnStreamState calls this again then.
  void SyncCork() {
    const bool cork = !m_loopActive;
    if (!m_stream || m_streamCorked == cork || pa_stream_get_state(m_stream) != PA_STREAM_READY)
      return;
    pa_operation* op = pa_stream_cork(m_stream, cork ? 1 : 0, nullptr, nullptr);
    if (op) pa_operation_unref(op);
    m_streamCorked = cork;
  }

  void ApplyActivity() {
    const bool want = m_wantActive.load(std::memory_order_acquire);
    if (want == m_loopActive) return;
    m_loopActive = want;
    SyncCork();
    if (!want) {
      CancelRetry();
      CancelRecheck();
      return;
    }
    m_failedSink.clear();
    ArmRecheck();
    if (!m_context) {
      CancelRetry();
      Connect();
    } else if (!m_stream) {
      Resolve();
    }
  }

  // --- callbacks: on the loop thread, mainloop lock held ---

  static void OnWake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* userdata) {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = read(fd, &count, sizeof count);  // back to 0
    static_cast<PulsePeakMeter*>(userdata)->ApplyActivity();
  }

  static void OnRetryTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                           void* userdata) {
    auto* self = static_cast<PulsePeakMeter*>(userdata);
    self->CancelRetry();
    self->m_failedSink.clear();
    if (!self->m_context) {
      self->Connect();
    } else if (!self->m_stream) {
      self->Resolve();
    }
  }

  // The periodic check asks only the server's default output's name (one
  // answer, never a list): the stream is looked at again only when that name
  // is not the sink we measure, so a steady default costs no reopening.
  static void OnRecheckTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                             void* userdata) {
    auto* self = static_cast<PulsePeakMeter*>(userdata);
    self->CancelRecheck();
    if (self->m_context && pa_context_get_state(self->m_context) == PA_CONTEXT_READY) {
      pa_operation* op = pa_context_get_server_info(self->m_context, &OnServerInfo, self);
      if (op) pa_operation_unref(op);
    }
    self->ArmRecheck();
  }

  static void OnServerInfo(pa_context*, const pa_server_info* info, void* userdata) {
    auto* self = static_cast<PulsePeakMeter*>(userdata);
    if (!info) return;
    const std::string name = info->default_sink_name ? info->default_sink_name : "";
    if (!self->m_stream || name != self->m_sinkName) self->Resolve();
  }

  static void OnConnectTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                               void* userdata) {
    auto* self = static_cast<PulsePeakMeter*>(userdata);
    self->CancelConnectTimeout();
    self->m_timedOut = true;
    self->Lost();
  }

  static void OnContextState(pa_context* context, void* userdata) {
    auto* self = static_cast<PulsePeakMeter*>(userdata);
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) {
      self->CancelConnectTimeout();
      if (self->m_saidLost) {
        self->m_saidLost = false;
        plat::LogWarning(plat::LogArea::kAudio,
                         "the sound server is back: Capture sound follows it again");
      }
      self->m_wasReady = true;
      pa_operation* op =
          pa_context_subscribe(context,
                               static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK |
                                                                   PA_SUBSCRIPTION_MASK_SERVER),
                               nullptr, nullptr);
      if (op) pa_operation_unref(op);
      self->Resolve();
      self->ArmRecheck();
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
      // Said once when a server that was there goes away, not at every
      // retry, and never when none was ever reached (a machine without one).
      if (self->m_wasReady && !self->m_saidLost) {
        self->m_saidLost = true;
        plat::LogWarning(plat::LogArea::kAudio,
                         "the sound server went away: Capture sound is silent until it is back");
      }
      self->Lost();  // refused, failed or the server ended
    }
  }

  static void OnSubscription(pa_context*, pa_subscription_event_type_t type, uint32_t,
                             void* userdata) {
    auto* self = static_cast<PulsePeakMeter*>(userdata);
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    // The default sink's change is a server event; a sink coming or going may
    // change the default. Sink changes (volume, state) do not matter.
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER ||
        (facility == PA_SUBSCRIPTION_EVENT_SINK && kind != PA_SUBSCRIPTION_EVENT_CHANGE))
      self->Resolve();
  }

  static void OnDefaultSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
    auto* self = static_cast<PulsePeakMeter*>(userdata);
    if (eol == 0 && info) {
      self->OnDefault(*info);
    } else {
      self->ResolveDone();  // end of the list, or an error (no such sink)
    }
  }

  static void OnStreamState(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PulsePeakMeter*>(userdata);
    if (stream != self->m_stream) return;
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY) self->SyncCork();
    if (PA_STREAM_IS_GOOD(state)) return;
    // Failed or terminated: usually its sink was removed (the stream may not
    // move). Look for the default again; if the same sink is still default,
    // OnDefault waits for the retry timer instead of reopening at once.
    const std::string sink = self->m_sinkName;
    self->DropStream();
    self->ResetPeaks();
    self->m_failedSink = sink;
    self->SetStatus(kAudioErrStream);
    self->Resolve();
  }

  static void OnStreamRead(pa_stream* stream, size_t, void* userdata) {
    auto* self = static_cast<PulsePeakMeter*>(userdata);
    for (;;) {
      const void* data = nullptr;
      size_t bytes = 0;
      if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) return;  // empty
      // A hole (no data, only a size) carries no samples but must be dropped
      // too. Data still in flight from before a cork is not counted.
      if (data && self->m_loopActive)
        self->TakeFragment(static_cast<const unsigned char*>(data), bytes);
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

  // Made by Start() before the loop thread exists; read-only afterwards.
  pa_threaded_mainloop* m_loop = nullptr;
  const std::string m_clientName;
  pa_mainloop_api* m_api = nullptr;
  int m_wakeFd = -1;
  pa_io_event* m_wakeEvent = nullptr;

  // Loop thread only (and the owner before start / after stop).
  pa_context* m_context = nullptr;
  pa_stream* m_stream = nullptr;
  pa_time_event* m_retryTimer = nullptr;      // first attempt and retries
  pa_time_event* m_connectTimeout = nullptr;  // bound on one attempt
  pa_time_event* m_recheckTimer = nullptr;    // the periodic ask for the default
  std::string m_sinkName;                     // the sink whose monitor m_stream records
  std::string m_failedSink;     // a sink whose stream failed: reopened only by the timer
  bool m_streamCorked = false;  // the cork state m_stream was given last
  bool m_loopActive = false;    // the activity the loop thread has applied
  bool m_wasReady = false;      // a server has been reached at least once
  bool m_saidLost = false;      // the loss of the server was logged and it is not back yet
  bool m_timedOut = false;      // the latest attempt was given up for slowness
  bool m_resolving = false;     // a default-sink request is on its way
  bool m_resolveAgain = false;  // an event came during that request
  bool m_sawDefault = false;    // the request's answer named a sink

  // Owner's thread only.
  bool m_uiActive = false;

  // Owner -> loop thread: the activity the owner wants.
  std::atomic<bool> m_wantActive{false};
  // Loop thread -> owner: kAudioOk while a stream is open (or opening) on the
  // default output, else the failure code reads return.
  std::atomic<int> m_status{kAudioErrNoServer};

  // Peaks, shared by the read callback and the owner's thread.
  std::mutex m_peakMutex;
  float m_maxSinceRead = 0.0f;  // largest peak delivered since the last read
  bool m_fresh = false;         // a peak was delivered since the last read
  float m_latest = 0.0f;        // the most recently delivered peak
};

}  // namespace

std::unique_ptr<PeakMeter> CreateDefaultOutputMeter(int& resultCode,
                                                    const std::string& clientName) {
  auto meter = std::make_unique<PulsePeakMeter>(clientName);
  resultCode = meter->Start();
  if (resultCode != kAudioOk) return nullptr;
  return meter;
}

}  // namespace plat
