// Simulated peak meter: plays back a script of peaks (see platform/sim_audio.h).
#include <mutex>
#include <utility>

#include "platform/sim_audio.h"

namespace plat {

// Shared through a shared_ptr by SimAudio and every meter it makes; each field is touched only
// under mutex, which is mutable so the const observers can lock it.
struct SimAudio::State {
  mutable std::mutex mutex;
  std::vector<float> peaks;
  std::optional<float> afterEnd;
  size_t next = 0;  // index of the peak the next read returns
  int readResult = kAudioOk;
  bool noServer = false;
  bool active = false;
  int reads = 0;
  int activations = 0;
  int metersCreated = 0;
};

namespace {

class SimPeakMeter final : public PeakMeter {
 public:
  explicit SimPeakMeter(std::shared_ptr<SimAudio::State> state) : m_state(std::move(state)) {}

  // All meters share one State, so destroying any meter, even an older one after a newer one was
  // made, marks the shared state inactive.
  ~SimPeakMeter() override {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->active = false;
  }

  // The read is counted and the meter activated before the result code is checked, so failing
  // reads still count and activate. With peaks {0.5, 0.2} and no afterEnd, reads give 0.5, 0.2,
  // 0.2, 0.2 and so on; with afterEnd 1.0 they give 0.5, 0.2, 1.0, 1.0.
  int GetPeakValue(float& peak) override {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    SimAudio::State& s = *m_state;
    ++s.reads;
    // Like the real meter, a read while inactive activates it.
    if (!s.active) Activate(s);
    if (s.readResult != kAudioOk) {
      peak = 0.0f;
      return s.readResult;
    }
    if (s.next < s.peaks.size()) {
      peak = s.peaks[s.next++];
    } else if (s.afterEnd) {
      peak = *s.afterEnd;
    } else {
      peak = s.peaks.empty() ? 0.0f : s.peaks.back();
    }
    return kAudioOk;
  }

  void SetActive(bool active) override {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // ActivationCount grows only on an inactive-to-active change, so repeated SetActive(true)
    // counts once.
    if (active && !m_state->active) Activate(*m_state);
    m_state->active = active;
  }

 private:
  static void Activate(SimAudio::State& s) {
    s.active = true;
    ++s.activations;
  }

  std::shared_ptr<SimAudio::State> m_state;
};

// The lock covers only the check and the counters; the meter is built after it is released. A new
// meter resets active, so Active() follows the newest meter.
std::unique_ptr<PeakMeter> CreateSimMeter(const std::shared_ptr<SimAudio::State>& state,
                                          int& resultCode) {
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->noServer) {
      resultCode = kAudioErrNoServer;
      return nullptr;
    }
    ++state->metersCreated;
    state->active = false;  // a new meter starts inactive
  }
  resultCode = kAudioOk;
  return std::make_unique<SimPeakMeter>(state);
}

}  // namespace

SimAudio::SimAudio() : m_state(std::make_shared<State>()) {}

// Resetting next replays the new script from its start; counters and the read result are kept.
void SimAudio::SetPeaks(std::vector<float> peaks, std::optional<float> afterEnd) {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  m_state->peaks = std::move(peaks);
  m_state->afterEnd = afterEnd;
  m_state->next = 0;
}

void SimAudio::SetReadResult(int code) {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  m_state->readResult = code;
}

void SimAudio::SetNoServer(bool noServer) {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  m_state->noServer = noServer;
}

int SimAudio::ReadCount() const {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  return m_state->reads;
}

bool SimAudio::Active() const {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  return m_state->active;
}

int SimAudio::ActivationCount() const {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  return m_state->activations;
}

int SimAudio::MetersCreated() const {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  return m_state->metersCreated;
}

std::unique_ptr<PeakMeter> SimAudio::CreateMeter(int& resultCode) {
  return CreateSimMeter(m_state, resultCode);
}

// The lambda holds its own copy of the shared_ptr, so the factory and its meters keep the script
// alive after this SimAudio is gone.
PeakMeterFactory SimAudio::Factory() {
  std::shared_ptr<State> state = m_state;
  return [state](int& resultCode) { return CreateSimMeter(state, resultCode); };
}

}  // namespace plat
