/*
 * Builds a configfs USB gadget with one or more HID functions and binds it to a dummy_udc
 * controller, so that the same kernel's host side enumerates it as a real USB device. The
 * constructor writes the gadget tree, Plug binds it, opens the pad function's /dev/hidgN and
 * starts Run on a thread, and Unplug stops that thread before unbinding; the destructor unplugs
 * and then removes the tree. Run records every output report the host writes and passes it to
 * PadFirmware, writing the firmware's answers back as input reports. m_outputs and m_firmware are
 * shared between the test thread and Run under m_mutex, and m_changed wakes WaitForOutputs.
 */
#include "tests/kernel/gadget_pad.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/fake_sysfs.h"

namespace lumora::test {
namespace {

namespace fs = std::filesystem;
constexpr const char* kGadgetRoot = "/sys/kernel/config/usb_gadget";
constexpr int kEnumerateWaitMs = 15000;  // host enumeration under emulation: well below a second

// Opens without O_CREAT, so the attribute must already exist, as configfs attributes do. A single
// write is made and a short write counts as failure. errno is saved before close can change it.
bool WriteFile(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "gadget: open %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  const ssize_t n = write(fd, text.data(), text.size());
  const int err = errno;
  close(fd);
  if (n != static_cast<ssize_t>(text.size())) {
    std::fprintf(stderr, "gadget: write %s: %s\n", path.c_str(), std::strerror(err));
    return false;
  }
  return true;
}

// A missing or unreadable file yields an empty string, which HidrawNodes and Unplug take to mean
// the device is gone.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// For example, 0x0a01 gives "0x0a01": seven characters plus the NUL fit in b.
std::string Hex4(uint16_t v) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%04x", unsigned{v});
  return b;
}

// Adds 1 to the eventfd counter, retrying only when interrupted.
void Signal(int fd) {
  const uint64_t one = 1;
  while (write(fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

// One read resets the eventfd counter to zero. The fd is non-blocking, so on a zero counter this
// returns at once with EAGAIN.
void Drain(int fd) {
  uint64_t v;
  while (read(fd, &v, sizeof v) < 0 && errno == EINTR) {
  }
}

// Waits until pred() holds, checking every 20 ms; false after timeoutMs.
template <class Pred>
bool WaitUntil(Pred pred, int timeoutMs) {
  // pred is tried once more after the deadline passes, and the wait can overshoot by up to one 20
  // ms sleep.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (pred()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    usleep(20000);
  }
}

// Numbers the gadgets of this process: lumora1, lumora2 and so on. The name is both the configfs
// folder and the USB serial number that HidrawNodes matches.
int g_serial = 0;

}  // namespace

// The packet size is the larger of the two report sizes: 64 in and 8 out gives 64.
GadgetFunction PadFunction(uint8_t inputBytes, uint8_t outputBytes) {
  GadgetFunction f;
  f.reportLength = std::max(inputBytes, outputBytes);
  f.descriptor = VendorDescriptor(inputBytes, /*reportId=*/0, outputBytes);
  f.isPad = true;
  return f;
}

// isPad stays false, so Plug starts no firmware thread for this function.
GadgetFunction KeyboardFunction() {
  GadgetFunction f;
  f.subclass = 1;  // boot interface
  f.protocol = 1;  // keyboard
  f.reportLength = 8;
  f.descriptor = KeyboardDescriptor();
  return f;
}

GadgetPad::GadgetPad(GadgetOptions options)
    : m_options(std::move(options)), m_name("lumora" + std::to_string(++g_serial)) {
  const std::string dir = Dir();
  fs::create_directory(dir);
  WriteFile(dir + "/idVendor", Hex4(m_options.vendorId));
  WriteFile(dir + "/idProduct", Hex4(m_options.productId));
  fs::create_directory(dir + "/strings/0x409");
  WriteFile(dir + "/strings/0x409/serialnumber", m_name);
  fs::create_directory(dir + "/configs/c.1");
  for (std::size_t i = 0; i < m_options.functions.size(); ++i) {
    const GadgetFunction& f = m_options.functions[i];
    const std::string fn = dir + "/functions/hid.f" + std::to_string(i);
    fs::create_directory(fn);
    WriteFile(fn + "/subclass", std::to_string(f.subclass));
    WriteFile(fn + "/protocol", std::to_string(f.protocol));
    WriteFile(fn + "/report_length", std::to_string(f.reportLength));
    WriteFile(fn + "/report_desc",
              std::string(reinterpret_cast<const char*>(f.descriptor.data()), f.descriptor.size()));
    // Interfaces are numbered in the order the functions join the config.
    fs::create_symlink(fn, dir + "/configs/c.1/hid.f" + std::to_string(i));
    // The gadget's character device: "major:minor" in the function's dev.
    unsigned major = 0, minor = 0;
    // If dev cannot be read, minor stays 0 and the node is taken as /dev/hidg0.
    std::sscanf(ReadText(fn + "/dev").c_str(), "%u:%u", &major, &minor);
    // The node itself exists only while the gadget is bound.
    m_hidg.push_back("/dev/hidg" + std::to_string(minor));
  }
  // Both eventfds are non-blocking, so Drain can never block on them.
  m_stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  m_readingFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

// The config links go first, then the config, function and strings folders, and the gadget folder
// last. configfs folders are removed with rmdir, one at a time.
GadgetPad::~GadgetPad() {
  Unplug();
  close(m_stopFd);
  close(m_readingFd);
  const std::string dir = Dir();
  for (std::size_t i = 0; i < m_options.functions.size(); ++i)
    fs::remove(dir + "/configs/c.1/hid.f" + std::to_string(i));
  rmdir((dir + "/configs/c.1").c_str());
  for (std::size_t i = 0; i < m_options.functions.size(); ++i)
    rmdir((dir + "/functions/hid.f" + std::to_string(i)).c_str());
  rmdir((dir + "/strings/0x409").c_str());
  rmdir(dir.c_str());
}

std::string GadgetPad::Dir() const { return std::string(kGadgetRoot) + "/" + m_name; }

bool GadgetPad::Plug() {
  // A second Plug while bound does nothing and reports false.
  if (m_plugged) return false;
  // Writing a controller's name to UDC binds the gadget.
  if (!WriteFile(Dir() + "/UDC", "dummy_udc." + std::to_string(m_options.udc))) return false;
  m_plugged = true;
  // The pad's side: its function's node appears with the binding.
  for (std::size_t i = 0; i < m_options.functions.size(); ++i) {
    // Only the first pad function gets m_padFd and the thread, because the loop breaks after it.
    if (!m_options.functions[i].isPad) continue;
    if (!WaitUntil([&] { return access(m_hidg[i].c_str(), F_OK) == 0; }, kEnumerateWaitMs))
      return false;
    m_padFd = open(m_hidg[i].c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_padFd < 0) return false;
    // Clears a stop signal left over from an earlier Unplug, which would otherwise end the new
    // thread at once.
    Drain(m_stopFd);
    m_thread = std::thread(&GadgetPad::Run, this);
    break;
  }
  // True only once every function has a hidraw node under this gadget's serial number.
  return WaitUntil([&] { return HidrawNodes().size() == m_options.functions.size(); },
                   kEnumerateWaitMs);
}

void GadgetPad::Unplug() {
  if (!m_plugged) return;
  // Cleared first, so a later Unplug, such as the one in the destructor, returns at once.
  m_plugged = false;
  // The pad's side lets go of its node before the unbinding removes it.
  if (m_thread.joinable()) {
    Signal(m_stopFd);
    m_thread.join();
  }
  if (m_padFd >= 0) close(m_padFd);
  m_padFd = -1;
  // Writing an empty line to UDC unbinds the gadget.
  WriteFile(Dir() + "/UDC", "\n");
  // The host removes the device on its own hub thread: wait until it has,
  // so that the next gadget on this controller is never mistaken for it.
  const std::string device = fs::path(HostInterface(0)).parent_path().string();
  // Ends when the serial file reads empty, or at once when no host bus was found.
  WaitUntil([&] { return device.empty() || ReadText(device + "/serial").empty(); },
            kEnumerateWaitMs);
}

// For example, udc 0 with bus folder usb3 gives .../dummy_hcd.0/usb3/3-1/3-1:1.0 for function 0.
// If the folder is missing or has no usb entry, the result is empty.
std::string GadgetPad::HostInterface(int function) const {
  // dummy_hcd.N is the host side of dummy_udc.N; the gadget sits on its
  // root hub's only port.
  const std::string hcd = "/sys/devices/platform/dummy_hcd." + std::to_string(m_options.udc);
  std::error_code ec;
  for (const auto& bus : fs::directory_iterator(hcd, ec)) {
    const std::string name = bus.path().filename();
    if (name.rfind("usb", 0) != 0) continue;
    const std::string busNumber = name.substr(3);
    return bus.path().string() + "/" + busNumber + "-1/" + busNumber + "-1:1." +
           std::to_string(function);
  }
  return {};
}

std::vector<std::string> GadgetPad::HidrawNodes() const {
  std::vector<std::string> nodes;
  for (std::size_t i = 0; i < m_options.functions.size(); ++i) {
    const std::string intf = HostInterface(static_cast<int>(i));
    std::error_code ec;
    // All or nothing: any function without its interface makes the whole result empty.
    if (intf.empty() || !fs::exists(intf, ec)) return {};
    // This gadget's device, not an earlier one on the same port that the
    // host has not finished removing: the serial number is the gadget's name.
    std::string serial = ReadText(fs::path(intf).parent_path().string() + "/serial");
    if (!serial.empty() && serial.back() == '\n') serial.pop_back();
    if (serial != m_name) return {};
    std::string found;
    for (const auto& hid : fs::directory_iterator(intf, ec)) {
      const fs::path raw = hid.path() / "hidraw";
      if (!fs::is_directory(raw, ec)) continue;
      // If a hidraw folder lists several nodes, the last one listed is kept.
      for (const auto& node : fs::directory_iterator(raw, ec)) found = node.path().filename();
    }
    if (found.empty()) return {};
    nodes.push_back(found);
  }
  return nodes;
}

std::vector<std::vector<uint8_t>> GadgetPad::Outputs() const {
  std::lock_guard lock(m_mutex);
  return m_outputs;
}

void GadgetPad::ClearOutputs() {
  std::lock_guard lock(m_mutex);
  m_outputs.clear();
}

bool GadgetPad::WaitForOutputs(std::size_t count, int timeoutMs) const {
  std::unique_lock lock(m_mutex);
  // When the count has already been reached, this returns true without waiting; on time-out it
  // returns false.
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return m_outputs.size() >= count; });
}

bool GadgetPad::SendInput(const std::vector<uint8_t>& report) {
  return WriteInput(report.data(), report.size());
}

void GadgetPad::SetReading(bool reading) {
  m_reading = reading;
  // The signal wakes Run's poll so that the new POLLIN mask applies at once. Switching reading off
  // sends no signal: Run sees the change at its next wake, within 200 ms.
  if (reading) Signal(m_readingFd);
}

plat::SimPadState GadgetPad::State() const {
  std::lock_guard lock(m_mutex);
  return m_firmware.state;
}

std::vector<uint8_t> GadgetPad::StateReport() const {
  std::lock_guard lock(m_mutex);
  return m_firmware.StateReport();
}

void GadgetPad::SetState(const plat::SimPadState& state) {
  std::lock_guard lock(m_mutex);
  m_firmware.state = state;
}

bool GadgetPad::WriteInput(const uint8_t* report, std::size_t length) {
  // The pad's reports are unnumbered: the id byte does not go on the wire.
  if (m_padFd < 0 || length < 2) return false;
  // At most 100 tries, each waiting up to 20 ms for POLLOUT, so about two seconds in all. A
  // 65-byte report puts 64 bytes on the wire.
  for (int tries = 0; tries < 100; ++tries) {
    const ssize_t n = write(m_padFd, report + 1, length - 1);
    if (n == static_cast<ssize_t>(length - 1)) return true;
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    // The previous report still waits for the host to poll the IN endpoint.
    pollfd p{m_padFd, POLLOUT, 0};
    poll(&p, 1, 20);
  }
  return false;
}

void GadgetPad::Run() {
  // Byte 0 is kept for the report id; up to 1024 data bytes follow.
  uint8_t buf[1 + 1024];
  for (;;) {
    pollfd fds[3] = {{m_stopFd, POLLIN, 0},
                     {m_readingFd, POLLIN, 0},
                     {m_padFd, static_cast<short>(m_reading ? POLLIN : 0), 0}};
    // The 200 ms time-out also lets a change of m_reading take effect when no signal came.
    const int r = poll(fds, 3, 200);
    if (r < 0 && errno != EINTR) return;
    if (fds[0].revents & POLLIN) return;
    if (fds[1].revents & POLLIN) Drain(m_readingFd);
    if (!m_reading || !(fds[2].revents & POLLIN)) {
      // Unbound: the node reports errors; poll again after the time-out.
      if (fds[2].revents & (POLLERR | POLLHUP)) usleep(20000);
      continue;
    }
    const ssize_t n = read(m_padFd, buf + 1, sizeof buf - 1);
    if (n <= 0) continue;
    buf[0] = 0;  // the report id the host wrote and the kernel stripped
    std::vector<plat::PadFirmware::Report> answers;
    {
      std::lock_guard lock(m_mutex);
      // The stored copy has n + 1 bytes, the id byte 0 included. Waiters are notified while the
      // lock is held.
      m_outputs.emplace_back(buf, buf + n + 1);
      answers = m_firmware.TakeOutput(buf, static_cast<std::size_t>(n) + 1);
      m_changed.notify_all();
    }
    // Answers are written outside the lock, so WriteInput's retries never hold up Outputs, State
    // or SetState.
    for (const auto& a : answers) WriteInput(a.data(), a.size());
  }
}

// Matches the HID_ID line of each node's uevent, with zero-padded upper-case ids: 0xfff0 and
// 0x0a01 give HID_ID=0003:0000FFF0:00000A01.
std::vector<std::string> HidrawNodesWithIds(uint16_t vendorId, uint16_t productId) {
  std::vector<std::pair<long, std::string>> found;
  char want[32];
  std::snprintf(want, sizeof want, "HID_ID=0003:%08X:%08X", unsigned{vendorId},
                unsigned{productId});
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/sys/class/hidraw", ec)) {
    const std::string name = e.path().filename();
    if (ReadText(e.path().string() + "/device/uevent").find(want) == std::string::npos) continue;
    // The number after the six letters of "hidraw" is the sort key, so hidraw10 sorts after
    // hidraw2.
    found.emplace_back(std::stol(name.substr(6)), name);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (auto& f : found) names.push_back(f.second);
  return names;
}

}  // namespace lumora::test
