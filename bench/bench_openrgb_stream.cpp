// An effect engine streaming Direct colours through the OpenRGB SDK server:
// a client on its own thread (a plain loopback socket, as another program
// would be) sends both LEDs' colours 60 times a second for 30 s to the real
// window (offscreen) on a ready simulated pad. Measured over the stream:
//   - reports per second the simulated pad received (goal: the frame rate
//     or less per zone, never a queue: at most 2 x 60 a second);
//   - the window thread's CPU in percent of one core (RUSAGE_THREAD);
//   - the longest stall of the window's event loop (a 1 ms timer's longest
//     gap, less its period; goal: under 20 ms);
//   - that the pad's last reports are the last frame's colours.
//
//   QT_QPA_PLATFORM=offscreen bench_openrgb_stream [seconds, default 30] [frames a second, default
//   60]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "accepted_ids.h"
#include "app/CLumora20Dlg.h"
#include "desktop/openrgb_server.h"
#include "openrgb/controller.h"
#include "openrgb/protocol.h"
#include "platform/sim_pad.h"

namespace {
double ThreadCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::vector<uint8_t> LedsPacket(uint8_t l, uint8_t r) {
  // u32 size 14, u16 count 2, colours R G B 0.
  const std::vector<uint8_t> payload = {14, 0, 0, 0, 2, 0, l, 0, 255, 0, 0, r, 0, 0};
  return orgb::EncodePacket(0, orgb::kUpdateLeds, payload);
}

bool SendAll(int fd, const std::vector<uint8_t>& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  const int fps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
  plat::SimHid hid;
  plat::SimPad& pad = hid.AddPad(static_cast<uint16_t>(lumora::config::kVendorA),
                                 static_cast<uint16_t>(lumora::config::kProductA1));
  LumoraBackends backends;
  backends.hid = &hid;
  backends.publicFolder = [] { return std::string(); };  // no settings file
  CLumora20Dlg window(backends);
  window.Initialise();
  window.show();
  window.m_captureSwitch.m_on = 0;
  if (!QTest::qWaitFor([&] { return window.m_deviceReady == 1; }, 5000)) {
    std::fprintf(stderr, "the simulated pad never became ready\n");
    return 1;
  }
  QTest::qWait(300);
  OpenRgbServer::Options options;
  options.port = 0;
  OpenRgbServer server(window.Control(), nullptr, options);
  if (!server.Start().isEmpty()) return 1;
  const uint16_t port = server.Port();

  // Direct first, then the stream.
  std::atomic<bool> done{false};
  std::atomic<int> frames{0};
  int status = 0;
  std::thread client([&] {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 ||
        !SendAll(fd, orgb::EncodePacket(0, orgb::kSetCustomMode, {}))) {
      status = 1;
      done = true;
      return;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const int total = seconds * fps;
    for (int f = 0; f < total; ++f) {
      const bool last = f == total - 1;
      if (!SendAll(fd, LedsPacket(last ? 1 : static_cast<uint8_t>(f * 7 + 2),
                                  last ? 2 : static_cast<uint8_t>(f * 3 + 3)))) {
        status = 1;
        break;
      }
      ++frames;
      std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * (f + 1) / fps));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::close(fd);
    done = true;
  });

  QTest::qWait(100);  // Direct is in
  pad.ClearOutputs();
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0, longest = 0;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    if (last) longest = std::max(longest, now - last);
    last = now;
  });
  tick.start(1);
  const double cpuBefore = ThreadCpuSeconds();
  while (!done) QTest::qWait(5);
  const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  const double cpu = ThreadCpuSeconds() - cpuBefore;
  tick.stop();
  client.join();
  QTest::qWait(100);
  if (status != 0) {
    std::fprintf(stderr, "the client could not send\n");
    return 1;
  }
  const std::vector<plat::SimOutputReport> out = pad.Outputs();
  const Lighting l = window.Control().CurrentLighting();
  const bool lastFrame = l.left.color == Rgb{1, 0, 255} && l.right.color == Rgb{0, 2, 0};
  std::printf("OpenRGB Direct stream: %d frames at %d a second over %.1f s\n", frames.load(), fps,
              elapsed);
  std::printf("  reports to the pad: %zu, %.1f a second (%.2f a frame)\n", out.size(),
              static_cast<double>(out.size()) / elapsed,
              static_cast<double>(out.size()) / frames.load());
  std::printf("  window thread CPU: %.1f %% of one core\n", 100.0 * cpu / elapsed);
  std::printf("  longest event-loop stall: %.1f ms (a 1 ms timer's longest gap, less 1 ms)\n",
              std::max(0.0, static_cast<double>(longest) / 1e6 - 1.0));
  std::printf("  the window ends on the last frame's colours: %s\n", lastFrame ? "yes" : "NO");
  return lastFrame ? 0 : 1;
}
