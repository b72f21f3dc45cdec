// The real meter on a machine whose sound server cannot be reached: the
// factory returns a meter at once, reads fail with a peak of 0 without ever
// waiting, attempts are retried on a modest period only while the meter is
// active, and a stuck server never hangs the meter or its destruction.
// Own main: this program points the client library at sockets it makes itself
// (PULSE_SERVER, set before each meter is made), so it never reaches a real
// server even though real I/O is allowed here.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_meter.h"
#include "temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// A socket where the meter looks for its server. It counts the connection
// attempts; a refusing server closes each at once (the server went away
// under the client), a silent one keeps them open and never answers (a stuck
// server).
class FakeServer {
 public:
  FakeServer(const std::string& path, bool silent) : m_silent(silent) {
    m_listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    EXPECT_EQ(bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(listen(m_listener, 8), 0);
    m_thread = std::thread([this] { Serve(); });
  }
  ~FakeServer() {
    m_stop.store(true);
    m_thread.join();
    for (int fd : m_kept) close(fd);
    close(m_listener);
  }
  int Attempts() const { return m_attempts.load(); }

 private:
  void Serve() {
    while (!m_stop.load()) {
      pollfd p{m_listener, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const int fd = accept(m_listener, nullptr, nullptr);
      if (fd < 0) continue;
      m_attempts.fetch_add(1);
      if (m_silent) {
        m_kept.push_back(fd);
      } else {
        close(fd);
      }
    }
  }

  bool m_silent;
  int m_listener = -1;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_attempts{0};
  std::vector<int> m_kept;  // server thread only, then the destructor
  std::thread m_thread;
};

class NoServer : public ::testing::Test {
 protected:
  // Makes a meter that looks for its server at `socketName` in our folder;
  // checks that the factory returned at once with a meter.
  std::unique_ptr<plat::PeakMeter> MeterAt(const std::string& socketName) {
    setenv("PULSE_SERVER", ("unix:" + Socket(socketName)).c_str(), 1);
    int code = -99;
    const auto start = Clock::now();
    std::unique_ptr<plat::PeakMeter> meter = plat::CreateDefaultOutputMeter(code);
    EXPECT_LT(Since(start).count(), plat::kAudioSetupTimeoutMs / 3) << "the factory waited";
    EXPECT_EQ(code, plat::kAudioOk);
    EXPECT_NE(meter, nullptr);
    return meter;
  }
  std::string Socket(const std::string& name) const { return m_folder.Path() + "/" + name; }

  // Every read fails with `code` and a peak of 0.
  static void ExpectReadsFail(plat::PeakMeter& meter, int code) {
    for (int i = 0; i < 5; ++i) {
      float peak = -1.0f;
      EXPECT_EQ(meter.GetPeakValue(peak), code);
      EXPECT_EQ(peak, 0.0f);
    }
  }

  TempDir m_folder{"lumora-audio"};
};

TEST_F(NoServer, MissingServerReadsFailWithAPeakOfZero) {
  auto meter = MeterAt("absent");
  ASSERT_NE(meter, nullptr);
  float peak = -1.0f;
  EXPECT_EQ(meter->GetPeakValue(peak), plat::kAudioOk);  // activates: no data yet
  EXPECT_EQ(peak, 0.0f);
  std::this_thread::sleep_for(milliseconds(200));  // the first attempt has failed
  ExpectReadsFail(*meter, plat::kAudioErrNoServer);
}

// While active the meter tries again every kAudioRetryMs, never faster; while
// inactive it makes no attempt after the one at creation.
TEST_F(NoServer, RetriesOnItsPeriodOnlyWhileActive) {
  FakeServer server(Socket("refusing"), /*silent=*/false);
  auto meter = MeterAt("refusing");
  ASSERT_NE(meter, nullptr);
  const milliseconds span{plat::kAudioRetryMs * 5 / 2};
  std::this_thread::sleep_for(span);
  EXPECT_EQ(server.Attempts(), 1) << "an inactive meter tried again";

  meter->SetActive(true);
  const int before = server.Attempts();
  std::this_thread::sleep_for(span);
  const int attempts = server.Attempts() - before;
  // At once on activation, then one per period: 3 in 2.5 periods (one more
  // or less for a slow machine), never a busy loop.
  EXPECT_GE(attempts, 2);
  EXPECT_LE(attempts, 4);
  ExpectReadsFail(*meter, plat::kAudioErrNoServer);

  meter->SetActive(false);
  std::this_thread::sleep_for(milliseconds(100));
  const int settled = server.Attempts();
  std::this_thread::sleep_for(span);
  EXPECT_EQ(server.Attempts(), settled) << "the retries went on after deactivation";
}

TEST_F(NoServer, StuckServerIsGivenUpAfterTheTimeOutAndNeverHoldsUpTheMeter) {
  FakeServer server(Socket("silent"), /*silent=*/true);
  auto meter = MeterAt("silent");
  ASSERT_NE(meter, nullptr);
  meter->SetActive(true);
  ASSERT_TRUE([&] {
    const auto start = Clock::now();
    while (server.Attempts() == 0 && Since(start).count() < 2000)
      std::this_thread::sleep_for(milliseconds(10));
    return server.Attempts() > 0;
  }());
  ExpectReadsFail(*meter, plat::kAudioErrNoServer);  // the attempt hangs: reads do not

  std::this_thread::sleep_for(milliseconds(plat::kAudioSetupTimeoutMs + 300));
  ExpectReadsFail(*meter, plat::kAudioErrTimeout);

  // Ending the meter while an attempt hangs does not wait for it.
  const auto start = Clock::now();
  meter.reset();
  EXPECT_LT(Since(start).count(), plat::kAudioSetupTimeoutMs / 3);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
