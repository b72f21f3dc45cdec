// A small fake sysfs + /dev tree in a temporary folder, shaped like the
// kernel's for hidraw nodes:
//   sys/devices/virtual/usb1/1-<port>/1-<port>:1.0/0003:VVVV:PPPP.IIII/
//       uevent, report_descriptor, hidraw/hidrawN/{device -> ../.., dev}
//   sys/class/hidraw/hidrawN -> ../../devices/.../hidraw/hidrawN
//   dev/hidrawN (a regular file, or a FIFO when a test needs a blocking read)
// A node file made here counts, through Inspector(), as the character device
// 245:N with its device's ids: what the kernel would answer for the real node.
// Every open of a dev/ node is seen through inotify (OpenedNodes), so a test
// can tell which nodes the code under test opened.
// Used by the hidraw tests, the link tests and the poll benchmark.
#pragma once
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/hid.h"

namespace lumora::test {

// Report descriptor of a vendor-defined device with one input report of
// `reportBytes` bytes and one output report of `outputBytes` bytes (the same
// as the input when -1; none when 0); numbered (report id `reportId`) when
// reportId != 0.
inline std::vector<uint8_t> VendorDescriptor(uint8_t reportBytes, uint8_t reportId = 0,
                                             int outputBytes = -1) {
  std::vector<uint8_t> d = {
      0x06, 0x00, 0xFF,  // Usage Page (vendor defined 0xFF00)
      0x09, 0x01,        // Usage (1)
      0xA1, 0x01,        // Collection (application)
  };
  if (reportId != 0) d.insert(d.end(), {0x85, reportId});  // Report ID
  d.insert(d.end(), {
                        0x15, 0x00,         // Logical Minimum (0)
                        0x26, 0xFF, 0x00,   // Logical Maximum (255)
                        0x75, 0x08,         // Report Size (8 bits)
                        0x95, reportBytes,  // Report Count
                        0x09, 0x01,         // Usage (1)
                        0x81, 0x02,         // Input (data, variable, absolute)
                    });
  const uint8_t out = outputBytes < 0 ? reportBytes : static_cast<uint8_t>(outputBytes);
  if (out != 0) {
    d.insert(d.end(), {
                          0x95, out,   // Report Count
                          0x09, 0x01,  // Usage (1)
                          0x91, 0x02,  // Output (data, variable, absolute)
                      });
  }
  d.push_back(0xC0);  // End Collection
  return d;
}

// A boot keyboard's application collection (Generic Desktop, usage 6): an
// 8-byte input report and a 1-byte LED output report; numbered when
// reportId != 0.
inline std::vector<uint8_t> KeyboardDescriptor(uint8_t reportId = 0) {
  std::vector<uint8_t> d = {0x05, 0x01, 0x09,
                            0x06, 0xA1, 0x01};  // Generic Desktop, Keyboard, Collection
  if (reportId != 0) d.insert(d.end(), {0x85, reportId});
  d.insert(d.end(), {0x05, 0x07, 0x75, 0x08, 0x95, 0x08, 0x81, 0x00,  // 8 bytes of keys
                     0x05, 0x08, 0x75, 0x01, 0x95, 0x08, 0x91, 0x02,  // 8 LED bits
                     0xC0});
  return d;
}

// A mouse: Generic Desktop, usage 2, with its pointer collection inside; a
// 4-byte input report.
inline std::vector<uint8_t> MouseDescriptor(uint8_t reportId = 0) {
  std::vector<uint8_t> d = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01,  // Mouse, Collection (application)
                            0x09, 0x01, 0xA1, 0x00};             // Pointer, Collection (physical)
  if (reportId != 0) d.insert(d.end(), {0x85, reportId});
  d.insert(d.end(), {0x75, 0x08, 0x95, 0x04, 0x81, 0x06, 0xC0, 0xC0});
  return d;
}

// Descriptors one after the other: one interface with several top-level
// collections.
inline std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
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
    m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0 || inotify_add_watch(m_inotify, DevRoot().c_str(), IN_OPEN) < 0) std::abort();
  }
  ~FakeSysfs() {
    close(m_inotify);
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
  }
  FakeSysfs(const FakeSysfs&) = delete;
  FakeSysfs& operator=(const FakeSysfs&) = delete;

  std::string SysRoot() const { return m_root + "/sys"; }
  std::string DevRoot() const { return m_root + "/dev"; }
  std::string ClassDir() const { return m_root + "/sys/class/hidraw"; }

  // Adds node hidraw<n> for a HID device with these ids; returns the node's
  // resolved sysfs folder (what enumeration reports as its path). The
  // instance number grows with every call, as at a new plug.
  std::string AddNode(int n, uint16_t vendorId, uint16_t productId,
                      const std::vector<uint8_t>& descriptor, bool fifo = false) {
    char hidName[32];
    std::snprintf(hidName, sizeof hidName, "0003:%04X:%04X.%04X", unsigned{vendorId},
                  unsigned{productId}, ++m_instance);
    const std::string port = std::to_string(n + 1);
    const std::string device =
        m_root + "/sys/devices/virtual/usb1/1-" + port + "/1-" + port + ":1.0/" + hidName;
    std::filesystem::create_directories(device);
    char uevent[128];
    std::snprintf(uevent, sizeof uevent,
                  "DRIVER=hid-generic\nHID_ID=0003:%08X:%08X\nHID_NAME=Test device\n",
                  unsigned{vendorId}, unsigned{productId});
    WriteFile(device + "/uevent", uevent);
    WriteFile(device + "/report_descriptor", std::string(descriptor.begin(), descriptor.end()));
    {
      std::lock_guard lock(m_identityMutex);
      m_deviceIds[device] = {vendorId, productId};
    }
    return MakeNode(device, n, fifo);
  }

  // The node inspector for a backend on this tree (MakeHidrawAccess's third
  // argument): the identity recorded for a node file made here, else the
  // kernel's answer (a node a test put in place by hand). Safe to call from
  // the link's threads while the test changes the tree.
  plat::HidNodeInspector Inspector() {
    return [this](int fd, plat::HidNodeIdentity& out) {
      struct stat st {};
      if (fstat(fd, &st) != 0) return false;
      {
        std::lock_guard lock(m_identityMutex);
        const auto it = m_identities.find(st.st_ino);
        if (it != m_identities.end()) {
          if (!it->second) return false;  // the request fails: not a hidraw node
          out = *it->second;
          return true;
        }
      }
      return plat::InspectKernelNode(fd, out);
    };
  }
  // What the inspector answers for node hidraw<n> from now on; nullopt: the
  // request fails.
  void SetNodeIdentity(int n, std::optional<plat::HidNodeIdentity> identity) {
    struct stat st {};
    if (stat((DevRoot() + "/hidraw" + std::to_string(n)).c_str(), &st) != 0) std::abort();
    std::lock_guard lock(m_identityMutex);
    m_identities[st.st_ino] = identity;
  }

  // The driver unbound and bound again: node hidraw<n> goes, and the same
  // device folder gets node hidraw<newN> (the kernel cannot give the old
  // number again while a program still holds the old node open). Returns the
  // new node's path.
  std::string Rebind(int n, int newN) {
    const std::string device = DeviceOf(NodePath(n));
    RemoveNodeOnly(n);
    return MakeNode(device, newN, false);
  }

  // Removes hidraw<n> (class entry, device folder and node), as at unplug.
  void RemoveNode(int n) {
    std::error_code ec;
    const std::string device = DeviceOf(NodePath(n));
    RemoveNodeOnly(n);
    if (!device.empty()) std::filesystem::remove_all(device, ec);
  }

  // The resolved folder of hidraw<n>; empty when there is none.
  std::string NodePath(int n) const {
    std::error_code ec;
    const auto p = std::filesystem::canonical(ClassDir() + "/hidraw" + std::to_string(n), ec);
    return ec ? std::string() : p.string();
  }
  // The HID device folder of a node path (two levels up).
  static std::string DeviceOf(const std::string& nodePath) {
    if (nodePath.empty()) return {};
    return std::filesystem::path(nodePath).parent_path().parent_path().string();
  }

  // Names of the dev/ nodes opened since the last call ("hidraw3", ...).
  std::set<std::string> OpenedNodes() {
    std::set<std::string> names;
    alignas(inotify_event) char buf[4096];
    for (;;) {
      const ssize_t n = read(m_inotify, buf, sizeof buf);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        if (e->len > 0) names.insert(e->name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    return names;
  }

  static void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }

 private:
  std::string MakeNode(const std::string& device, int n, bool fifo) {
    const std::string name = "hidraw" + std::to_string(n);
    const std::string folder = device + "/hidraw/" + name;
    std::filesystem::create_directories(folder);
    std::filesystem::create_directory_symlink("../..", folder + "/device");
    WriteFile(folder + "/dev", "245:" + std::to_string(n) + "\n");
    std::filesystem::create_directory_symlink(folder, ClassDir() + "/" + name);
    const std::string node = DevRoot() + "/" + name;
    if (fifo) {
      mkfifo(node.c_str(), 0600);
    } else {
      WriteFile(node, "");
    }
    struct stat st {};
    if (stat(node.c_str(), &st) != 0) std::abort();
    {
      std::lock_guard lock(m_identityMutex);
      const auto [vendorId, productId] = m_deviceIds[device];
      m_identities[st.st_ino] =
          plat::HidNodeIdentity{true, 245, static_cast<unsigned>(n), vendorId, productId};
    }
    return std::filesystem::canonical(folder).string();
  }

  void RemoveNodeOnly(int n) {
    const std::string name = "hidraw" + std::to_string(n);
    std::error_code ec;
    const std::string folder = NodePath(n);
    // The class entry link is kept aside rather than deleted, so that its
    // inode number is not given to the next link: sysfs never gives one
    // again soon, while the file system under /tmp may at once.
    std::filesystem::create_directories(m_root + "/removed");
    std::filesystem::rename(ClassDir() + "/" + name,
                            m_root + "/removed/" + std::to_string(++m_removed), ec);
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    struct stat st {};
    if (stat((DevRoot() + "/" + name).c_str(), &st) == 0) {
      std::lock_guard lock(m_identityMutex);
      m_identities.erase(st.st_ino);
    }
    std::filesystem::remove(DevRoot() + "/" + name, ec);
  }

  std::string m_root;
  unsigned m_instance = 0;
  unsigned m_removed = 0;
  int m_inotify = -1;
  std::mutex m_identityMutex;  // the link's monitor inspects while the test changes the tree
  std::map<std::string, std::pair<uint16_t, uint16_t>> m_deviceIds;    // device folder -> ids
  std::map<ino_t, std::optional<plat::HidNodeIdentity>> m_identities;  // node file's inode
};

// While it lives, the calling thread opens files as a plain user would: the
// capabilities that let root open any file whatever its mode are dropped
// from the thread's effective set (and given back at the end), so a node
// with mode 000 fails to open with EACCES also in a suite that runs as root.
class WithoutFileAccessOverride {
 public:
  WithoutFileAccessOverride() {
    if (syscall(SYS_capget, &m_header, m_saved) != 0) std::abort();
    __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
      lowered[cap / 32].effective &= ~(1u << (cap % 32));
    if (syscall(SYS_capset, &m_header, lowered) != 0) std::abort();
  }
  ~WithoutFileAccessOverride() {
    if (syscall(SYS_capset, &m_header, m_saved) != 0) std::abort();
  }
  WithoutFileAccessOverride(const WithoutFileAccessOverride&) = delete;
  WithoutFileAccessOverride& operator=(const WithoutFileAccessOverride&) = delete;

 private:
  __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct m_saved[2] = {};
};

// Number of open file descriptors of this process.
inline int OpenFdCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

}  // namespace lumora::test
