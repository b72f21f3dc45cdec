#include "link/MyHidClass.h"

#include <accepted_ids.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window_messages.h"

MyHidClass::MyHidClass(plat::HidAccess& hid) : m_hid(hid) {}

MyHidClass::~MyHidClass() {
  // The monitor first: it is the one that starts and ends readers.
  m_monitorRunning = 0;
  m_stopEvent.Signal();
  if (m_monitorThread.joinable()) m_monitorThread.join();
  if (m_connected) {
    m_connected = 0;
    m_overlapped.Signal();  // ends a pending read
  }
  if (m_readerThread.joinable()) m_readerThread.join();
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
  return (v == id(kVendorA) && (p == id(kProductA1) || p == id(kProductA2) || p == id(kProductA3))) ||
         (v == id(kVendorB) && p == id(kProductB1));
}

void MyHidClass::ReleaseStaleHandles() {
  // The write and read handles of a pad that went away stay in place until
  // no writer and no reader can use them: the reader has ended and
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

bool MyHidClass::FindAndOpen() {
  ReleaseStaleHandles();
  std::vector<plat::HidInterfaceInfo> present;
  if (!m_hid.Enumerate(present)) return false;
  for (const plat::HidInterfaceInfo& candidate : present) {
    const plat::HidHandle device = m_hid.Open(candidate.path, plat::HidOpenMode::kReadWrite);
    if (device == plat::kInvalidHidHandle) continue;  // e.g. held exclusively by the system
    plat::HidAttributes attributes;
    if (!m_hid.GetAttributes(device, attributes) ||
        !IsAccepted(attributes.vendorId, attributes.productId)) {
      m_hid.Close(device);
      continue;
    }
    m_vendorId = attributes.vendorId;
    m_productId = attributes.productId;
    // Kept as they come, invalid or not: writes and reads through an invalid
    // handle fail quietly.
    m_writeHandle = m_hid.Open(candidate.path, plat::HidOpenMode::kWriteOnly);
    m_readHandle = m_hid.Open(candidate.path, plat::HidOpenMode::kReadOnly);
    uint16_t length = 0;
    // A report longer than the 65-byte buffers is not the pad's: such a
    // candidate is skipped, like one whose capabilities cannot be read, so
    // that no read or write can run past the buffers.
    if (!m_hid.GetInputReportLength(device, length) || length > kReportBufferSize) {
      m_hid.Close(device);
      m_hid.Close(m_writeHandle);
      m_hid.Close(m_readHandle);
      m_writeHandle = m_readHandle = plat::kInvalidHidHandle;
      continue;
    }
    m_reportLength = length;
    m_device = device;
    const std::size_t n = std::min(candidate.path.size(), kDevicePathSize - 1);
    std::memcpy(m_devicePath, candidate.path.data(), n);
    m_devicePath[n] = '\0';
    // Last: the user-interface thread writes once it sees the flag, and by
    // then the handle and the length are in place.
    m_open = 1;
    return true;
  }
  return false;
}

bool MyHidClass::IsStillPresent() {
  std::vector<plat::HidInterfaceInfo> present;
  m_hid.Enumerate(present);  // a list that cannot be obtained is empty
  for (const plat::HidInterfaceInfo& candidate : present) {
    const plat::HidHandle probe = m_hid.Open(candidate.path, plat::HidOpenMode::kReadWrite);
    if (probe == plat::kInvalidHidHandle) continue;
    plat::HidAttributes attributes;
    const bool same = m_hid.GetAttributes(probe, attributes) &&
                      IsAccepted(attributes.vendorId, attributes.productId) &&
                      std::strcmp(candidate.path.c_str(), m_devicePath) == 0;
    m_hid.Close(probe);
    if (same) return true;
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
  // FindAndOpen never accepts a length over the buffer's 65 bytes.
  m_hid.Write(m_writeHandle, m_outReport, m_reportLength);
}

void MyHidClass::Notify(uint32_t message) {
  if (m_notifyWnd) m_notifyWnd->SendBlocking(message, 0, 0);
}

void MyHidClass::Start() {
  m_monitorRunning = 1;
  m_monitorThread = std::thread(MonitorThread, this);
}

unsigned MyHidClass::MonitorThread(MyHidClass* link) {
  while (link->m_monitorRunning) {
    link->m_stopEvent.Wait(kPollPeriodMs);  // the teardown cuts the sleep short
    if (!link->m_monitorRunning) break;
    if (link->IsStillPresent()) continue;
    if (link->m_connected) {
      link->m_connected = 0;
      link->m_overlapped.Signal();
      link->m_readerThread.join();
      link->Notify(MSG_HID_DETACHED);
    }
    if (link->FindAndOpen()) {
      // A fresh event for the new reader; the old reader has ended.
      link->m_overlapped.Reset();
      link->m_connected = 1;
      link->m_readerThread = std::thread(ReaderThread, link);
      link->m_stopEvent.Wait(kAttachDelayMs);
      link->Notify(MSG_HID_ATTACHED);
    }
  }
  return 0;
}

unsigned MyHidClass::ReaderThread(MyHidClass* link) {
  while (link->m_connected) {
    std::memset(link->m_inReport, 0, sizeof link->m_inReport);
    const plat::HidReadResult r =
        link->m_hid.Read(link->m_readHandle, link->m_inReport, link->m_reportLength, link->m_overlapped);
    if (r.status == plat::HidReadStatus::kReport) {
      // The main window reads m_inReport while this thread waits; the byte
      // count is not examined.
      link->Notify(MSG_HID_INPUT_READY);
    } else if (r.status == plat::HidReadStatus::kFailed) {
      // A dead or invalid handle fails at once: wait for the monitor (which
      // signals the event when it ends this reader) instead of spinning.
      link->m_overlapped.Wait(kPollPeriodMs);
    }
    // kWoken: the monitor or the teardown cleared m_connected.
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
