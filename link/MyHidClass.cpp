#include "link/MyHidClass.h"

#include <accepted_ids.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "link/access_help.h"
#include "platform/log.h"

MyHidClass::MyHidClass(plat::HidAccess& hid) : m_hid(hid) {}

MyHidClass::~MyHidClass() {
  // The monitor first: it is the one that starts and ends readers and writers.
  m_monitorRunning = 0;
  m_stopEvent.Signal();
  if (m_monitorThread.joinable()) m_monitorThread.join();
  StopReaderAndWriter();
  // No thread can use the handles any more; the object goes away now.
  m_open = 0;
  m_hid.Close(m_device);
  m_hid.Close(m_writeHandle);
  m_hid.Close(m_readHandle);
  m_device = m_writeHandle = m_readHandle = plat::kInvalidHidHandle;
}

bool MyHidClass::IsAccepted(uint16_t vendorId, uint16_t productId) const {
  const auto id = [this](AcceptedId i) { return static_cast<uint32_t>(m_acceptedIds[i]); };
  const uint32_t v = vendorId;
  const uint32_t p = productId;
  return (v == id(kVendorA) &&
          (p == id(kProductA1) || p == id(kProductA2) || p == id(kProductA3))) ||
         (v == id(kVendorB) && p == id(kProductB1));
}

bool MyHidClass::MayBeThePad(const plat::HidInterfaceInfo& candidate) const {
  return IsAccepted(candidate.vendorId, candidate.productId) && !candidate.keyboardOrMouseOnly &&
         candidate.inputReportLength >= kMinInputReportLength &&
         candidate.inputReportLength <= kReportBufferSize &&
         candidate.outputReportLength >= kMinOutputReportLength;
}

void MyHidClass::ReleaseStaleHandles() {
  // The write and read handles of a pad that went away stay in place until
  // no writer and no reader can use them: both threads have ended and
  // MSG_HID_DETACHED has been handled, after which the user-interface thread
  // sees m_open cleared. FindAndOpen runs only after that point.
  m_hid.Close(m_writeHandle);
  m_hid.Close(m_readHandle);
  m_writeHandle = m_readHandle = plat::kInvalidHidHandle;
  if (m_device != plat::kInvalidHidHandle) {  // only if the open flag was cleared from outside
    m_hid.Close(m_device);
    m_device = plat::kInvalidHidHandle;
  }
}

void MyHidClass::NoteAccessDenied(bool denied) {
  // Said once in the log when it starts; the window's notice reads the flag.
  if (denied && !m_accessDenied) {
    plat::LogWarning(plat::LogArea::kLink, AccessHelpText(m_acceptedIds).c_str());
  }
  m_accessDenied = denied ? 1 : 0;
}

bool MyHidClass::FindAndOpen() {
  ReleaseStaleHandles();
  bool denied = false;
  if (!m_hid.Enumerate(m_present)) {
    NoteAccessDenied(false);
    return false;
  }
  for (const plat::HidInterfaceInfo& candidate : m_present) {
    // Decided from the description alone: an interface that cannot be the
    // pad (another device, a keyboard or mouse, report lengths that cannot
    // carry the pad's reports) is never opened.
    if (!MayBeThePad(candidate)) continue;
    plat::HidOpenError why = plat::HidOpenError::kNone;
    const plat::HidHandle device = m_hid.Open(candidate.path, plat::HidOpenMode::kReadWrite, &why);
    if (device == plat::kInvalidHidHandle) {
      denied = denied || why == plat::HidOpenError::kPermission;
      continue;
    }
    // The ids of the node actually opened decide, not the enumeration's.
    plat::HidAttributes attributes;
    if (!m_hid.GetAttributes(device, attributes) ||
        !IsAccepted(attributes.vendorId, attributes.productId)) {
      m_hid.Close(device);
      continue;
    }
    m_vendorId = attributes.vendorId;
    m_productId = attributes.productId;
    plat::HidOpenError whyWrite = plat::HidOpenError::kNone, whyRead = plat::HidOpenError::kNone;
    const plat::HidHandle write =
        m_hid.Open(candidate.path, plat::HidOpenMode::kWriteOnly, &whyWrite);
    const plat::HidHandle read = m_hid.Open(candidate.path, plat::HidOpenMode::kReadOnly, &whyRead);
    uint16_t length = 0;
    // All three handles or none: a pad with a dead write or read handle
    // would look attached while every write fails. A report length outside
    // what the pad's reports and the 65-byte buffers allow is not the pad's.
    if (write == plat::kInvalidHidHandle || read == plat::kInvalidHidHandle ||
        !m_hid.GetInputReportLength(device, length) || length < kMinInputReportLength ||
        length > kReportBufferSize) {
      denied = denied || whyWrite == plat::HidOpenError::kPermission ||
               whyRead == plat::HidOpenError::kPermission;
      m_hid.Close(device);
      m_hid.Close(write);
      m_hid.Close(read);
      continue;
    }
    m_writeHandle = write;
    m_readHandle = read;
    m_reportLength = length;
    m_device = device;
    const std::size_t n = std::min(candidate.path.size(), kDevicePathSize - 1);
    std::memcpy(m_devicePath, candidate.path.data(), n);
    m_devicePath[n] = '\0';
    NoteAccessDenied(false);
    // A fresh hand-over for the new writer (no write can be under way: the
    // window saw m_open cleared and the old writer has ended).
    m_writeEnded.store(m_writeRequested.load());
    m_writeRequest.Reset();
    // Last: the user-interface thread writes once it sees the flag, and by
    // then the handle and the length are in place.
    m_open = 1;
    return true;
  }
  NoteAccessDenied(denied);
  return false;
}

bool MyHidClass::IsStillPresent() {
  if (m_devicePath[0] != '\0') {
    m_hid.Enumerate(m_present);  // a list that cannot be obtained is empty
    for (const plat::HidInterfaceInfo& candidate : m_present) {
      if (std::strcmp(candidate.path.c_str(), m_devicePath) == 0 &&
          IsAccepted(candidate.vendorId, candidate.productId))
        return true;
    }
  }
  // Forget the pad; the flag first, so that no new write starts on it.
  m_open = 0;
  if (m_device != plat::kInvalidHidHandle) {
    m_hid.Close(m_device);
    m_device = plat::kInvalidHidHandle;
  }
  std::memset(m_devicePath, 0, sizeof m_devicePath);
  return false;
}

void MyHidClass::SendOutputReport() {
  if (!m_open) return;
  const uint32_t last = m_writeRequested.load(std::memory_order_relaxed);
  if (m_writeEnded.load(std::memory_order_acquire) != last) {
    // An earlier write still hangs in the kernel: this report is dropped
    // rather than the window waiting seconds for it; the monitor notices a
    // pad that went away. Said once per stretch of drops.
    m_droppedWrites.fetch_add(1, std::memory_order_relaxed);
    if (m_dropsSinceLastWrite++ == 0) {
      plat::LogWarning(plat::LogArea::kLink,
                       "the pad has not taken a report for 50 ms: reports are dropped until it "
                       "takes one again");
    }
    return;
  }
  if (m_dropsSinceLastWrite != 0) {
    const std::string text = "the pad takes reports again; " +
                             std::to_string(m_dropsSinceLastWrite) + " were dropped meanwhile";
    plat::LogWarning(plat::LogArea::kLink, text.c_str());
    m_dropsSinceLastWrite = 0;
  }
  // FindAndOpen never accepts a length over the buffer's 65 bytes.
  std::memcpy(m_writeReport, m_outReport, m_reportLength);
  // This wait ends on this request's own end: the end of an earlier write
  // that outlasted its wait may still signal m_writeDone after the Reset
  // here, but its number is not this one.
  const uint32_t request = last + 1;
  m_writeDone.Reset();
  m_writeRequested.store(request, std::memory_order_release);
  m_writeRequest.Signal();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteWaitMs);
  while (m_writeEnded.load(std::memory_order_acquire) != request) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) break;
    m_writeDone.Wait(static_cast<int>(left));
    m_writeDone.Reset();
  }
}

void MyHidClass::Notify(uint32_t message) {
  if (m_notifyWnd) m_notifyWnd->SendBlocking(message, 0, 0);
}

void MyHidClass::Start() {
  if (m_monitorThread.joinable()) return;  // one monitor per link
  m_monitorRunning = 1;
  m_monitorThread = std::thread(MonitorThread, this);
}

void MyHidClass::StopReaderAndWriter() {
  if (m_connected) {
    m_connected = 0;
    m_overlapped.Signal();    // ends a pending read
    m_writeRequest.Signal();  // wakes an idle writer
  }
  if (m_readerThread.joinable()) m_readerThread.join();
  // A write stuck in the kernel ends by its USB time-out, or at once when
  // the pad is unplugged.
  if (m_writerThread.joinable()) m_writerThread.join();
}

unsigned MyHidClass::MonitorThread(MyHidClass* link) {
  while (link->m_monitorRunning) {
    link->m_stopEvent.Wait(kPollPeriodMs);  // the teardown cuts the sleep short
    if (!link->m_monitorRunning) break;
    if (link->IsStillPresent()) continue;
    if (link->m_connected) {
      link->StopReaderAndWriter();
      link->Notify(MSG_HID_DETACHED);
    }
    if (link->FindAndOpen()) {
      // A fresh event for the new reader; the old reader has ended.
      link->m_overlapped.Reset();
      link->m_connected = 1;
      link->m_readerThread = std::thread(ReaderThread, link);
      link->m_writerThread = std::thread(WriterThread, link);
      link->m_stopEvent.Wait(kAttachDelayMs);
      link->Notify(MSG_HID_ATTACHED);
    }
  }
  return 0;
}

unsigned MyHidClass::ReaderThread(MyHidClass* link) {
  while (link->m_connected) {
    std::memset(link->m_inReport, 0, sizeof link->m_inReport);
    const plat::HidReadResult r = link->m_hid.Read(link->m_readHandle, link->m_inReport,
                                                   link->m_reportLength, link->m_overlapped);
    if (r.status == plat::HidReadStatus::kReport) {
      // A report shorter than the declared length is not one of the pad's
      // (hidraw hands over what the device sent): it is dropped, neither
      // handed on nor acknowledged. The main window reads m_inReport while
      // this thread waits.
      if (r.bytes >= link->m_reportLength) link->Notify(MSG_HID_INPUT_READY);
    } else if (r.status == plat::HidReadStatus::kFailed) {
      // A dead or invalid handle fails at once: wait for the monitor (which
      // signals the event when it ends this reader) instead of spinning.
      link->m_overlapped.Wait(kPollPeriodMs);
    }
    // kWoken: the monitor or the teardown cleared m_connected.
  }
  return 0;
}

unsigned MyHidClass::WriterThread(MyHidClass* link) {
  // Failed writes in a row: the first is said, and the end of the stretch.
  uint32_t failures = 0;
  while (link->m_connected) {
    link->m_writeRequest.Wait(-1);
    // Reset before looking, so that a request made from here on is not lost.
    link->m_writeRequest.Reset();
    const uint32_t request = link->m_writeRequested.load(std::memory_order_acquire);
    if (request == link->m_writeEnded.load(std::memory_order_relaxed)) continue;  // woken to end
    if (link->m_connected) {
      if (link->m_hid.Write(link->m_writeHandle, link->m_writeReport, link->m_reportLength)) {
        if (failures != 0) {
          const std::string text =
              "the pad takes reports again after " + std::to_string(failures) + " failed writes";
          plat::LogWarning(plat::LogArea::kLink, text.c_str());
          failures = 0;
        }
      } else if (failures++ == 0) {
        plat::LogWarning(plat::LogArea::kLink,
                         "a report could not be written to the pad (further failures are "
                         "counted, not said)");
      }
    }
    // The request's end, then its signal: the window takes the next report
    // once it sees this number.
    link->m_writeEnded.store(request, std::memory_order_release);
    link->m_writeDone.Signal();
  }
  return 0;
}

void FillAcceptedIds(MyHidClass& link) {
  using namespace lumora::config;
  link.m_acceptedIds[MyHidClass::kVendorA] = static_cast<int32_t>(kVendorA);
  link.m_acceptedIds[MyHidClass::kProductA1] = static_cast<int32_t>(kProductA1);
  link.m_acceptedIds[MyHidClass::kProductA2] = static_cast<int32_t>(kProductA2);
  link.m_acceptedIds[MyHidClass::kProductA3] = static_cast<int32_t>(kProductA3);
  link.m_acceptedIds[MyHidClass::kVendorB] = static_cast<int32_t>(kVendorB);
  link.m_acceptedIds[MyHidClass::kProductB1] = static_cast<int32_t>(kProductB1);
}
