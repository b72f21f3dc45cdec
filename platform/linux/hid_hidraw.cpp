// The Linux backend of the HID access layer: hidraw device nodes, found and
// described through sysfs.
//
//   <sys>/class/hidraw/hidrawN  -> <hid device>/hidraw/hidrawN, the node's
//       folder (a link made anew whenever the node is made)
//   <node folder>/dev                   "major:minor" of /dev/hidrawN
//   <node folder>/device -> <hid device>, whose resolved path ends in
//       BBBB:VVVV:PPPP.NNNN (NNNN grows at every plug)
//   <hid device>/uevent                 HID_ID=BBBB:0000VVVV:0000PPPP
//   <hid device>/report_descriptor      the raw report descriptor
//
// Everything about a node is read from sysfs; a node is opened only when the
// link asks for it, and the opened descriptor is checked to be that node.
#include <dirent.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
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
  HidrawAccess(std::string sysRoot, std::string devRoot, HidNodeInspector inspect)
      : m_sysRoot(std::move(sysRoot)),
        m_devRoot(std::move(devRoot)),
        m_classDir(m_sysRoot + "/class/hidraw"),
        m_inspect(std::move(inspect)),
        m_real(IsKernelTree(m_sysRoot, m_devRoot)) {}

  ~HidrawAccess() override {
    for (auto& [fd, info] : m_handles) close(fd);
  }

  bool Enumerate(std::vector<HidInterfaceInfo>& out) override {
    GuardRealIo();
    DIR* dir = opendir(m_classDir.c_str());
    if (!dir) {
      out.clear();
      return false;
    }
    // Only the folder is read at each poll: a node whose class entry is the
    // same link as at the last poll (same inode: the kernel makes the link
    // anew with every node and does not give an inode number again) is the
    // same node of the same plug, and its identity and descriptor come from
    // the cache. Nothing is opened.
    m_entries.clear();
    while (dirent* e = readdir(dir)) {
      const long n = HidrawNumber(e->d_name);
      if (n >= 0) m_entries.push_back({n, e->d_ino, e->d_name});
    }
    closedir(dir);
    // Numeric order (hidraw2 before hidraw10): stable from poll to poll.
    std::sort(m_entries.begin(), m_entries.end(),
              [](const Entry& a, const Entry& b) { return a.number < b.number; });

    std::lock_guard lock(m_mutex);
    ++m_pass;
    std::size_t used = 0;
    for (const Entry& entry : m_entries) {
      auto it = m_nodes.find(entry.name);
      if (it == m_nodes.end() || it->second.classIno != entry.ino) {
        CachedNode node;
        node.node = entry.name;
        node.classIno = entry.ino;
        node.usable = Describe(node);
        it = m_nodes.insert_or_assign(entry.name, std::move(node)).first;
      }
      it->second.pass = m_pass;
      if (!it->second.usable) continue;  // not a readable HID device
      // Assigned in place: the strings keep their storage from poll to poll.
      if (used == out.size()) out.emplace_back();
      out[used++] = it->second.interface;
    }
    out.resize(used);
    std::erase_if(m_nodes, [this](const auto& n) { return n.second.pass != m_pass; });
    return true;
  }

  HidHandle Open(const std::string& path, HidOpenMode mode, HidOpenError* error) override {
    GuardRealIo();
    HidOpenError ignored;
    HidOpenError& why = error ? *error : ignored;
    why = HidOpenError::kOther;
    // Only what the last enumeration described is opened, and it is checked
    // against that description after the open.
    CachedNode node;
    {
      std::lock_guard lock(m_mutex);
      const auto it = std::find_if(m_nodes.begin(), m_nodes.end(), [&](const auto& n) {
        return n.second.usable && n.second.interface.path == path;
      });
      if (it == m_nodes.end()) return kInvalidHidHandle;
      node = it->second;
    }

    int flags = O_CLOEXEC | O_NONBLOCK;  // reads wait in poll(), never in read()
    switch (mode) {
      case HidOpenMode::kReadWrite:
        flags |= O_RDWR;
        break;
      case HidOpenMode::kWriteOnly:
        flags |= O_WRONLY;
        break;
      case HidOpenMode::kReadOnly:
        flags |= O_RDONLY;
        break;
    }
    const int fd = open((m_devRoot + "/" + node.node).c_str(), flags);
    if (fd < 0) {
      if (errno == EACCES || errno == EPERM) why = HidOpenError::kPermission;
      return kInvalidHidHandle;
    }
    if (!IsTheDescribedNode(fd, node)) {
      close(fd);
      return kInvalidHidHandle;
    }
    std::lock_guard lock(m_mutex);
    m_handles[fd] = node.info;
    why = HidOpenError::kNone;
    return fd;
  }

  bool GetAttributes(HidHandle handle, HidAttributes& out) override {
    std::lock_guard lock(m_mutex);
    const auto it = m_handles.find(static_cast<int>(handle));
    if (it == m_handles.end()) return false;
    out = it->second.attributes;
    return true;
  }

  bool GetInputReportLength(HidHandle handle, uint16_t& out) override {
    std::lock_guard lock(m_mutex);
    const auto it = m_handles.find(static_cast<int>(handle));
    if (it == m_handles.end()) return false;
    out = it->second.descriptor.inputReportLength;
    return true;
  }

  bool Write(HidHandle handle, const uint8_t* data, std::size_t length) override {
    if (!Known(handle) || length == 0) return false;
    // The report id leads the report in every case; the kernel strips id 0.
    // O_NONBLOCK does not apply to hidraw writes: the kernel sends the
    // report synchronously and waits up to its USB time-out (5 s).
    for (;;) {
      const ssize_t n = write(static_cast<int>(handle), data, length);
      if (n >= 0) return static_cast<std::size_t>(n) == length;
      if (errno != EINTR) return false;  // ENODEV once the device is gone, ETIMEDOUT when stuck
    }
  }

  HidReadResult Read(HidHandle handle, uint8_t* buf, std::size_t length, WakeEvent& wake) override {
    bool numbered = false;
    {
      std::lock_guard lock(m_mutex);
      const auto it = m_handles.find(static_cast<int>(handle));
      if (it == m_handles.end()) return {HidReadStatus::kFailed, 0};
      numbered = it->second.descriptor.numbered;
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
        // so that byte 0 is always the report id. A read returns what the
        // device sent, which may be shorter than the declared length: the
        // count says so.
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
    HidAttributes attributes;
    HidDescriptorSummary descriptor;
  };

  // One hidraw node as an enumeration saw it; fixed for the life of its
  // class entry.
  struct CachedNode {
    std::string node;        // "hidrawN"
    ino_t classIno = 0;      // inode of the class entry link
    std::string linkTarget;  // its target
    bool usable = false;     // a HID device whose ids and descriptor could be read
    uint64_t pass = 0;       // last enumeration that saw it
    HidInterfaceInfo interface;
    HandleInfo info;
  };

  struct Entry {
    long number;
    ino_t ino;
    std::string name;
  };

  // Reads the node's folder, its device's ids and descriptor; false for
  // anything that is not a readable HID device.
  bool Describe(CachedNode& node) const {
    const std::string entry = m_classDir + "/" + node.node;
    char nodeFolder[PATH_MAX];
    char device[PATH_MAX];
    if (!realpath(entry.c_str(), nodeFolder) || !realpath((entry + "/device").c_str(), device))
      return false;
    std::string uevent, descriptor;
    if (!ReadSmallFile(std::string(device) + "/uevent", kMaxUeventSize, uevent) ||
        !ParseHidUeventId(uevent, node.info.attributes.vendorId, node.info.attributes.productId) ||
        !ReadSmallFile(std::string(device) + "/report_descriptor", kMaxDescriptorSize,
                       descriptor) ||
        !ParseHidReportDescriptor(reinterpret_cast<const uint8_t*>(descriptor.data()),
                                  descriptor.size(), node.info.descriptor))
      return false;
    const std::string entryTarget = LinkTarget(entry);
    if (entryTarget.empty()) return false;
    node.linkTarget = entryTarget;
    node.interface.path = nodeFolder;
    node.interface.vendorId = node.info.attributes.vendorId;
    node.interface.productId = node.info.attributes.productId;
    node.interface.inputReportLength = node.info.descriptor.inputReportLength;
    node.interface.outputReportLength = node.info.descriptor.outputReportLength;
    node.interface.keyboardOrMouseOnly = node.info.descriptor.KeyboardOrMouseOnly();
    return true;
  }

  static std::string LinkTarget(const std::string& link) {
    char target[PATH_MAX];
    const ssize_t length = readlink(link.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) return {};
    return std::string(target, static_cast<std::size_t>(length));
  }

  // The opened descriptor is the node the enumeration described: its class
  // entry is still the same link (a node that went, and a new one that took
  // its number, has a new link), and for a device node its device number is
  // the one sysfs gives and the kernel's own ids of the open node are the
  // described ids. The device number check comes after the open, so a swap
  // at any moment before it is caught.
  bool IsTheDescribedNode(int fd, const CachedNode& node) const {
    const std::string entry = m_classDir + "/" + node.node;
    struct stat link {};
    if (lstat(entry.c_str(), &link) != 0 || link.st_ino != node.classIno ||
        LinkTarget(entry) != node.linkTarget)
      return false;
    HidNodeIdentity identity;
    if (!m_inspect(fd, identity) || !identity.characterDevice) return false;
    std::string text;
    unsigned major = 0, minor = 0;
    return ReadSmallFile(entry + "/dev", 64, text) && ParseDevNumber(text, major, minor) &&
           major == identity.major && minor == identity.minor &&
           identity.vendorId == node.info.attributes.vendorId &&
           identity.productId == node.info.attributes.productId;
  }

  // The machine's own device tree, told by what the folders are, never by
  // their names: sysfs's file system type, or a /dev that holds the null
  // character device (1:3).
  static bool IsKernelTree(const std::string& sysRoot, const std::string& devRoot) {
    struct statfs fs {};
    if (statfs(sysRoot.c_str(), &fs) == 0 && fs.f_type == SYSFS_MAGIC) return true;
    struct stat null {};
    return stat((devRoot + "/null").c_str(), &null) == 0 && S_ISCHR(null.st_mode) &&
           ::major(null.st_rdev) == 1 && ::minor(null.st_rdev) == 3;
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
  const std::string m_classDir;
  const HidNodeInspector m_inspect;
  const bool m_real;             // the machine's own device tree: guarded in tests
  std::vector<Entry> m_entries;  // the monitor's scratch list of class entries
  // Guards m_handles and m_nodes: the monitor enumerates, opens and closes
  // while the reader reads and the link's writer writes.
  std::mutex m_mutex;
  std::unordered_map<int, HandleInfo> m_handles;
  std::unordered_map<std::string, CachedNode> m_nodes;  // by node name
  uint64_t m_pass = 0;
};

}  // namespace

bool InspectKernelNode(int fd, HidNodeIdentity& out) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  out.characterDevice = S_ISCHR(st.st_mode);
  out.major = ::major(st.st_rdev);
  out.minor = ::minor(st.st_rdev);
  if (!out.characterDevice) return true;  // not a device: it has no ids to ask for
  hidraw_devinfo info{};
  if (ioctl(fd, HIDIOCGRAWINFO, &info) != 0) return false;
  out.vendorId = static_cast<uint16_t>(info.vendor);
  out.productId = static_cast<uint16_t>(info.product);
  return true;
}

std::unique_ptr<HidAccess> MakeHidrawAccess(std::string sysRoot, std::string devRoot,
                                            HidNodeInspector inspect) {
  return std::make_unique<HidrawAccess>(std::move(sysRoot), std::move(devRoot), std::move(inspect));
}

}  // namespace plat
