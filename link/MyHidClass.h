// The device link: finds the pad among the present HID interfaces, keeps it
// open while it stays plugged in, reads its input reports on a reader thread
// and writes output reports for the user-interface thread.
//
// Threads: the monitor thread polls every 500 ms (IsStillPresent, then
// FindAndOpen), starts and ends the reader thread, and sends
// MSG_HID_ATTACHED / MSG_HID_DETACHED; the reader thread sends
// MSG_HID_INPUT_READY for each report. All sends block until the main window
// has handled them. The only shared flags (m_monitorRunning, m_connected,
// m_open) are atomic; there are no locks in the link.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "platform/hid.h"
#include "platform/link_notify.h"
#include "platform/wake_event.h"

class MyHidClass {
 public:
  // Report buffers: the report id byte and 64 bytes of report.
  static constexpr std::size_t kReportBufferSize = 65;
  static constexpr std::size_t kDevicePathSize = 512;  // characters, NUL included
  static constexpr int kPollPeriodMs = 500;            // monitor poll period
  static constexpr int kAttachDelayMs = 500;           // reader start -> MSG_HID_ATTACHED
  // Indexes of m_acceptedIds.
  enum AcceptedId { kVendorA = 0, kProductA1, kProductA2, kProductA3, kVendorB, kProductB1, kAcceptedIdCount };

  explicit MyHidClass(plat::HidAccess& hid);
  // Teardown: ends the monitor and the reader (promptly: both wait on events
  // that the teardown signals) and closes every handle still held. The
  // notify target must already return at once.
  virtual ~MyHidClass();
  MyHidClass(const MyHidClass&) = delete;
  MyHidClass& operator=(const MyHidClass&) = delete;

  // Opens the first present interface whose identity is accepted and whose
  // handles and report length can be obtained. Monitor thread only, and only
  // while no pad is open and no reader runs.
  bool FindAndOpen();
  // True while the interface at m_devicePath is present and accepted;
  // otherwise forgets the pad (m_open cleared first). Monitor thread only.
  bool IsStillPresent();
  // Writes m_reportLength bytes of m_outReport while a pad is open; nothing
  // otherwise. User-interface thread; the result is not reported.
  void SendOutputReport();
  // Sets m_monitorRunning and starts the monitor thread; m_notifyWnd must be
  // set first.
  void Start();

  // The identity rule: vendor A with product A1, A2 or A3, or vendor B with
  // product B1; ids compared as unsigned 16-bit values widened to 32 bits.
  bool IsAccepted(uint16_t vendorId, uint16_t productId) const;

  static unsigned MonitorThread(MyHidClass* link);
  static unsigned ReaderThread(MyHidClass* link);

  LinkNotifyTarget* m_notifyWnd = nullptr;
  plat::HidHandle m_device = plat::kInvalidHidHandle;       // read+write; identifies the pad
  plat::HidHandle m_writeHandle = plat::kInvalidHidHandle;  // every output report
  plat::HidHandle m_readHandle = plat::kInvalidHidHandle;   // the reader's reads
  // The reader's event: the monitor and the teardown signal it to end a
  // pending read; writes never touch it.
  plat::WakeEvent m_overlapped;
  char m_devicePath[kDevicePathSize] = {};
  std::atomic<uint8_t> m_open{0};
  uint16_t m_reportLength = 0;  // bytes of every read and write, report id included
  uint8_t m_outReport[kReportBufferSize] = {};  // byte 0: report id 0
  uint8_t m_inReport[kReportBufferSize] = {};   // byte 0: report id, byte 1: kind
  std::atomic<uint8_t> m_monitorRunning{0};
  std::atomic<uint8_t> m_connected{0};
  std::thread m_monitorThread;
  std::thread m_readerThread;
  int32_t m_acceptedIds[kAcceptedIdCount] = {};
  int32_t m_vendorId = 0;
  int32_t m_productId = 0;

  plat::HidAccess& m_hid;
  // Wakes the monitor's sleeps at teardown.
  plat::WakeEvent m_stopEvent;

 private:
  void Notify(uint32_t message);
  void ReleaseStaleHandles();
};

// Fills m_acceptedIds from the build's accepted identities
// (generated/accepted_ids.h).
void FillAcceptedIds(MyHidClass& link);
