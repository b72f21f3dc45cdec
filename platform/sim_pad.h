// The simulated pad: a HID access backend (SimHid) that holds any number of
// simulated devices (SimPad) which behave as the pad does. Tests, the demo
// program and the end-to-end tests of the main window plug and unplug them,
// read what the program sent, queue input reports and switch failures on.
//
//   plat::SimHid hid;
//   plat::SimPad& pad = hid.AddPad(kVendorA, kProductA1);   // plugged in
//   MyHidClass link(hid);  ...  pad.Outputs();  pad.Unplug();  pad.Plug();
//
// Everything here is thread-safe.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid.h"
#include "platform/pad_firmware.h"

namespace plat {

// One output report as the pad received it.
struct SimOutputReport {
  std::vector<uint8_t> bytes;  // exactly `length` bytes as written
  std::size_t length = 0;
  std::chrono::steady_clock::time_point time;
  std::string path;  // interface it was written through
};

class SimHid;

class SimPad {
 public:
  SimPad(const SimPad&) = delete;
  SimPad& operator=(const SimPad&) = delete;

  // Plugging: each plug gives every interface a new path (a growing instance
  // number, as the kernel does). Unplugging ends pending reads (they fail),
  // kills every handle of this plug and drops queued input reports.
  void Plug();
  void Unplug();
  bool IsPlugged() const;
  std::vector<std::string> Paths() const;  // current interface paths; empty while unplugged

  // Every output report received, oldest first.
  std::vector<SimOutputReport> Outputs() const;
  void ClearOutputs();
  // Waits up to timeoutMs for at least `count` recorded outputs.
  bool WaitForOutputs(std::size_t count, int timeoutMs) const;

  SimPadState State() const;
  void SetState(const SimPadState& state);
  void SetVersion(uint8_t major, uint8_t minor);  // default 1, 5
  // Queues an input report (at most 65 bytes, zero-padded; byte 0 the report
  // id, byte 1 the kind) for the next read. Ignored while unplugged.
  void QueueInputReport(const std::vector<uint8_t>& report);
  // Queues a report that a read delivers exactly as given, not padded: a
  // device that sends fewer bytes than it declared.
  void QueueShortInputReport(const std::vector<uint8_t>& report);
  void QueueStateReport();    // a state report of the current state
  void QueueVersionReport();  // a version report of the current version
  std::size_t QueuedInputReports() const;

  // Failure switches (all off by default).
  void SetFailOpen(bool fail);          // every open of its interfaces fails
  void SetDenyAccess(bool deny);        // opens fail for lack of permission
  void SetFailAttributes(bool fail);    // vendor/product query fails
  void SetFailCapabilities(bool fail);  // report-length query fails
  void SetFailReads(bool fail);         // reads fail at once
  void SetFailWrites(bool fail);        // writes fail (and are not recorded)
  void SetSendsVersion(bool sends);     // false: command 7 gets only a state report
  // Writes hang (like a pad whose OUT endpoint stopped taking reports) until
  // switched off again, when they complete, until the pad is unplugged, when
  // they fail, or, as the kernel's USB time-out ends a hidraw write to such a
  // pad, for at most the write time-out, when they fail unrecorded.
  void SetWritesHang(bool hang);
  static constexpr int kWriteTimeoutMs = 5000;  // the kernel's USB_CTRL_SET_TIMEOUT
  void SetWriteTimeout(int ms);                 // for tests that cannot wait 5 s
  int HangingWrites() const;                    // writes waiting right now
  // Number of HID interfaces the pad exposes (default 1) and the input and
  // output report length they report (default 65); both take effect at once
  // (a plugged pad gets its new interfaces as at a new plug).
  void SetInterfaceCount(int count);
  void SetReportLength(uint16_t length);

  // Observations for tests.
  int OpenHandles() const;         // handles of this pad not yet closed
  int ActiveReads() const;         // reads waiting right now
  int MaxConcurrentReads() const;  // most reads ever waiting at once
  int ReadCalls() const;           // reads of this pad's handles so far
  uint16_t VendorId() const { return m_vendorId; }
  uint16_t ProductId() const { return m_productId; }

 private:
  friend class SimHid;
  SimPad(SimHid& hid, int index, uint16_t vendorId, uint16_t productId);
  void PlugLocked();
  void UnplugLocked();
  void QueueLocked(const uint8_t* report, std::size_t size, bool padded = true);
  void ApplyOutputLocked(const uint8_t* data, std::size_t length);

  SimHid& m_hid;
  const int m_index;
  const uint16_t m_vendorId;
  const uint16_t m_productId;
  // Guarded by m_hid.m_mutex:
  bool m_plugged = false;
  uint64_t m_generation = 0;          // grows at every unplug; handles of older plugs are dead
  std::vector<uint32_t> m_instances;  // instance number per interface of this plug
  int m_interfaceCount = 1;
  uint16_t m_reportLength = kSimReportSize;
  PadFirmware m_firmware;  // state, version and answers
  bool m_failOpen = false, m_denyAccess = false, m_failAttributes = false,
       m_failCapabilities = false;
  bool m_writesHang = false;
  int m_writeTimeoutMs = kWriteTimeoutMs;
  int m_hangingWrites = 0;
  bool m_failReads = false, m_failWrites = false;
  std::deque<std::vector<uint8_t>> m_input;
  std::vector<SimOutputReport> m_outputs;
  int m_activeReads = 0, m_maxConcurrentReads = 0, m_readCalls = 0;
};

class SimHid final : public HidAccess {
 public:
  SimHid();
  ~SimHid() override;

  // A new simulated device with these ids (any ids: a device the link must
  // reject is made the same way); plugged in unless told otherwise.
  SimPad& AddPad(uint16_t vendorId, uint16_t productId, bool plugged = true);
  void SetFailEnumeration(bool fail);  // the list of interfaces cannot be obtained
  int OpenHandles() const;             // all handles not yet closed
  int EnumerationCount() const;        // Enumerate calls so far

  bool Enumerate(std::vector<HidInterfaceInfo>& out) override;
  HidHandle Open(const std::string& path, HidOpenMode mode, HidOpenError* error) override;
  bool GetAttributes(HidHandle handle, HidAttributes& out) override;
  bool GetInputReportLength(HidHandle handle, uint16_t& out) override;
  bool Write(HidHandle handle, const uint8_t* data, std::size_t length) override;
  HidReadResult Read(HidHandle handle, uint8_t* buf, std::size_t length, WakeEvent& wake) override;
  void Close(HidHandle handle) override;

 private:
  friend class SimPad;
  struct Handle {
    SimPad* pad = nullptr;
    int interfaceIndex = 0;
    uint64_t generation = 0;
    HidOpenMode mode = HidOpenMode::kReadWrite;
    int notifyFd = -1;  // eventfd: signalled when input is queued or the pad goes
  };
  std::string PathLocked(const SimPad& pad, int interfaceIndex) const;
  Handle* FindLocked(HidHandle handle);
  bool AliveLocked(const Handle& h) const;
  void NotifyReadersLocked(const SimPad& pad);

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_outputsChanged;
  std::vector<std::unique_ptr<SimPad>> m_pads;
  std::map<HidHandle, Handle> m_handles;
  HidHandle m_nextHandle = 1;
  uint32_t m_nextInstance = 1;
  bool m_failEnumeration = false;
  int m_enumerations = 0;
};

}  // namespace plat
