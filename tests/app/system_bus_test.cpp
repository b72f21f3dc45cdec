// The system bus's probe (desktop/system_bus.h): what it makes of a socket
// that nobody serves, one that accepts and never speaks, one that completes
// the handshake and never answers Hello, one that refuses us, and a real
// dbus-daemon; and that the program can end it at once.
#include "desktop/system_bus.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <atomic>
#include <cstring>
#include <thread>

#include "temp_dir.h"

namespace {

// A listening socket at `path` that answers each connection's first line
// with `answer` (nothing when empty) and then only reads until closed.
class FakeBus {
 public:
  FakeBus(const std::string& path, std::string answer) : m_answer(std::move(answer)) {
    m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_fd, 4) != 0) {
      ADD_FAILURE() << "cannot listen at " << path;
    }
    // Only a non-empty answer gets a serving thread. With an empty one the kernel's listen backlog
    // still completes the client's connect, so the probe meets a socket that accepts and never
    // speaks.
    if (!m_answer.empty()) m_thread = std::thread([this] { Serve(); });
  }
  // m_stop is set before the join because each of Serve's loops checks it at least every 50 ms
  // poll timeout. The join comes before close because Serve still polls m_fd.
  ~FakeBus() {
    m_stop = true;
    shutdown(m_fd, SHUT_RDWR);
    if (m_thread.joinable()) m_thread.join();
    close(m_fd);
  }

 private:
  // Serves one client at a time: read its first line, write the answer once, then keep the
  // connection open until the peer closes or the bus stops. The outer loop ends early only if poll
  // fails.
  void Serve() {
    pollfd p{m_fd, POLLIN, 0};
    while (!m_stop && poll(&p, 1, 50) >= 0) {
      if (!(p.revents & POLLIN)) continue;
      const int client = accept(m_fd, nullptr, nullptr);
      if (client < 0) continue;
      std::string in;
      char buffer[256];
      ssize_t n;
      // Reading stops at the first "\r\n" or at end or error. What arrived is discarded, since the
      // answer never depends on it.
      while (in.find("\r\n") == std::string::npos &&
             (n = read(client, buffer, sizeof buffer)) > 0) {
        in.append(buffer, static_cast<std::size_t>(n));
      }
      [[maybe_unused]] const ssize_t sent = write(client, m_answer.data(), m_answer.size());
      pollfd c{client, POLLIN, 0};
      // The client is held open rather than closed, so the probe sees a bus that has gone quiet,
      // not one that hung up. The client's read returning 0 (peer closed) ends the wait.
      while (!m_stop && poll(&c, 1, 50) >= 0) {
        if ((c.revents & POLLIN) && read(client, buffer, sizeof buffer) <= 0) break;
      }
      close(client);
    }
  }
  int m_fd = -1;
  std::string m_answer;
  // Atomic because the destructor writes it on the test's thread while Serve reads it on its own.
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

TEST(SystemBus, AddressesTable) {
  const struct {
    const char* address;
    const char* path;  // empty: none
    bool abstract;
  } cases[] = {
      {"unix:path=/var/run/dbus/system_bus_socket", "/var/run/dbus/system_bus_socket", false},
      {"tcp:host=localhost,port=1;unix:abstract=/tmp/dbus-x,guid=00ff", "/tmp/dbus-x", true},
      {"unix:path=/tmp/a%20b%2cc", "/tmp/a b,c", false},
      {"unix:guid=1,path=/p", "/p", false},
      {"tcp:host=localhost,port=1", "", false},
      {"unix:tmpdir=/tmp", "", false},
      {"", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const std::optional<UnixBusSocket> socket = FirstUnixSocket(c.address);
    // A non-empty expected path means a socket must be found. For example, "%20" and "%2c" decode
    // to a space and a comma, a tcp entry before the unix one is skipped, and guid may come before
    // path.
    ASSERT_EQ(socket.has_value(), *c.path != 0);
    if (!socket) continue;
    EXPECT_EQ(socket->path, c.path);
    EXPECT_EQ(socket->abstract, c.abstract);
  }
}

TEST(SystemBus, ProbeSaysWhatTheSocketDid) {
  TempDir dir("lumora-sysbus");
  const std::string path = dir.Path() + "/bus";
  constexpr int kShortMs = 300;  // nothing here answers at all: no race with the bound
  {
    // No FakeBus exists yet, so nothing is at the path: kNoBus, with the system's error text.
    const BusProbeResult r = ProbeBus({path, false}, kShortMs);
    EXPECT_EQ(r.outcome, BusProbe::kNoBus) << r.what;
    EXPECT_NE(r.what.find("No such file"), std::string::npos) << r.what;
  }
  {
    FakeBus silent(path, "");
    const BusProbeResult r = ProbeBus({path, false}, kShortMs);
    EXPECT_EQ(r.outcome, BusProbe::kNoHandshake) << r.what;
    EXPECT_NE(r.what.find("did not complete the handshake within 300 ms"), std::string::npos)
        << r.what;
  }
  // bind fails on a path that already exists, and FakeBus's destructor leaves the socket file
  // behind.
  unlink(path.c_str());
  {
    // The handshake succeeds, but nothing answers Hello.
    FakeBus mute(path, "OK 0123456789abcdef0123456789abcdef\r\n");
    const BusProbeResult r = ProbeBus({path, false}, kShortMs);
    EXPECT_EQ(r.outcome, BusProbe::kNoAnswer) << r.what;
    EXPECT_NE(r.what.find("did not answer within 300 ms"), std::string::npos) << r.what;
  }
  unlink(path.c_str());
  {
    // A rejection of the offered mechanism is reported as kRefused, not as a timeout.
    FakeBus refusing(path, "REJECTED EXTERNAL\r\n");
    const BusProbeResult r = ProbeBus({path, false}, kShortMs);
    EXPECT_EQ(r.outcome, BusProbe::kRefused) << r.what;
  }
}

TEST(SystemBus, ProbeEndsAtOnceWhenCancelled) {
  TempDir dir("lumora-sysbus");
  FakeBus silent(dir.Path() + "/bus", "");
  int cancel[2];
  ASSERT_EQ(pipe(cancel), 0);
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    [[maybe_unused]] const ssize_t n = write(cancel[1], "x", 1);
  });
  // A bound no test run reaches: only the cancel ends it.
  const BusProbeResult r = ProbeBus({dir.Path() + "/bus", false}, 600000, cancel[0]);
  later.join();
  EXPECT_EQ(r.outcome, BusProbe::kCancelled);
  close(cancel[0]);
  close(cancel[1]);
}

TEST(SystemBus, ProbeOfARealBusIsAnswered) {
  const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  if (daemon.isEmpty()) GTEST_SKIP() << "no dbus-daemon (scripts/install-deps.sh installs it)";
  TempDir dir("lumora-sysbus");
  const std::string path = dir.Path() + "/bus";
  QProcess bus;
  // With --print-address the daemon prints once it listens, and that output is what
  // waitForReadyRead waits for.
  bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                     QStringLiteral("--print-address"),
                     QStringLiteral("--address=unix:path=") + QString::fromStdString(path)});
  // Ready once it printed its address.
  ASSERT_TRUE(bus.waitForReadyRead(30000)) << "the bus did not start";
  const BusProbeResult r = ProbeBus({path, false}, 30000);
  EXPECT_EQ(r.outcome, BusProbe::kAnswered) << r.what;
  // The daemon is stopped and reaped before TempDir removes its socket's folder.
  bus.terminate();
  bus.waitForFinished(10000);
}

}  // namespace
