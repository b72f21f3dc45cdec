// The Linux backend of the HID access layer: hidraw device nodes, found and
// described through sysfs.
//
//   <sys>/class/hidraw/hidrawN/device  -> the HID device directory, whose
//       resolved path ends in BBBB:VVVV:PPPP.NNNN (NNNN grows at every plug)
//   <hid device>/uevent                 HID_ID=BBBB:0000VVVV:0000PPPP
//   <hid device>/report_descriptor      the raw report descriptor
//   <hid device>/hidraw/hidrawN         the node's name under <dev>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/hid.h"
#include "platform/linux/hid_descriptor.h"
#include "platform/real_io_guard.h"

namespace plat {
namespace {

// Largest report descriptor the kernel hands out (HID_MAX_DESCRIPTOR_SIZE).
constexpr std::size_t kMaxDescriptorSize = 4096;
// uevent files are a few hundred bytes.
constexpr std::size_t kMaxUeventSize = 4096;

// Reads a whole small file; false when it cannot be opened or read or is
// larger than `limit`.
bool ReadSmallFile(const std::string& path, std::size_t limit, std::string& out) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out.resize(limit + 1);
  std::size_t used = 0;
  bool ok = true;
  for (;;) {
    const ssize_t n = read(fd, out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
    if (used > limit) {
      ok = false;
      break;
    }
  }
  close(fd);
  out.resize(ok ? used : 0);
  return ok;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses exactly `digits` hex digits at text[pos].
bool ParseHex(const std::string& text, std::size_t pos, std::size_t digits, uint32_t& out) {
  if (pos + digits > text.size()) return false;
  out = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int d = HexDigit(text[pos + i]);
    if (d < 0) return false;
    out = out * 16 + static_cast<uint32_t>(d);
  }
  return true;
}

// The line "HID_ID=BBBB:VVVVVVVV:PPPPPPPP" of a HID device's uevent.
bool ParseHidId(const std::string& uevent, uint16_t& vendor, uint16_t& product) {
  static constexpr char kKey[] = "HID_ID=";
  std::size_t at = 0;
  while (at < uevent.size()) {
    const std::size_t end = std::min(uevent.find('\n', at), uevent.size());
    if (uevent.compare(at, sizeof kKey - 1, kKey) == 0) {
      const std::size_t p = at + sizeof kKey - 1;
      uint32_t bus = 0, v = 0, pr = 0;
      if (end - p != 4 + 1 + 8 + 1 + 8) return false;
      if (!ParseHex(uevent, p, 4, bus) || uevent[p + 4] != ':' ||
          !ParseHex(uevent, p + 5, 8, v) || uevent[p + 13] != ':' ||
          !ParseHex(uevent, p + 14, 8, pr))
        return false;
      if (v > 0xFFFF || pr > 0xFFFF) return false;
      vendor = static_cast<uint16_t>(v);
      product = static_cast<uint16_t>(pr);
      return true;
    }
    at = end + 1;
  }
  return false;
}

bool ReadDescriptor(const std::string& devicePath, HidDescriptorSummary& out) {
  std::string raw;
  if (!ReadSmallFile(devicePath + "/report_descriptor", kMaxDescriptorSize, raw)) return false;
  return ParseHidReportDescriptor(reinterpret_cast<const uint8_t*>(raw.data()), raw.size(), out);
}

// "hidrawN" -> N; -1 for any other name.
long HidrawNumber(const char* name) {
  static constexpr char kPrefix[] = "hidraw";
  if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return -1;
  const char* digits = name + sizeof kPrefix - 1;
  if (*digits == '\0') return -1;
  long n = 0;
  for (const char* c = digits; *c; ++c) {
    if (*c < '0' || *c > '9' || n > 1000000) return -1;
    n = n * 10 + (*c - '0');
  }
  return n;
}

class HidrawAccess final : public HidAccess {
 public:
  HidrawAccess(std::string sysRoot, std::string devRoot)
      : m_sysRoot(std::move(sysRoot)), m_devRoot(std::move(devRoot)),
        m_real(m_sysRoot == "/sys" || m_devRoot == "/dev") {}

  ~HidrawAccess() override {
    for (auto& [fd, info] : m_handles) close(fd);
  }

  bool Enumerate(std::vector<HidInterfaceInfo>& out) override {
    out.clear();
    GuardRealIo();
    const std::string classDir = m_sysRoot + "/class/hidraw";
    DIR* dir = opendir(classDir.c_str());
    if (!dir) return false;
    std::vector<std::pair<long, std::string>> nodes;
    while (dirent* e = readdir(dir)) {
      const long n = HidrawNumber(e->d_name);
      if (n >= 0) nodes.emplace_back(n, e->d_name);
    }
    closedir(dir);
    // Numeric order (hidraw2 before hidraw10): stable from poll to poll.
    std::sort(nodes.begin(), nodes.end());

    std::lock_guard lock(m_mutex);
    std::unordered_map<std::string, CachedNode> seen;
    for (const auto& [n, name] : nodes) {
      const std::string entry = classDir + "/" + name;
      // The class entry is a link whose target names the device instance,
      // so an unchanged target means the same plug of the same device: its
      // identity and descriptor are then taken from the cache instead of
      // being read again at every poll.
      char target[PATH_MAX];
      const ssize_t targetLength = readlink(entry.c_str(), target, sizeof target - 1);
      const auto cached = m_nodes.find(name);
      if (targetLength > 0 && cached != m_nodes.end() &&
          cached->second.linkTarget.compare(0, std::string::npos, target, targetLength) == 0) {
        out.push_back(cached->second.interface);
        seen.emplace(name, std::move(cached->second));
        continue;
      }
      CachedNode node;
      if (!DescribeDevice(entry + "/device", node)) continue;
      node.node = name;
      out.push_back(node.interface);
      if (targetLength > 0) {
        node.linkTarget.assign(target, static_cast<std::size_t>(targetLength));
        seen.emplace(name, std::move(node));
      }
    }
    m_nodes = std::move(seen);  // forget nodes that went away
    return true;
  }

  HidHandle Open(const std::string& path, HidOpenMode mode) override {
    GuardRealIo();
    HandleInfo info;
    std::string node;
    {
      std::lock_guard lock(m_mutex);
      for (const auto& [name, cached] : m_nodes) {
        if (cached.interface.path == path) {
          node = cached.node;
          info = cached.info;
          break;
        }
      }
    }
    if (node.empty()) {
      // Not seen by the last enumeration: the device's own hidraw folder
      // names its node; identity and layout are read now.
      DIR* dir = opendir((path + "/hidraw").c_str());
      if (!dir) return kInvalidHidHandle;
      while (dirent* e = readdir(dir)) {
        if (HidrawNumber(e->d_name) >= 0) {
          node = e->d_name;
          break;
        }
      }
      closedir(dir);
      if (node.empty()) return kInvalidHidHandle;
      ReadHandleInfo(path, info);
    }

    int flags = O_CLOEXEC | O_NONBLOCK;  // reads wait in poll(), never in read()
    switch (mode) {
      case HidOpenMode::kReadWrite: flags |= O_RDWR; break;
      case HidOpenMode::kWriteOnly: flags |= O_WRONLY; break;
      case HidOpenMode::kReadOnly: flags |= O_RDONLY; break;
    }
    const int fd = open((m_devRoot + "/" + node).c_str(), flags);
    if (fd < 0) return kInvalidHidHandle;
    std::lock_guard lock(m_mutex);
    m_handles[fd] = info;
    return fd;
  }

  bool GetAttributes(HidHandle handle, HidAttributes& out) override {
    std::lock_guard lock(m_mutex);
    const auto it = m_handles.find(static_cast<int>(handle));
    if (it == m_handles.end() || !it->second.attributesOk) return false;
    out = it->second.attributes;
    return true;
  }

  bool GetInputReportLength(HidHandle handle, uint16_t& out) override {
    std::lock_guard lock(m_mutex);
    const auto it = m_handles.find(static_cast<int>(handle));
    if (it == m_handles.end() || !it->second.descriptorOk) return false;
    out = it->second.descriptor.inputReportLength;
    return true;
  }

  bool Write(HidHandle handle, const uint8_t* data, std::size_t length) override {
    if (!Known(handle) || length == 0) return false;
    // The report id leads the report in every case; the kernel strips id 0.
    for (;;) {
      const ssize_t n = write(static_cast<int>(handle), data, length);
      if (n >= 0) return static_cast<std::size_t>(n) == length;
      if (errno != EINTR) return false;  // ENODEV once the device is gone
    }
  }

  HidReadResult Read(HidHandle handle, uint8_t* buf, std::size_t length, WakeEvent& wake) override {
    bool numbered = false;
    {
      std::lock_guard lock(m_mutex);
      const auto it = m_handles.find(static_cast<int>(handle));
      if (it == m_handles.end()) return {HidReadStatus::kFailed, 0};
      numbered = it->second.descriptorOk && it->second.descriptor.numbered;
    }
    if (length == 0 || (!numbered && length < 2)) return {HidReadStatus::kFailed, 0};
    const int fd = static_cast<int>(handle);
    for (;;) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {wake.NativeFd(), POLLIN, 0}};
      const int r = poll(fds, 2, -1);
      if (r < 0) {
        if (errno == EINTR) continue;
        return {HidReadStatus::kFailed, 0};
      }
      if (fds[1].revents & POLLIN) return {HidReadStatus::kWoken, 0};
      if (fds[0].revents & POLLIN) {
        // Queued reports are still delivered after a removal; then EIO.
        // Unnumbered reports arrive without an id byte: put id 0 in front
        // so that byte 0 is always the report id.
        uint8_t* dest = numbered ? buf : buf + 1;
        const std::size_t room = numbered ? length : length - 1;
        const ssize_t n = read(fd, dest, room);
        if (n > 0) {
          if (!numbered) buf[0] = 0;
          return {HidReadStatus::kReport, static_cast<std::size_t>(n) + (numbered ? 0 : 1)};
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        return {HidReadStatus::kFailed, 0};  // EIO after removal, or end of file
      }
      if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return {HidReadStatus::kFailed, 0};
    }
  }

  void Close(HidHandle handle) override {
    if (handle == kInvalidHidHandle) return;
    std::lock_guard lock(m_mutex);
    // Only descriptors this backend opened are closed: a stale handle must
    // never close a descriptor that now belongs to someone else.
    if (m_handles.erase(static_cast<int>(handle)) == 1) close(static_cast<int>(handle));
  }

 private:
  struct HandleInfo {
    bool attributesOk = false;
    HidAttributes attributes;
    bool descriptorOk = false;
    HidDescriptorSummary descriptor;
  };

  // One hidraw node as the last enumeration saw it; fixed for one plug.
  struct CachedNode {
    std::string linkTarget;  // target of the class entry link
    std::string node;        // "hidrawN"
    HidInterfaceInfo interface;
    HandleInfo info;
  };

  // Identity and report layout of a HID device directory; each query on a
  // handle fails later if its part could not be read.
  static void ReadHandleInfo(const std::string& path, HandleInfo& info) {
    std::string uevent;
    info.attributesOk = ReadSmallFile(path + "/uevent", kMaxUeventSize, uevent) &&
                        ParseHidId(uevent, info.attributes.vendorId, info.attributes.productId);
    info.descriptorOk = ReadDescriptor(path, info.descriptor);
  }

  // Resolves a node's device link and reads its ids and descriptor; false
  // for anything that is not a readable HID device.
  static bool DescribeDevice(const std::string& deviceLink, CachedNode& out) {
    char resolved[PATH_MAX];
    if (!realpath(deviceLink.c_str(), resolved)) return false;
    out.interface.path = resolved;
    ReadHandleInfo(out.interface.path, out.info);
    if (!out.info.attributesOk || !out.info.descriptorOk) return false;
    out.interface.vendorId = out.info.attributes.vendorId;
    out.interface.productId = out.info.attributes.productId;
    out.interface.inputReportLength = out.info.descriptor.inputReportLength;
    return true;
  }

  void GuardRealIo() const {
    if (m_real) CheckRealIoAllowed("hidraw");
  }

  bool Known(HidHandle handle) {
    std::lock_guard lock(m_mutex);
    return m_handles.count(static_cast<int>(handle)) == 1;
  }

  const std::string m_sysRoot;
  const std::string m_devRoot;
  const bool m_real;
  // Guards m_handles and m_nodes: the monitor enumerates, opens and closes
  // while the reader reads and the user-interface thread writes.
  std::mutex m_mutex;
  std::unordered_map<int, HandleInfo> m_handles;
  std::unordered_map<std::string, CachedNode> m_nodes;  // by node name
};

}  // namespace

std::unique_ptr<HidAccess> MakeHidrawAccess(std::string sysRoot, std::string devRoot) {
  return std::make_unique<HidrawAccess>(std::move(sysRoot), std::move(devRoot));
}

}  // namespace plat
