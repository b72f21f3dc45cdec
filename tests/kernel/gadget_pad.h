// A pad on the kernel's own USB stack, for the tests that run in the guest
// (tests/kernel/run.sh): a configfs USB gadget with one or more HID
// functions, bound to a dummy_hcd device controller, so that the host side
// of the same kernel sees a real USB device (usbhid, hidraw, sysfs with the
// USB parent's idVendor/idProduct). The pad's function answers through
// PadFirmware (platform/pad_firmware.h), the same answers as the simulated
// pad's, on a thread that reads the gadget's /dev/hidgN.
//
//   GadgetPad pad({.vendorId = 0xfff0, .productId = 0x0a01});
//   pad.Plug();  ...  pad.WaitForOutputs(2, 5000);  pad.Unplug();
#pragma once
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/pad_firmware.h"

namespace lumora::test {

// One HID function (one USB interface) of a gadget.
struct GadgetFunction {
  uint8_t subclass = 0;             // bInterfaceSubClass: 1 boot interface
  uint8_t protocol = 0;             // bInterfaceProtocol: 1 keyboard, 2 mouse
  uint16_t reportLength = 64;       // endpoint packet size, bytes
  std::vector<uint8_t> descriptor;  // the report descriptor
  bool isPad = false;               // PadFirmware answers on this one
};

// The pad's own interface: a vendor collection with unnumbered input and
// output reports of `bytes` bytes (64 on the pad; 65 with the id byte).
GadgetFunction PadFunction(uint8_t inputBytes = 64, uint8_t outputBytes = 64);
// A boot keyboard's interface (8-byte input report, LED output report).
GadgetFunction KeyboardFunction();

struct GadgetOptions {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::vector<GadgetFunction> functions = {PadFunction()};
  int udc = 0;  // dummy_udc.<udc>: the guest loads dummy_hcd with two
};

class GadgetPad {
 public:
  explicit GadgetPad(GadgetOptions options);
  ~GadgetPad();  // unplugs and removes the gadget
  GadgetPad(const GadgetPad&) = delete;
  GadgetPad& operator=(const GadgetPad&) = delete;

  // Binds the gadget to its device controller (the host enumerates it) and
  // waits, bounded, until the host has a hidraw node for every function.
  bool Plug();
  // Unbinds it: for the host the device is gone.
  void Unplug();

  // The host's hidraw nodes of this gadget ("hidrawN"), one per function in
  // interface order; empty while unplugged.
  std::vector<std::string> HidrawNodes() const;
  // The host-side USB interface folder of function i (/sys/bus/usb/devices/B-P:1.i).
  std::string HostInterface(int function) const;

  // Every output report the pad's function received, as the host wrote it:
  // the report id 0 put back in front (the kernel strips it on the wire).
  std::vector<std::vector<uint8_t>> Outputs() const;
  void ClearOutputs();
  bool WaitForOutputs(std::size_t count, int timeoutMs) const;
  // Sends an input report (byte 0 the report id, dropped on the wire).
  bool SendInput(const std::vector<uint8_t>& report);
  // false: the pad stops reading its OUT endpoint, which then stops taking
  // reports once the function's few queued requests are full.
  void SetReading(bool reading);
  plat::SimPadState State() const;
  std::vector<uint8_t> StateReport() const;  // the state report the pad would send now
  void SetState(const plat::SimPadState& state);

 private:
  std::string Dir() const;
  void Run();
  bool WriteInput(const uint8_t* report, std::size_t length);

  const GadgetOptions m_options;
  const std::string m_name;
  std::vector<std::string> m_hidg;  // /dev/hidgN of each function
  int m_padFd = -1;
  int m_stopFd = -1;     // eventfd: ends the pad thread
  int m_readingFd = -1;  // eventfd: reading switched back on
  std::atomic<bool> m_reading{true};
  bool m_plugged = false;
  std::thread m_thread;
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  std::vector<std::vector<uint8_t>> m_outputs;
  plat::PadFirmware m_firmware;
};

// The hidraw nodes whose HID device has these ids, in numeric order.
std::vector<std::string> HidrawNodesWithIds(uint16_t vendorId, uint16_t productId);

}  // namespace lumora::test
