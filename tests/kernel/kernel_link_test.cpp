// The link on a real kernel: pads on the kernel's own USB stack (configfs
// HID gadgets on dummy_hcd, answering through PadFirmware) found, opened,
// read and written through the real hidraw backend with its real roots and
// the link's real threads. Runs only inside the guest of tests/kernel/run.sh
// (which sets LUMORA_KERNEL_GUEST): it makes USB devices and opens every
// hidraw node of the machine it runs on.
#include <accepted_ids.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lighting/reports.h"
#include "link/MyHidClass.h"
#include "link/access_help.h"
#include "platform/hid.h"
#include "platform/log.h"
#include "tests/kernel/gadget_pad.h"
#include "tests/link/test_notify.h"

namespace {

using namespace std::chrono;
using namespace lumora::config;
using lumora::test::GadgetFunction;
using lumora::test::GadgetOptions;
using lumora::test::GadgetPad;
using lumora::test::TestNotifyTarget;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

constexpr auto kVA = static_cast<uint16_t>(kVendorA);
constexpr auto kA1 = static_cast<uint16_t>(kProductA1);
constexpr auto kA2 = static_cast<uint16_t>(kProductA2);
constexpr auto kA3 = static_cast<uint16_t>(kProductA3);
constexpr auto kVB = static_cast<uint16_t>(kVendorB);
constexpr auto kB1 = static_cast<uint16_t>(kProductB1);

// Waits in the guest are bounded in seconds: emulation adds tens of
// milliseconds of jitter to every step, and a poll period is 500 ms.
constexpr int kAttachWaitMs = 8000;
constexpr int kDetachWaitMs = 4000;  // below the kernel's 5 s USB write time-out

long Ms(steady_clock::duration d) {
  return static_cast<long>(duration_cast<milliseconds>(d).count());
}

template <class Pred>
bool WaitUntil(Pred pred, int timeoutMs) {
  const auto end = steady_clock::now() + milliseconds(timeoutMs);
  for (;;) {
    if (pred()) return true;
    if (steady_clock::now() > end) return false;
    std::this_thread::sleep_for(milliseconds(20));
  }
}

// The hidraw nodes this process holds open, one entry per descriptor.
std::multiset<std::string> HidrawFds() {
  std::multiset<std::string> nodes;
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
    const std::string target = fs::read_symlink(fd.path(), ec).string();
    if (target.rfind("/dev/hidraw", 0) == 0) nodes.insert(target.substr(5));
  }
  return nodes;
}

std::string NodePath(const std::string& node) {
  char resolved[PATH_MAX];
  return realpath(("/sys/class/hidraw/" + node).c_str(), resolved) ? resolved : "";
}

// Sees every open of one device node (inotify on its inode).
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& node) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    inotify_add_watch(m_fd, ("/dev/" + node).c_str(), IN_OPEN);
  }
  ~OpenWatch() { close(m_fd); }
  bool Opened() {
    alignas(inotify_event) char buf[4096];
    while (read(m_fd, buf, sizeof buf) > 0) m_opened = true;
    return m_opened;
  }

 private:
  int m_fd;
  bool m_opened = false;
};

Bytes Head(const Bytes& b, std::size_t n) {
  return Bytes(b.begin(), b.begin() + std::min(n, b.size()));
}

// The link on the real hidraw backend, and a stand-in for the main window
// that does the window's part of the exchange: command 7 on arrival,
// command 8 for every state report.
class KernelLink : public ::testing::Test {
 protected:
  KernelLink() {
    FillAcceptedIds(*link);
    link->m_notifyWnd = &target;
    target.onMessage = [this](uint32_t message) {
      if (message == MSG_HID_ATTACHED) {
        attachedPaths.push_back(link->m_devicePath);
        Send({0x00, kCommandAttach, kZoneAttach});
      } else if (message == MSG_HID_INPUT_READY) {
        inputs.emplace_back(link->m_inReport, link->m_inReport + MyHidClass::kReportBufferSize);
        if (detached) inputAfterDetach = true;
        if (link->m_inReport[1] == plat::kPadReportState)
          Send({0x00, kCommandAcknowledge, kZoneAcknowledge});
      } else if (message == MSG_HID_DETACHED) {
        detached = true;
        readerEndedAtDetach = !link->m_readerThread.joinable();
      }
    };
  }
  ~KernelLink() override {
    target.Close();
    link.reset();
  }

  // What a handler does: its bytes into the output buffer, then the write.
  void Send(const Bytes& bytes) {
    std::memcpy(link->m_outReport, bytes.data(), bytes.size());
    link->SendOutputReport();
  }
  void SendFromUi(const Bytes& bytes) {
    target.RunOnUi([&] { Send(bytes); });
  }
  bool WaitAttached(std::size_t count = 1) {
    return target.WaitFor(MSG_HID_ATTACHED, count, kAttachWaitMs);
  }
  // Arrival done: 7 at the pad, its version and state read, 8 at the pad.
  void ExpectExchange(GadgetPad& pad) {
    ASSERT_TRUE(pad.WaitForOutputs(2, 5000));
    const auto out = pad.Outputs();
    EXPECT_EQ(Head(out[0], 3), Bytes({0x00, 0x07, 0x00}));
    EXPECT_EQ(Head(out[1], 3), Bytes({0x00, 0x08, 0x00}));
  }

  std::unique_ptr<plat::HidAccess> hid = plat::MakeHidrawAccess();
  TestNotifyTarget target;
  std::unique_ptr<MyHidClass> link = std::make_unique<MyHidClass>(*hid);
  // Written by the handlers (one at a time); read after a WaitFor.
  std::vector<std::string> attachedPaths;
  std::vector<Bytes> inputs;
  bool detached = false, inputAfterDetach = false, readerEndedAtDetach = false;
};

TEST_F(KernelLink, AttachExchangeAndLightingBytesAtThePad) {
  GadgetPad pad({.vendorId = kVA, .productId = kA1});
  plat::SimPadState state;
  state.right = {3, 10, 20, 30, 40};
  state.left = {2, 50, 60, 70, 80};
  state.zoneCode = plat::kPadZoneLeft;
  pad.SetState(state);
  ASSERT_TRUE(pad.Plug());
  const std::string node = pad.HidrawNodes().at(0);

  link->Start();
  ASSERT_TRUE(WaitAttached());
  // The node's resolved sysfs folder under its USB interface, the ids of
  // the USB device, and the input length with the id byte: 64 + 1.
  EXPECT_EQ(std::string(link->m_devicePath), NodePath(node));
  EXPECT_NE(std::string(link->m_devicePath).find(":1.0/0003:"), std::string::npos)
      << link->m_devicePath;
  EXPECT_EQ(link->m_reportLength, 65);
  EXPECT_EQ(link->m_vendorId, kVA);
  EXPECT_EQ(link->m_productId, kA1);
  EXPECT_EQ(HidrawFds(), (std::multiset<std::string>{node, node, node}));

  ASSERT_NO_FATAL_FAILURE(ExpectExchange(pad));
  // A write is the input length: 65 bytes from the host, 64 on the wire.
  EXPECT_EQ(pad.Outputs()[0].size(), 65u);
  ASSERT_TRUE(target.WaitFor(MSG_HID_INPUT_READY, 2, 5000));
  target.RunOnUi([&] {
    ASSERT_EQ(inputs.size(), 2u);
    // Unnumbered reports: id 0 put in front, the report from byte 1.
    EXPECT_EQ(Head(inputs[0], 6), Bytes({0x00, 0x81, 0, 0, 1, 5}));
    EXPECT_EQ(Head(inputs[1], 17), Bytes({0x00, 0x80, 0, 0, 3, 10, 20, 30, 40, 0, 2, 50, 60, 70, 80,
                                          0, plat::kPadZoneLeft}));
  });

  // A Breathe report for the right zone, bytes as the encoder writes them.
  Bytes sent;
  target.RunOnUi([&] {
    EncodeLightingReport(OutputReport(link->m_outReport), 3, kZoneMaskRight, 120.0f, 100.0f, 100.0f,
                         77);
    sent.assign(link->m_outReport, link->m_outReport + 65);
    link->SendOutputReport();
  });
  ASSERT_TRUE(pad.WaitForOutputs(3, 5000));
  EXPECT_EQ(pad.Outputs()[2], sent);
  EXPECT_EQ(Head(sent, 9), Bytes({0x00, 0x03, 0x01, 0x05, 0, 255, 0, 77, 0xFF}));
  EXPECT_EQ(pad.State().right, (plat::SimZone{3, 0, 255, 0, 77}));
  EXPECT_EQ(pad.State().left, state.left);
}

// A report shorter than the pad's declared length never reaches the window
// nor gets an answer: this kernel rejects it before hidraw (older kernels
// handed it on short, and the link drops it itself, as the simulated pad's
// short reports test); a whole one after it is handed on.
TEST_F(KernelLink, ShortReportsAreNotHandedOn) {
  GadgetPad pad({.vendorId = kVA, .productId = kA1});
  ASSERT_TRUE(pad.Plug());
  link->Start();
  ASSERT_TRUE(WaitAttached());
  ASSERT_NO_FATAL_FAILURE(ExpectExchange(pad));
  ASSERT_TRUE(target.WaitFor(MSG_HID_INPUT_READY, 2, 5000));
  pad.ClearOutputs();

  Bytes state = pad.StateReport();
  ASSERT_TRUE(pad.SendInput(Head(state, 17)));  // up to the zone code: 16 bytes on the wire
  ASSERT_TRUE(pad.SendInput(Head(state, 64)));  // one byte short
  state[4] = 5;                                 // the whole one: right zone Auto 2
  ASSERT_TRUE(pad.SendInput(state));
  ASSERT_TRUE(target.WaitFor(MSG_HID_INPUT_READY, 3, 5000));
  ASSERT_TRUE(pad.WaitForOutputs(1, 5000));
  target.RunOnUi([&] {
    EXPECT_EQ(inputs.size(), 3u);
    EXPECT_EQ(inputs.back()[4], 5);
  });
  EXPECT_EQ(Head(pad.Outputs().at(0), 3), Bytes({0x00, 0x08, 0x00}));
  EXPECT_EQ(pad.Outputs().size(), 1u);
}

struct UnplugCase {
  const char* name;
  bool writeStuck;  // a write hangs in the kernel (the pad stopped reading)
};

class KernelUnplug : public KernelLink, public ::testing::WithParamInterface<UnplugCase> {};

TEST_P(KernelUnplug, DetachEndsTheReaderAndDropsTheHandles) {
  GadgetPad pad({.vendorId = kVA, .productId = kA3});
  ASSERT_TRUE(pad.Plug());
  link->Start();
  ASSERT_TRUE(WaitAttached());
  ASSERT_NO_FATAL_FAILURE(ExpectExchange(pad));
  if (GetParam().writeStuck) {
    pad.SetReading(false);
    // The gadget takes a few reports into its queued requests, then the
    // endpoint stops: the writer's write waits for the USB time-out and the
    // next report is dropped.
    ASSERT_TRUE(WaitUntil(
        [&] {
          SendFromUi({0x00, 0x01, 0x00, 0x05, 1, 2, 3, 4, 0xFF});
          return link->m_droppedWrites.load() > 0;
        },
        3000));
  }
  const auto unplugged = steady_clock::now();
  pad.Unplug();
  steady_clock::time_point detachedAt;
  ASSERT_TRUE(target.WaitFor(MSG_HID_DETACHED, 1, kDetachWaitMs, &detachedAt));
  // Within a poll period and the kernel's prompt failure of the dead
  // device's read and write, not the write's 5 s time-out.
  EXPECT_LT(Ms(detachedAt - unplugged), kDetachWaitMs);
  target.RunOnUi([&] {
    EXPECT_TRUE(readerEndedAtDetach);
    EXPECT_FALSE(inputAfterDetach);
  });
  EXPECT_EQ(link->m_open.load(), 0);
  EXPECT_EQ(link->m_devicePath[0], '\0');
  // The stale write and read handles go at the next look for a pad.
  EXPECT_TRUE(WaitUntil([] { return HidrawFds().empty(); }, 2000));
  // A write now goes nowhere and reports nothing.
  const uint32_t dropped = link->m_droppedWrites.load();
  SendFromUi({0x00, 0x06, 0x01});
  EXPECT_EQ(link->m_droppedWrites.load(), dropped);
}

INSTANTIATE_TEST_SUITE_P(Roads, KernelUnplug,
                         ::testing::Values(UnplugCase{"ReaderWaiting", false},
                                           UnplugCase{"WriteStuckInTheKernel", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReplugCase {
  const char* name;
  bool rebind;  // the driver unbound and bound again instead of a new plug
};

class KernelReplug : public KernelLink, public ::testing::WithParamInterface<ReplugCase> {};

TEST_P(KernelReplug, TheNewNodeIsOpenedAndTheOldHandlesDropped) {
  GadgetPad pad({.vendorId = kVB, .productId = kB1});
  ASSERT_TRUE(pad.Plug());
  link->Start();
  ASSERT_TRUE(WaitAttached());
  ASSERT_NO_FATAL_FAILURE(ExpectExchange(pad));
  const std::string oldPath = link->m_devicePath;
  pad.ClearOutputs();

  if (GetParam().rebind) {
    const std::string intf = fs::path(pad.HostInterface(0)).filename();
    std::ofstream("/sys/bus/usb/drivers/usbhid/unbind") << intf;
    ASSERT_TRUE(WaitUntil([&] { return pad.HidrawNodes().empty(); }, 5000));
    std::ofstream("/sys/bus/usb/drivers/usbhid/bind") << intf;
    ASSERT_TRUE(WaitUntil([&] { return pad.HidrawNodes().size() == 1; }, 5000));
  } else {
    pad.Unplug();
    ASSERT_TRUE(target.WaitFor(MSG_HID_DETACHED, 1, kDetachWaitMs));
    ASSERT_TRUE(pad.Plug());
  }
  ASSERT_TRUE(WaitAttached(2));
  const std::string node = pad.HidrawNodes().at(0);
  target.RunOnUi([&] {
    EXPECT_EQ(target.Count(MSG_HID_DETACHED), 1u);
    EXPECT_NE(attachedPaths.back(), oldPath);
    EXPECT_EQ(attachedPaths.back(), NodePath(node));
  });
  ASSERT_NO_FATAL_FAILURE(ExpectExchange(pad));
  EXPECT_EQ(HidrawFds(), (std::multiset<std::string>{node, node, node}));
}

INSTANTIATE_TEST_SUITE_P(Roads, KernelReplug,
                         ::testing::Values(ReplugCase{"Replug", false},
                                           ReplugCase{"DriverRebind", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KernelLink, TwoPadsTheFirstIsKeptUntilItGoes) {
  GadgetPad first({.vendorId = kVA, .productId = kA2, .udc = 0});
  GadgetPad second({.vendorId = kVB, .productId = kB1, .udc = 1});
  ASSERT_TRUE(first.Plug());
  ASSERT_TRUE(second.Plug());
  const std::string firstPath = NodePath(first.HidrawNodes().at(0));
  link->Start();
  ASSERT_TRUE(WaitAttached());
  EXPECT_EQ(std::string(link->m_devicePath), firstPath);
  ASSERT_NO_FATAL_FAILURE(ExpectExchange(first));

  // The other pad going and coming changes nothing.
  second.Unplug();
  ASSERT_TRUE(WaitUntil([&] { return second.HidrawNodes().empty(); }, 5000));
  ASSERT_TRUE(second.Plug());
  first.ClearOutputs();
  SendFromUi({0x00, 0x04, 0x00, 0x02, 9, 0xFF});
  ASSERT_TRUE(first.WaitForOutputs(1, 5000));
  EXPECT_TRUE(second.Outputs().empty());
  EXPECT_EQ(target.Count(MSG_HID_DETACHED), 0u);

  // When the first goes, the link moves to the second in the same poll.
  first.Unplug();
  ASSERT_TRUE(WaitAttached(2));
  EXPECT_EQ(target.Count(MSG_HID_DETACHED), 1u);
  EXPECT_EQ(std::string(link->m_devicePath), NodePath(second.HidrawNodes().at(0)));
  ASSERT_NO_FATAL_FAILURE(ExpectExchange(second));
}

TEST_F(KernelLink, CompositePadKeyboardInterfaceNeverOpened) {
  GadgetPad pad({.vendorId = kVA,
                 .productId = kA1,
                 .functions = {lumora::test::KeyboardFunction(), lumora::test::PadFunction()}});
  ASSERT_TRUE(pad.Plug());
  const auto nodes = pad.HidrawNodes();
  ASSERT_EQ(nodes.size(), 2u);
  OpenWatch keyboard(nodes[0]);
  link->Start();
  ASSERT_TRUE(WaitAttached());
  EXPECT_EQ(std::string(link->m_devicePath), NodePath(nodes[1]));
  ASSERT_NO_FATAL_FAILURE(ExpectExchange(pad));
  EXPECT_FALSE(keyboard.Opened());
}

struct LengthCase {
  const char* name;
  uint8_t inputBytes, outputBytes;  // report bytes without the id byte
};

class KernelLengths : public KernelLink, public ::testing::WithParamInterface<LengthCase> {};

// A pad with the right ids but report lengths that cannot carry the pad's
// reports is never opened; the good pad plugged after it (later in the
// enumeration) is taken, which shows the wrong one was looked at and passed.
TEST_P(KernelLengths, WrongLengthsAreNeverOpened) {
  GadgetPad wrong(
      {.vendorId = kVA,
       .productId = kA1,
       .functions = {lumora::test::PadFunction(GetParam().inputBytes, GetParam().outputBytes)},
       .udc = 0});
  ASSERT_TRUE(wrong.Plug());
  OpenWatch watch(wrong.HidrawNodes().at(0));
  GadgetPad good({.vendorId = kVA, .productId = kA2, .udc = 1});
  ASSERT_TRUE(good.Plug());
  link->Start();
  ASSERT_TRUE(WaitAttached());
  EXPECT_EQ(std::string(link->m_devicePath), NodePath(good.HidrawNodes().at(0)));
  EXPECT_FALSE(watch.Opened());
  EXPECT_TRUE(wrong.Outputs().empty());
}

INSTANTIATE_TEST_SUITE_P(Roads, KernelLengths,
                         ::testing::Values(LengthCase{"ShortReports", 8, 8},
                                           LengthCase{"ShortOutput", 64, 4},
                                           LengthCase{"LongerThanTheBuffers", 100, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

// A pad whose OUT endpoint stops taking reports holds a hidraw write for the
// kernel's USB time-out (5 s). The window's thread never waits longer than
// the write step allows; reports meanwhile are dropped; once the pad reads
// again, reports arrive again.
TEST_F(KernelLink, StuckPadNeverHoldsTheWindow) {
  GadgetPad pad({.vendorId = kVA, .productId = kA1});
  ASSERT_TRUE(pad.Plug());
  link->Start();
  ASSERT_TRUE(WaitAttached());
  ASSERT_NO_FATAL_FAILURE(ExpectExchange(pad));
  pad.SetReading(false);
  long longest = 0;
  const auto start = steady_clock::now();
  // Past the kernel's time-out, so that the stuck write has ended in it.
  while (Ms(steady_clock::now() - start) < 6500) {
    target.RunOnUi([&] {
      const auto t = steady_clock::now();
      Send({0x00, 0x01, 0x00, 0x05, 1, 2, 3, 4, 0xFF});
      longest = std::max(longest, Ms(steady_clock::now() - t));
    });
    std::this_thread::sleep_for(milliseconds(100));
  }
  EXPECT_GT(link->m_droppedWrites.load(), 0u);
  // kWriteWaitMs (50) and emulation's jitter; far below the 5 s time-out.
  EXPECT_LT(longest, 1000);
  RecordProperty("longest_send_ms", static_cast<int>(longest));

  pad.SetReading(true);
  const Bytes marker = {0x00, 0x02, 0x02, 0x05, 0x11, 0x22, 0x33, 0x44, 0xFF};
  EXPECT_TRUE(WaitUntil(
      [&] {
        SendFromUi(marker);
        for (const auto& o : pad.Outputs())
          if (Head(o, marker.size()) == marker) return true;
        return false;
      },
      8000));
  EXPECT_EQ(target.Count(MSG_HID_DETACHED), 0u);
}

// ---------------------------------------------------------------- access

// The probe run as an unprivileged user (below): the link's first look for
// a pad, its flag and what it logged.
std::string g_log;
void CaptureLog(plat::LogArea, const char* text) { g_log += text; }

int ProbeAccess() {
  plat::SetLogSink(CaptureLog);
  auto hid = plat::MakeHidrawAccess();
  MyHidClass link(*hid);
  FillAcceptedIds(link);
  const bool opened = link.FindAndOpen();
  std::printf("uid=%d opened=%d denied=%d\n%s", static_cast<int>(getuid()), opened ? 1 : 0,
              int{link.m_accessDenied.load()}, g_log.c_str());
  return 0;
}

// Runs this program with --probe-access as `nobody`; its output.
std::string RunProbeAsNobody() {
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    const gid_t nogroup = 65534;
    if (setgroups(1, &nogroup) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    execl("/proc/self/exe", "kernel_link_test", "--probe-access", nullptr);
    _exit(4);
  }
  close(out[1]);
  std::string text;
  char buf[512];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return text;
}

TEST(KernelAccess, UnprivilegedUserGetsTheNoticeWithTheRule) {
  GadgetPad pad({.vendorId = kVA, .productId = kA1});
  ASSERT_TRUE(pad.Plug());
  // The node as the kernel makes it without udev: root's only.
  struct stat st {};
  ASSERT_EQ(stat(("/dev/" + pad.HidrawNodes().at(0)).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);

  const std::string out = RunProbeAsNobody();
  EXPECT_EQ(out.substr(0, out.find('\n')), "uid=65534 opened=0 denied=1") << out;
  const auto hid = plat::MakeHidrawAccess();
  MyHidClass ids(*hid);
  FillAcceptedIds(ids);
  EXPECT_NE(out.find(UdevRules(ids.m_acceptedIds)), std::string::npos) << out;
  EXPECT_NE(out.find(kUdevRuleFile), std::string::npos) << out;
}

// The rule file the build generates, installed where the package puts it,
// against the gadgets' real sysfs devices (udevadm test: the rules as udev
// would apply them to an "add" of the node, nothing run).
std::string UdevTest(const std::string& node) {
  const std::string command = "udevadm test --action=add /sys/class/hidraw/" + node + " 2>&1";
  std::string text;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    pclose(p);
  }
  return text;
}

// The tags this event sets (TAGS also keeps those of earlier events of the
// same device number, from udev's database).
bool Tagged(const std::string& udevOutput) {
  // Debian 12's udevadm prints "CURRENT_TAGS=..." at the start of a line,
  // Debian 13's indents it below a "Properties:" heading.
  std::istringstream lines(udevOutput);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start != std::string::npos && line.compare(start, 13, "CURRENT_TAGS=") == 0)
      return line.find(":uaccess:") != std::string::npos;
  }
  return false;
}

constexpr const char* kSystemRules = "/usr/lib/udev/rules.d";

class KernelUdev : public ::testing::Test {
 protected:
  void Install() {
    const char* rule = std::getenv("LUMORA_UDEV_RULE");
    ASSERT_NE(rule, nullptr);
    fs::copy_file(rule, std::string(kSystemRules) + "/70-lumora.rules",
                  fs::copy_options::overwrite_existing);
  }
  ~KernelUdev() override {
    if (m_alone) umount(kSystemRules);
    fs::remove(std::string(kSystemRules) + "/70-lumora.rules");
  }
  // Only the rule in the system's rules folder (a tmpfs over it, in the
  // guest): whatever tags a node then is the rule.
  void RuleAlone() {
    ASSERT_EQ(mount("tmpfs", kSystemRules, "tmpfs", 0, "mode=0755"), 0);
    m_alone = true;
    ASSERT_NO_FATAL_FAILURE(Install());
  }

 private:
  bool m_alone = false;
};

TEST_F(KernelUdev, AmongTheSystemRulesThePadIsGivenToTheUser) {
  ASSERT_NO_FATAL_FAILURE(Install());
  GadgetPad pad({.vendorId = kVA, .productId = kA1});
  ASSERT_TRUE(pad.Plug());
  const std::string out = UdevTest(pad.HidrawNodes().at(0));
  EXPECT_NE(out.find(std::string(kSystemRules) + "/70-lumora.rules"), std::string::npos) << out;
  // Tagged before 73-seat-late.rules turns the tag into the user's access.
  EXPECT_TRUE(Tagged(out)) << out;
  EXPECT_NE(out.find("73-seat-late.rules"), std::string::npos) << out;
  EXPECT_NE(out.find("RUN 'uaccess'"), std::string::npos) << out;
}

TEST_F(KernelUdev, TheRuleTagsEveryAcceptedPairAndNoNeighbour) {
  ASSERT_NO_FATAL_FAILURE(RuleAlone());
  struct Case {
    uint16_t vendor, product;
    bool tagged;
  };
  // Every accepted pair; the crossed pairs, a vendor's other product, the
  // products under another vendor.
  const Case cases[] = {{kVA, kA1, true},     {kVA, kA2, true},    {kVA, kA3, true},
                        {kVB, kB1, true},     {kVA, kB1, false},   {kVB, kA1, false},
                        {kVA, 0x0000, false}, {0x1d6b, kA1, false}};
  for (const Case& c : cases) {
    GadgetPad pad({.vendorId = c.vendor, .productId = c.product});
    ASSERT_TRUE(pad.Plug());
    const std::string out = UdevTest(pad.HidrawNodes().at(0));
    EXPECT_EQ(Tagged(out), c.tagged) << std::hex << c.vendor << ":" << c.product << "\n" << out;
  }
  // A composite pad: only the interface the link opens (HID without boot
  // protocol) is given to the user; its boot keyboard (interface 0) and a
  // boot mouse (interface 2) stay root's, before and after the pad's own.
  lumora::test::GadgetFunction mouse = lumora::test::KeyboardFunction();
  mouse.protocol = 2;  // a boot mouse
  GadgetPad composite(
      {.vendorId = kVA,
       .productId = kA1,
       .functions = {lumora::test::KeyboardFunction(), lumora::test::PadFunction(), mouse}});
  ASSERT_TRUE(composite.Plug());
  const std::vector<std::string> nodes = composite.HidrawNodes();
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_FALSE(Tagged(UdevTest(nodes[0]))) << "the boot keyboard interface is tagged";
  EXPECT_TRUE(Tagged(UdevTest(nodes[1]))) << "the pad's own interface is not tagged";
  EXPECT_FALSE(Tagged(UdevTest(nodes[2]))) << "the boot mouse interface is tagged";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--probe-access") == 0) return ProbeAccess();
  if (!std::getenv("LUMORA_KERNEL_GUEST")) {
    std::fprintf(stderr,
                 "kernel_link_test makes USB devices and opens every hidraw node: it runs only "
                 "in the guest of tests/kernel/run.sh\n");
    return 2;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
