// The device link: finds the pad among the present HID interfaces, keeps it
// open while it stays plugged in, reads its input reports on a reader thread
// and writes output reports for the user-interface thread.
//
// Threads: the monitor thread polls every 500 ms (IsStillPresent, then
// FindAndOpen), starts and ends the reader and writer threads, and sends
// MSG_HID_ATTACHED / MSG_HID_DETACHED; the reader thread sends
// MSG_HID_INPUT_READY for each whole report. All sends block until the main
// window has handled them. The writer thread, which lives exactly as long as
// the reader, does the writes that SendOutputReport hands it: a hidraw write
// to a pad that stopped taking reports blocks for the kernel's USB time-out
// (5 s), which must never be the window's thread. The shared flags and
// counters (m_monitorRunning, m_connected, m_open, m_writeRequested,
// m_writeEnded, m_accessDenied) are atomic; there are no locks in the link.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "link/link_messages.h"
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
  // Shortest report lengths (report id included) that carry the pad's
  // reports: an input report reaches up to the state report's zone code in
  // byte 16; every write is the input length long, and an output report
  // must hold a lighting report's bytes 0..8 (the 0xFF end mark in byte 8).
  static constexpr uint16_t kMinInputReportLength = 17;
  static constexpr uint16_t kMinOutputReportLength = 9;
  // How long SendOutputReport waits for a write to complete: a pad that
  // takes reports does so within a few USB frames (1 ms each); one that
  // does not costs the window this long once, and its further reports are
  // dropped until the stuck write has ended.
  static constexpr int kWriteWaitMs = 50;
  // Indexes of m_acceptedIds.
  enum AcceptedId {
    kVendorA = 0,
    kProductA1,
    kProductA2,
    kProductA3,
    kVendorB,
    kProductB1,
    kAcceptedIdCount
  };

  explicit MyHidClass(plat::HidAccess& hid);
  // Teardown: ends the monitor and the reader (promptly: both wait on events
  // that the teardown signals) and closes every handle still held. The
  // notify target must already return at once.
  ~MyHidClass();  // nothing derives from the link
  MyHidClass(const MyHidClass&) = delete;
  MyHidClass& operator=(const MyHidClass&) = delete;

  // Opens the first present interface whose identity is accepted, which is
  // not a keyboard or mouse, whose report lengths carry the pad's reports,
  // and whose three handles can be opened; nothing else is ever opened.
  // Sets m_accessDenied when an interface that would be taken exists but
  // may not be opened. Monitor thread only, and only while no pad is open
  // and no reader or writer runs.
  bool FindAndOpen();
  // True while the interface at m_devicePath is present and accepted (from
  // the enumeration alone: nothing is opened); otherwise forgets the pad
  // (m_open cleared first). Monitor thread only.
  bool IsStillPresent();
  // Hands m_reportLength bytes of m_outReport to the writer while a pad is
  // open and waits up to kWriteWaitMs for the write; nothing otherwise. A
  // report that comes while an earlier write still hangs is dropped.
  // User-interface thread; the result is not reported.
  void SendOutputReport();
  // Sets m_monitorRunning and starts the monitor thread; m_notifyWnd must be
  // set first. A second call does nothing.
  void Start();

  // The identity rule: vendor A with product A1, A2 or A3, or vendor B with
  // product B1; ids compared as unsigned 16-bit values widened to 32 bits.
  bool IsAccepted(uint16_t vendorId, uint16_t productId) const;

  // Whether an enumerated interface may be the pad, from its description
  // alone: accepted ids, not a keyboard or mouse, and report lengths that
  // carry the pad's reports within the 65-byte buffers.
  bool MayBeThePad(const plat::HidInterfaceInfo& candidate) const;

  static unsigned MonitorThread(MyHidClass* link);
  static unsigned ReaderThread(MyHidClass* link);
  static unsigned WriterThread(MyHidClass* link);

  LinkNotifyTarget* m_notifyWnd = nullptr;
  plat::HidHandle m_device =
      plat::kInvalidHidHandle;  // read+write; identifies the pad (never written)
  plat::HidHandle m_writeHandle = plat::kInvalidHidHandle;  // every output report
  plat::HidHandle m_readHandle = plat::kInvalidHidHandle;   // the reader's reads
  // The reader's event: the monitor and the teardown signal it to end a
  // pending read; writes never touch it.
  plat::WakeEvent m_overlapped;
  char m_devicePath[kDevicePathSize] = {};
  std::atomic<uint8_t> m_open{0};
  uint16_t m_reportLength = 0;                  // bytes of every read and write, report id included
  uint8_t m_outReport[kReportBufferSize] = {};  // byte 0: report id 0
  uint8_t m_inReport[kReportBufferSize] = {};   // byte 0: report id, byte 1: kind
  std::atomic<uint8_t> m_monitorRunning{0};
  std::atomic<uint8_t> m_connected{0};
  std::thread m_monitorThread;
  std::thread m_readerThread;
  std::thread m_writerThread;  // started and ended with the reader
  // 1 while an interface that would be taken exists but this user may not
  // open it (no udev rule yet). Monitor thread writes; the window reads it
  // for its not-connected notice.
  std::atomic<uint8_t> m_accessDenied{0};
  // Reports dropped because an earlier write still hung.
  std::atomic<uint32_t> m_droppedWrites{0};
  // True while a report handed to the writer has not been written yet (read
  // by whoever must know the pad has what the window sent).
  bool WriteUnderWay() const {
    return m_writeEnded.load(std::memory_order_acquire) !=
           m_writeRequested.load(std::memory_order_acquire);
  }
  // Drops since the last report that was handed over (user-interface thread
  // only): the first one of a stretch is logged, and its end.
  uint32_t m_dropsSinceLastWrite = 0;
  int32_t m_acceptedIds[kAcceptedIdCount] = {};
  int32_t m_vendorId = 0;
  int32_t m_productId = 0;

  plat::HidAccess& m_hid;
  // Wakes the monitor's sleeps at teardown.
  plat::WakeEvent m_stopEvent;

 private:
  void Notify(uint32_t message);
  void ReleaseStaleHandles();
  void NoteAccessDenied(bool denied);
  void StopReaderAndWriter();

  // The hand-over to the writer, by numbered requests: the window copies a
  // report into m_writeReport only while m_writeEnded equals
  // m_writeRequested (no write under way), then raises m_writeRequested
  // (release) and signals m_writeRequest; the writer writes, stores that
  // number in m_writeEnded (release) and signals m_writeDone. The window's
  // wait ends on its own number, never on the late end of an earlier write.
  plat::WakeEvent m_writeRequest;
  plat::WakeEvent m_writeDone;
  std::atomic<uint32_t> m_writeRequested{0};  // written by the window only
  std::atomic<uint32_t> m_writeEnded{0};      // written by the writer (and FindAndOpen)
  uint8_t m_writeReport[kReportBufferSize] = {};
  // The monitor's list of present interfaces, kept from poll to poll so that
  // a poll allocates nothing.
  std::vector<plat::HidInterfaceInfo> m_present;
};

// Fills m_acceptedIds from the build's accepted identities
// (generated/accepted_ids.h).
void FillAcceptedIds(MyHidClass& link);
