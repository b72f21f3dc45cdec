// The HID access layer: enumeration of the present HID interfaces, opening
// them, their identity and report length, and report reads and writes. The
// link (MyHidClass) runs its discovery and its threads on top of this; each
// backend (hidraw under sysfs, the simulated pad) lives in its own source.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/wake_event.h"

namespace plat {

// Opaque handle of an opened interface. Every valid handle must be given
// back to Close() exactly once.
using HidHandle = std::intptr_t;
inline constexpr HidHandle kInvalidHidHandle = -1;

// One present HID interface, as the enumeration describes it before anything
// is opened.
struct HidInterfaceInfo {
  // Identifies this plug of the device and this node of it: a removal and a
  // new plug, or the driver unbound and bound again, give a new path (on
  // Linux the resolved sysfs folder of the hidraw node,
  // .../BBBB:VVVV:PPPP.NNNN/hidraw/hidrawM: NNNN grows at every plug, and a
  // rebind makes a new hidrawM while the old one is still held open).
  std::string path;
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  // Report lengths in bytes, report-id byte included (a 64-byte report
  // gives 65); 0 when the interface has no such report.
  uint16_t inputReportLength = 0;
  uint16_t outputReportLength = 0;
  // Every top-level collection is a keyboard or a mouse: the system's input,
  // never opened by the link.
  bool keyboardOrMouseOnly = false;
};

// Why an Open failed.
enum class HidOpenError {
  kNone,
  kPermission,  // the node exists but this user may not open it (EACCES, EPERM)
  kOther,       // gone, not the interface the enumeration described, or any other failure
};

enum class HidOpenMode { kReadWrite, kWriteOnly, kReadOnly };

struct HidAttributes {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
};

enum class HidReadStatus {
  kReport,  // one report was read
  kFailed,  // the handle is invalid, dead (device removed) or the read failed
  kWoken,   // the wake event was signalled before a report came
};

struct HidReadResult {
  HidReadStatus status = HidReadStatus::kFailed;
  std::size_t bytes = 0;  // bytes placed in the buffer for kReport
};

class HidAccess {
 public:
  virtual ~HidAccess() = default;

  // Fills `out` with the present interfaces in a stable order (replacing its
  // contents). False when the list cannot be obtained at all; `out` is then
  // empty.
  virtual bool Enumerate(std::vector<HidInterfaceInfo>& out) = 0;

  // Opens an interface of the last enumeration. The opened node is checked
  // to be the one that enumeration described (same node, same device, same
  // ids); anything else is refused. kInvalidHidHandle on failure, with the
  // reason in *error when error is not null.
  virtual HidHandle Open(const std::string& path, HidOpenMode mode, HidOpenError* error) = 0;
  // Vendor and product id of an opened interface; false on failure.
  virtual bool GetAttributes(HidHandle handle, HidAttributes& out) = 0;
  // Input report length (report-id byte included) of an opened interface;
  // false when the capabilities cannot be read.
  virtual bool GetInputReportLength(HidHandle handle, uint16_t& out) = 0;

  // Writes one report; data[0] is the report id (0 for a device without
  // numbered reports). True when the whole report was written. May block:
  // a USB pad that stops taking reports holds a hidraw write for the
  // kernel's USB time-out (5 s); the link never calls it on the window's
  // thread.
  virtual bool Write(HidHandle handle, const uint8_t* data, std::size_t length) = 0;

  // Reads one report into buf (at most `length` bytes); buf[0] receives the
  // report id (0 for a device without numbered reports), buf[1] the first
  // report byte. Waits, without spinning, until a report comes, the handle
  // fails (also when the device is removed) or `wake` is signalled; a wake
  // event that is already signalled ends the read at once. The event is not
  // reset.
  virtual HidReadResult Read(HidHandle handle, uint8_t* buf, std::size_t length,
                             WakeEvent& wake) = 0;

  // Ignores kInvalidHidHandle.
  virtual void Close(HidHandle handle) = 0;
};

// What an opened hidraw descriptor is, as the kernel tells it.
struct HidNodeIdentity {
  bool characterDevice = false;  // a device node, not a file or a pipe
  unsigned major = 0;            // its device number
  unsigned minor = 0;
  uint16_t vendorId = 0;  // the ids the kernel's HID driver reports for it
  uint16_t productId = 0;
};
// Tells what an opened descriptor is; false when it cannot say (the request
// fails: not a hidraw node). The hidraw backend asks it after every open and
// accepts only the character device whose number sysfs gives and whose ids
// were described.
using HidNodeInspector = std::function<bool(int fd, HidNodeIdentity& out)>;
// The kernel's answer: fstat() and the hidraw info request (HIDIOCGRAWINFO).
bool InspectKernelNode(int fd, HidNodeIdentity& out);

// The Linux hidraw backend: interfaces are the entries of
// <sysRoot>/class/hidraw, opened through <devRoot>/hidrawN, each open checked
// by `inspect` (the kernel's, unless a test's fake tree brings its own). When
// <sysRoot> is the kernel's sysfs or <devRoot> a folder of device nodes, it
// asks plat::CheckRealIoAllowed("hidraw") before touching anything.
std::unique_ptr<HidAccess> MakeHidrawAccess(std::string sysRoot = "/sys",
                                            std::string devRoot = "/dev",
                                            HidNodeInspector inspect = InspectKernelNode);

}  // namespace plat
