// The window and the program on a real kernel: the main window on the real
// hidraw backend finds a pad on the kernel's USB gadget stack, takes its
// state and version, and a mode button's click reaches the pad as the
// report's bytes; the installed-style program (`lumora`, offscreen, private
// folders) attaches to it, answers its state and quits on SIGTERM. Runs only
// in the guest of tests/kernel/run.sh (LUMORA_KERNEL_GUEST).
#include <accepted_ids.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/CLumora20Dlg.h"
#include "platform/hid.h"
#include "platform/sim_audio.h"
#include "tests/kernel/gadget_pad.h"

namespace {

using namespace std::chrono;
using lumora::test::GadgetPad;
using Bytes = std::vector<uint8_t>;

constexpr auto kVA = static_cast<uint16_t>(lumora::config::kVendorA);
constexpr auto kA1 = static_cast<uint16_t>(lumora::config::kProductA1);
// Qt's start under emulation takes about ten seconds, up to 40 s in a
// sanitizer build (tests/kernel/CMakeLists.txt); every wait here is a bound,
// not a duration.
constexpr int kStartWaitMs = 120000;

Bytes Head(const Bytes& b, std::size_t n) {
  return Bytes(b.begin(), b.begin() + static_cast<long>(std::min(n, b.size())));
}

// Whether the pad received a report starting with `head`.
bool Received(const GadgetPad& pad, const Bytes& head) {
  for (const Bytes& o : pad.Outputs())
    if (Head(o, head.size()) == head) return true;
  return false;
}

TEST(WindowOnTheKernel, ArrivalAndAModeButtonReachThePad) {
  GadgetPad pad({.vendorId = kVA, .productId = kA1});
  plat::SimPadState state;  // both zones Bright, red, Interval 50
  state.zoneCode = plat::kPadZoneBoth;
  pad.SetState(state);
  ASSERT_TRUE(pad.Plug());

  const auto hid = plat::MakeHidrawAccess();
  plat::SimAudio audio;
  LumoraBackends backends;
  backends.hid = hid.get();
  backends.createMeter = audio.Factory();
  backends.publicFolder = [] { return std::string(); };  // no settings file
  backends.trayAvailable = [] { return false; };
  auto window = std::make_unique<CLumora20Dlg>(backends);
  window->Initialise();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

  // Attach: lamp on, controls enabled; 7 went out, the state came back and
  // was acknowledged, the version made the pad ready.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return window->m_stateLamp.m_on == 1 && window->m_deviceReady == 1 &&
               Received(pad, {0x00, 0x08, 0x00});
      },
      kStartWaitMs));
  EXPECT_EQ(Head(pad.Outputs().at(0), 3), Bytes({0x00, 0x07, 0x00}));
  EXPECT_EQ(window->m_firmwareMajor, QStringLiteral("1"));
  EXPECT_EQ(window->m_mode, 1);

  // A click on Flash (the second mode button) through Qt's real routing:
  // Flash, both zones, red at full brightness, Interval 50.
  pad.ClearOutputs();
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(112, 493));
  const Bytes flash = {0x00, 0x02, 0x00, 0x05, 0xFF, 0x00, 0x00, 0x32, 0xFF};
  ASSERT_TRUE(QTest::qWaitFor([&] { return Received(pad, flash); }, 10000))
      << (pad.Outputs().empty() ? 0 : int{pad.Outputs()[0][1]});
  EXPECT_EQ(pad.Outputs().at(0).size(), 65u);
  EXPECT_EQ(pad.State().left.mode, 2);
  EXPECT_EQ(pad.State().right.mode, 2);

  // The pad pulled: the window notices it and disables its controls.
  pad.Unplug();
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->m_stateLamp.m_on == 0; }, 5000));
  window.reset();
}

// A private folder under /tmp, removed at the end.
struct TempDir {
  TempDir() {
    char tmpl[] = "/tmp/lumora-kernel-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { std::system(("rm -rf " + path).c_str()); }
  std::string path;
};

TEST(ProgramOnTheKernel, AttachesAnswersTheStateAndQuitsOnSigterm) {
  const char* program = std::getenv("LUMORA_PROGRAM");
  ASSERT_NE(program, nullptr);
  GadgetPad pad({.vendorId = kVA, .productId = kA1});
  ASSERT_TRUE(pad.Plug());
  TempDir runtime, config, home;

  const pid_t pid = fork();
  if (pid == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.path.c_str(), 1);
    setenv("HOME", home.path.c_str(), 1);
    execl(program, "lumora", nullptr);
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  const bool answered = QTest::qWaitFor(
      [&] {
        return Received(pad, {0x00, 0x07, 0x00}) && Received(pad, {0x00, 0x08, 0x00});
      },
      kStartWaitMs);
  kill(pid, SIGTERM);
  int status = -1;
  const bool ended = QTest::qWaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(answered);
  EXPECT_TRUE(ended);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Its first start made its settings file in the private folder.
  EXPECT_EQ(access((config.path + "/LumoraData.bin").c_str(), F_OK), 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("LUMORA_KERNEL_GUEST")) {
    std::fprintf(stderr,
                 "kernel_program_test makes USB devices and opens every hidraw node: it runs "
                 "only in the guest of tests/kernel/run.sh\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
