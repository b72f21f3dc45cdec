// The simulated pad behind the HID access layer: devices, plugs, handles and
// failures are simulated here; what the pad answers is PadFirmware's
// (platform/pad_firmware.h).
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sim_pad.h"

namespace plat {
namespace {

// Adds one to the eventfd counter, making it readable for a waiting poll; the write is retried
// only when a signal interrupts it.
void SignalFd(int fd) {
  const uint64_t one = 1;
  while (write(fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

// Reading an eventfd returns its counter and resets it to zero; the fd is non-blocking, so an
// already-empty counter makes read fail at once instead of waiting.
void DrainFd(int fd) {
  uint64_t count;
  while (read(fd, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

}  // namespace

// ---------------------------------------------------------------- SimPad

SimPad::SimPad(SimHid& hid, int index, uint16_t vendorId, uint16_t productId)
    : m_hid(hid), m_index(index), m_vendorId(vendorId), m_productId(productId) {}

// Instance numbers come from SimHid's counter, shared by all pads, so every plug gets paths no
// earlier plug used: pad A plugged gets 1, pad B gets 2, and A unplugged and plugged again gets 3.
void SimPad::PlugLocked() {
  if (m_plugged) return;
  m_plugged = true;
  m_instances.clear();
  for (int i = 0; i < m_interfaceCount; ++i) m_instances.push_back(m_hid.m_nextInstance++);
}

void SimPad::UnplugLocked() {
  if (!m_plugged) return;
  m_plugged = false;
  // Bumping the generation makes every handle opened before this unplug fail AliveLocked for good,
  // even after the next plug.
  ++m_generation;
  m_instances.clear();
  m_input.clear();
  m_hid.NotifyReadersLocked(*this);     // pending reads see the handle dead and fail
  m_hid.m_outputsChanged.notify_all();  // and hanging writes
}

void SimPad::Plug() {
  std::lock_guard lock(m_hid.m_mutex);
  PlugLocked();
}

void SimPad::Unplug() {
  std::lock_guard lock(m_hid.m_mutex);
  UnplugLocked();
}

bool SimPad::IsPlugged() const {
  std::lock_guard lock(m_hid.m_mutex);
  return m_plugged;
}

std::vector<std::string> SimPad::Paths() const {
  std::lock_guard lock(m_hid.m_mutex);
  std::vector<std::string> paths;
  if (m_plugged)
    for (int i = 0; i < m_interfaceCount; ++i) paths.push_back(m_hid.PathLocked(*this, i));
  return paths;
}

std::vector<SimOutputReport> SimPad::Outputs() const {
  std::lock_guard lock(m_hid.m_mutex);
  return m_outputs;
}

void SimPad::ClearOutputs() {
  std::lock_guard lock(m_hid.m_mutex);
  m_outputs.clear();
}

// The predicate is checked under the lock before waiting and after each wake, so spurious wake-ups
// are harmless and outputs recorded before the call count; Write, UnplugLocked and SetWritesHang
// notify the variable.
bool SimPad::WaitForOutputs(std::size_t count, int timeoutMs) const {
  std::unique_lock lock(m_hid.m_mutex);
  return m_hid.m_outputsChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                         [&] { return m_outputs.size() >= count; });
}

SimPadState SimPad::State() const {
  std::lock_guard lock(m_hid.m_mutex);
  return m_firmware.state;
}

void SimPad::SetState(const SimPadState& state) {
  std::lock_guard lock(m_hid.m_mutex);
  m_firmware.state = state;
}

void SimPad::SetVersion(uint8_t major, uint8_t minor) {
  std::lock_guard lock(m_hid.m_mutex);
  m_firmware.versionMajor = major;
  m_firmware.versionMinor = minor;
}

// Padded reports get exactly kSimReportSize bytes, zero-filled after the given ones; unpadded ones
// keep their own size. Both are cut at kSimReportSize: a 3-byte report becomes kSimReportSize
// bytes padded and stays 3 bytes unpadded.
void SimPad::QueueLocked(const uint8_t* report, std::size_t size, bool padded) {
  if (!m_plugged) return;
  std::vector<uint8_t> r(padded ? kSimReportSize : std::min(size, kSimReportSize), 0);
  std::memcpy(r.data(), report, std::min(size, kSimReportSize));
  m_input.push_back(std::move(r));
  m_hid.NotifyReadersLocked(*this);
}

void SimPad::QueueInputReport(const std::vector<uint8_t>& report) {
  std::lock_guard lock(m_hid.m_mutex);
  QueueLocked(report.data(), report.size());
}

void SimPad::QueueShortInputReport(const std::vector<uint8_t>& report) {
  std::lock_guard lock(m_hid.m_mutex);
  QueueLocked(report.data(), report.size(), /*padded=*/false);
}

void SimPad::QueueStateReport() {
  std::lock_guard lock(m_hid.m_mutex);
  const auto r = m_firmware.StateReport();
  QueueLocked(r.data(), r.size());
}

void SimPad::QueueVersionReport() {
  std::lock_guard lock(m_hid.m_mutex);
  const auto r = m_firmware.VersionReport();
  QueueLocked(r.data(), r.size());
}

std::size_t SimPad::QueuedInputReports() const {
  std::lock_guard lock(m_hid.m_mutex);
  return m_input.size();
}

// The firmware's answers are queued as input, as the pad replying to a command; QueueLocked drops
// them while unplugged.
void SimPad::ApplyOutputLocked(const uint8_t* data, std::size_t length) {
  for (const PadFirmware::Report& r : m_firmware.TakeOutput(data, length))
    QueueLocked(r.data(), r.size());
}

void SimPad::SetFailOpen(bool fail) {
  std::lock_guard lock(m_hid.m_mutex);
  m_failOpen = fail;
}
void SimPad::SetDenyAccess(bool deny) {
  std::lock_guard lock(m_hid.m_mutex);
  m_denyAccess = deny;
}
void SimPad::SetWritesHang(bool hang) {
  std::lock_guard lock(m_hid.m_mutex);
  m_writesHang = hang;
  m_hid.m_outputsChanged.notify_all();  // hanging writes look again
}
void SimPad::SetWriteTimeout(int ms) {
  std::lock_guard lock(m_hid.m_mutex);
  m_writeTimeoutMs = ms;
}
int SimPad::HangingWrites() const {
  std::lock_guard lock(m_hid.m_mutex);
  return m_hangingWrites;
}
void SimPad::SetFailAttributes(bool fail) {
  std::lock_guard lock(m_hid.m_mutex);
  m_failAttributes = fail;
}
void SimPad::SetFailCapabilities(bool fail) {
  std::lock_guard lock(m_hid.m_mutex);
  m_failCapabilities = fail;
}
void SimPad::SetFailReads(bool fail) {
  std::lock_guard lock(m_hid.m_mutex);
  m_failReads = fail;
  if (fail) m_hid.NotifyReadersLocked(*this);  // a waiting read fails now
}
void SimPad::SetFailWrites(bool fail) {
  std::lock_guard lock(m_hid.m_mutex);
  m_failWrites = fail;
}
void SimPad::SetSendsVersion(bool sends) {
  std::lock_guard lock(m_hid.m_mutex);
  m_firmware.sendsVersion = sends;
}
void SimPad::SetInterfaceCount(int count) {
  std::lock_guard lock(m_hid.m_mutex);
  // A count below 1 is raised to 1. Re-plugging a plugged pad kills its open handles, drops queued
  // input and gives each interface a new instance number.
  m_interfaceCount = std::max(count, 1);
  if (m_plugged) {
    UnplugLocked();
    PlugLocked();
  }
}
void SimPad::SetReportLength(uint16_t length) {
  std::lock_guard lock(m_hid.m_mutex);
  m_reportLength = length;
}

// Counts handles not yet closed, including dead ones from earlier plugs.
int SimPad::OpenHandles() const {
  std::lock_guard lock(m_hid.m_mutex);
  return static_cast<int>(std::count_if(m_hid.m_handles.begin(), m_hid.m_handles.end(),
                                        [&](const auto& h) { return h.second.pad == this; }));
}
int SimPad::ActiveReads() const {
  std::lock_guard lock(m_hid.m_mutex);
  return m_activeReads;
}
int SimPad::MaxConcurrentReads() const {
  std::lock_guard lock(m_hid.m_mutex);
  return m_maxConcurrentReads;
}
int SimPad::ReadCalls() const {
  std::lock_guard lock(m_hid.m_mutex);
  return m_readCalls;
}

// ---------------------------------------------------------------- SimHid

SimHid::SimHid() = default;

// Closes the eventfds of handles that were never closed, so none stay open.
SimHid::~SimHid() {
  for (auto& [id, h] : m_handles) close(h.notifyFd);
}

SimPad& SimHid::AddPad(uint16_t vendorId, uint16_t productId, bool plugged) {
  std::lock_guard lock(m_mutex);
  // The constructor is private with SimHid a friend, so make_unique cannot call it. Pads sit
  // behind unique_ptr and are never removed, so the returned reference and Handle::pad pointers
  // stay valid as the vector grows.
  m_pads.push_back(std::unique_ptr<SimPad>(
      new SimPad(*this, static_cast<int>(m_pads.size()), vendorId, productId)));
  SimPad& pad = *m_pads.back();
  if (plugged) pad.PlugLocked();
  return pad;
}

void SimHid::SetFailEnumeration(bool fail) {
  std::lock_guard lock(m_mutex);
  m_failEnumeration = fail;
}

int SimHid::OpenHandles() const {
  std::lock_guard lock(m_mutex);
  return static_cast<int>(m_handles.size());
}

int SimHid::EnumerationCount() const {
  std::lock_guard lock(m_mutex);
  return m_enumerations;
}

// Needs a plugged pad, since m_instances is empty while unplugged. Pad index 0, interface 0, ids
// 0x1234 and 0x5678, instance 3 give /sim/usb1/1-1/1-1:1.0/0003:1234:5678.0003.
std::string SimHid::PathLocked(const SimPad& pad, int interfaceIndex) const {
  // Shaped like a resolved sysfs path: port, interface, bus:vendor:product.instance.
  char path[96];
  std::snprintf(path, sizeof path, "/sim/usb1/1-%d/1-%d:1.%d/0003:%04X:%04X.%04X", pad.m_index + 1,
                pad.m_index + 1, interfaceIndex, unsigned{pad.m_vendorId},
                unsigned{pad.m_productId}, unsigned{pad.m_instances[interfaceIndex]});
  return path;
}

bool SimHid::Enumerate(std::vector<HidInterfaceInfo>& out) {
  std::lock_guard lock(m_mutex);
  // Counted even when it fails; out is cleared first, so a failure leaves it empty.
  ++m_enumerations;
  out.clear();
  if (m_failEnumeration) return false;
  std::vector<std::pair<uint32_t, HidInterfaceInfo>> found;
  for (const auto& pad : m_pads) {
    if (!pad->m_plugged) continue;
    for (int i = 0; i < pad->m_interfaceCount; ++i) {
      HidInterfaceInfo info;
      info.path = PathLocked(*pad, i);
      info.vendorId = pad->m_vendorId;
      info.productId = pad->m_productId;
      info.inputReportLength = pad->m_reportLength;
      info.outputReportLength = pad->m_reportLength;
      found.emplace_back(pad->m_instances[i], std::move(info));
    }
  }
  // The order in which the interfaces appeared, as the kernel numbers them.
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& f : found) out.push_back(std::move(f.second));
  return true;
}

HidHandle SimHid::Open(const std::string& path, HidOpenMode mode, HidOpenError* error) {
  HidOpenError ignored;
  HidOpenError& why = error ? *error : ignored;
  // Every failure other than denied access reports kOther, including a path that matches no
  // plugged interface, such as a path from an earlier plug.
  why = HidOpenError::kOther;
  std::lock_guard lock(m_mutex);
  for (const auto& pad : m_pads) {
    if (!pad->m_plugged) continue;
    for (int i = 0; i < pad->m_interfaceCount; ++i) {
      if (PathLocked(*pad, i) != path) continue;
      // Denied access is checked before SetFailOpen, so with both on the error is kPermission.
      if (pad->m_denyAccess) {
        why = HidOpenError::kPermission;
        return kInvalidHidHandle;
      }
      if (pad->m_failOpen) return kInvalidHidHandle;
      Handle h;
      h.pad = pad.get();
      h.interfaceIndex = i;
      h.generation = pad->m_generation;
      h.mode = mode;
      h.notifyFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
      if (h.notifyFd < 0) return kInvalidHidHandle;
      // Handle ids start at 1 and only grow, so a closed id is not handed out again.
      const HidHandle id = m_nextHandle++;
      m_handles[id] = h;
      why = HidOpenError::kNone;
      return id;
    }
  }
  return kInvalidHidHandle;
}

// The pointer is good only while the mutex stays held; an erase by Close invalidates it.
SimHid::Handle* SimHid::FindLocked(HidHandle handle) {
  const auto it = m_handles.find(handle);
  return it == m_handles.end() ? nullptr : &it->second;
}

// Alive only while the pad is plugged and the handle belongs to its current plug.
bool SimHid::AliveLocked(const Handle& h) const {
  return h.pad->m_plugged && h.generation == h.pad->m_generation;
}

void SimHid::NotifyReadersLocked(const SimPad& pad) {
  // Write-only handles are skipped: Read rejects them, so nothing waits on their eventfd.
  for (auto& [id, h] : m_handles)
    if (h.pad == &pad && h.mode != HidOpenMode::kWriteOnly) SignalFd(h.notifyFd);
}

bool SimHid::GetAttributes(HidHandle handle, HidAttributes& out) {
  std::lock_guard lock(m_mutex);
  const Handle* h = FindLocked(handle);
  if (!h || !AliveLocked(*h) || h->pad->m_failAttributes) return false;
  out.vendorId = h->pad->m_vendorId;
  out.productId = h->pad->m_productId;
  return true;
}

bool SimHid::GetInputReportLength(HidHandle handle, uint16_t& out) {
  std::lock_guard lock(m_mutex);
  const Handle* h = FindLocked(handle);
  if (!h || !AliveLocked(*h) || h->pad->m_failCapabilities) return false;
  out = h->pad->m_reportLength;
  return true;
}

bool SimHid::Write(HidHandle handle, const uint8_t* data, std::size_t length) {
  std::unique_lock lock(m_mutex);
  const Handle* h = FindLocked(handle);
  // Read-only handles, the fail switch and empty writes are refused before anything is recorded.
  if (!h || !AliveLocked(*h) || h->mode == HidOpenMode::kReadOnly || h->pad->m_failWrites ||
      length == 0)
    return false;
  SimPad& pad = *h->pad;
  if (pad.m_writesHang) {
    // As a stuck OUT endpoint: the write waits (the mutex released) until
    // the pad takes reports again or goes away, or fails at the time-out.
    const uint64_t generation = h->generation;
    ++pad.m_hangingWrites;
    const bool ended = m_outputsChanged.wait_for(
        lock, std::chrono::milliseconds(pad.m_writeTimeoutMs),
        [&] { return !pad.m_writesHang || !pad.m_plugged || pad.m_generation != generation; });
    --pad.m_hangingWrites;
    // Close may have erased the handle while the lock was released, so it is looked up again; the
    // pad reference stays valid because pads are never removed.
    h = FindLocked(handle);
    // A time-out fails unrecorded, as does a pad unplugged, or unplugged and replugged, during the
    // wait.
    if (!ended || !h || !AliveLocked(*h)) return false;
  }
  SimOutputReport out;
  out.bytes.assign(data, data + length);
  out.length = length;
  out.time = std::chrono::steady_clock::now();
  out.path = PathLocked(pad, h->interfaceIndex);
  // The output is recorded before the firmware applies it, and the notify wakes WaitForOutputs
  // callers and other hanging writes so they re-check.
  pad.m_outputs.push_back(std::move(out));
  pad.ApplyOutputLocked(data, length);
  m_outputsChanged.notify_all();
  return true;
}

HidReadResult SimHid::Read(HidHandle handle, uint8_t* buf, std::size_t length, WakeEvent& wake) {
  std::unique_lock lock(m_mutex);
  Handle* h = FindLocked(handle);
  if (!h || h->mode == HidOpenMode::kWriteOnly) return {HidReadStatus::kFailed, 0};
  SimPad& pad = *h->pad;
  // Copied because h may be erased by Close while the lock is released.
  const int notifyFd = h->notifyFd;
  ++pad.m_readCalls;
  // m_activeReads counts reads inside this loop; every exit goes through a break, so the decrement
  // after the loop always runs.
  ++pad.m_activeReads;
  pad.m_maxConcurrentReads = std::max(pad.m_maxConcurrentReads, pad.m_activeReads);
  HidReadResult result;
  for (;;) {
    h = FindLocked(handle);
    // Checked first each round: a dead handle or failing reads win over a pending wake, and a wake
    // wins over queued input.
    if (!h || !AliveLocked(*h) || pad.m_failReads) {
      result = {HidReadStatus::kFailed, 0};
      break;
    }
    if (wake.IsSignalled()) {
      result = {HidReadStatus::kWoken, 0};
      break;
    }
    if (!pad.m_input.empty()) {
      // A report longer than the buffer is cut to length and the rest discarded: a 65-byte report
      // read into 64 bytes yields 64 and loses the last byte.
      const std::size_t n = std::min(length, pad.m_input.front().size());
      std::memcpy(buf, pad.m_input.front().data(), n);
      pad.m_input.pop_front();
      result = {HidReadStatus::kReport, n};
      break;
    }
    // Wait outside the lock for new input, a removal or the wake event. The
    // eventfd keeps a signal given between unlock and poll.
    lock.unlock();
    pollfd fds[2] = {{notifyFd, POLLIN, 0}, {wake.NativeFd(), POLLIN, 0}};
    while (poll(fds, 2, -1) < 0 && errno == EINTR) {
    }
    // Draining before relocking resets the counter, so only a later signal wakes the next poll;
    // the loop then re-checks everything under the lock.
    DrainFd(notifyFd);
    lock.lock();
  }
  --pad.m_activeReads;
  return result;
}

void SimHid::Close(HidHandle handle) {
  // The invalid handle and ids already closed are ignored, so closing twice is harmless.
  if (handle == kInvalidHidHandle) return;
  std::lock_guard lock(m_mutex);
  const auto it = m_handles.find(handle);
  if (it == m_handles.end()) return;
  close(it->second.notifyFd);
  m_handles.erase(it);
}

}  // namespace plat
