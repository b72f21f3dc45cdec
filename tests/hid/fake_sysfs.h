// A small fake sysfs + /dev tree in a temporary folder, shaped like the
// kernel's for hidraw nodes:
//   sys/devices/virtual/usb1/1-<port>/1-<port>:1.0/0003:VVVV:PPPP.IIII/
//       uevent, report_descriptor, hidraw/hidrawN/device -> ../..
//   sys/class/hidraw/hidrawN -> ../../devices/.../hidraw/hidrawN
//   dev/hidrawN (a regular file, or a FIFO when a test needs a blocking read)
// Used by the hidraw tests, the link tests and the poll benchmark.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumora::test {

// Report descriptor of a vendor-defined device with one input and one output
// report of `reportBytes` bytes; numbered (report id `reportId`) when
// reportId != 0.
inline std::vector<uint8_t> VendorDescriptor(uint8_t reportBytes, uint8_t reportId = 0) {
  std::vector<uint8_t> d = {
      0x06, 0x00, 0xFF,  // Usage Page (vendor defined 0xFF00)
      0x09, 0x01,        // Usage (1)
      0xA1, 0x01,        // Collection (application)
  };
  if (reportId != 0) d.insert(d.end(), {0x85, reportId});  // Report ID
  d.insert(d.end(), {
                        0x15, 0x00,               // Logical Minimum (0)
                        0x26, 0xFF, 0x00,         // Logical Maximum (255)
                        0x75, 0x08,               // Report Size (8 bits)
                        0x95, reportBytes,        // Report Count
                        0x09, 0x01,               // Usage (1)
                        0x81, 0x02,               // Input (data, variable, absolute)
                        0x95, reportBytes,        // Report Count
                        0x09, 0x01,               // Usage (1)
                        0x91, 0x02,               // Output (data, variable, absolute)
                        0xC0,                     // End Collection
                    });
  return d;
}

class FakeSysfs {
 public:
  FakeSysfs() {
    char tmpl[] = "/tmp/lumora-fake-sysfs-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    m_root = tmpl;
    std::filesystem::create_directories(ClassDir());
    std::filesystem::create_directories(m_root + "/sys/devices/virtual");
    std::filesystem::create_directories(DevRoot());
  }
  ~FakeSysfs() {
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
  }
  FakeSysfs(const FakeSysfs&) = delete;
  FakeSysfs& operator=(const FakeSysfs&) = delete;

  std::string SysRoot() const { return m_root + "/sys"; }
  std::string DevRoot() const { return m_root + "/dev"; }
  std::string ClassDir() const { return m_root + "/sys/class/hidraw"; }

  // Adds node hidraw<n> for a HID device with these ids; returns the device's
  // resolved path (what enumeration reports). The instance number grows with
  // every call, as at a new plug.
  std::string AddNode(int n, uint16_t vendorId, uint16_t productId,
                      const std::vector<uint8_t>& descriptor, bool fifo = false) {
    char hidName[32];
    std::snprintf(hidName, sizeof hidName, "0003:%04X:%04X.%04X", unsigned{vendorId},
                  unsigned{productId}, ++m_instance);
    const std::string port = std::to_string(n + 1);
    const std::string device =
        m_root + "/sys/devices/virtual/usb1/1-" + port + "/1-" + port + ":1.0/" + hidName;
    const std::string name = "hidraw" + std::to_string(n);
    std::filesystem::create_directories(device + "/hidraw/" + name);
    std::filesystem::create_directory_symlink("../..", device + "/hidraw/" + name + "/device");
    char uevent[128];
    std::snprintf(uevent, sizeof uevent,
                  "DRIVER=hid-generic\nHID_ID=0003:%08X:%08X\nHID_NAME=Test device\n",
                  unsigned{vendorId}, unsigned{productId});
    WriteFile(device + "/uevent", uevent);
    WriteFile(device + "/report_descriptor", std::string(descriptor.begin(), descriptor.end()));
    std::filesystem::create_directory_symlink(device + "/hidraw/" + name, ClassDir() + "/" + name);
    const std::string node = DevRoot() + "/" + name;
    if (fifo) {
      mkfifo(node.c_str(), 0600);
    } else {
      WriteFile(node, "");
    }
    return std::filesystem::canonical(device).string();
  }

  // Removes hidraw<n> (class entry, device folder and node), as at unplug.
  void RemoveNode(int n) {
    const std::string name = "hidraw" + std::to_string(n);
    std::error_code ec;
    const auto device = std::filesystem::canonical(ClassDir() + "/" + name + "/device", ec);
    std::filesystem::remove(ClassDir() + "/" + name, ec);
    if (!ec) std::filesystem::remove_all(device, ec);
    std::filesystem::remove(DevRoot() + "/" + name, ec);
  }

  static void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }

 private:
  std::string m_root;
  unsigned m_instance = 0;
};

// Number of open file descriptors of this process.
inline int OpenFdCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

}  // namespace lumora::test
