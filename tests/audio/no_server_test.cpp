// The real meter's factory on a machine whose sound server cannot be reached:
// it must give up quickly with nullptr and a failure code, never hang start-up.
// Own main: this program points the client library at sockets it makes itself
// (PULSE_SERVER, set before each factory call), so it never reaches a real
// server even though real I/O is allowed here.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/audio_meter.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

class NoServer : public ::testing::Test {
 protected:
  void TearDown() override {
    if (m_listener >= 0) close(m_listener);
  }

  // A socket that accepts connections (the kernel queues them) but never
  // answers: a stuck server.
  std::string SilentServer() {
    const std::string path = (m_dir / "silent").string();
    m_listener = socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_GE(m_listener, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    EXPECT_EQ(bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(listen(m_listener, 4), 0);
    return path;
  }

  // Runs the factory against `server`; returns the time it took.
  std::chrono::milliseconds CreateAgainst(const std::string& server,
                                          std::unique_ptr<plat::PeakMeter>& meter, int& code) {
    setenv("PULSE_SERVER", ("unix:" + server).c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    meter = plat::CreateDefaultOutputMeter(code);
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
  }

  TempDir m_folder{"lumora-audio"};
  const fs::path m_dir = m_folder.Path();
  int m_listener = -1;
};

TEST_F(NoServer, MissingSocketFailsAtOnce) {
  std::unique_ptr<plat::PeakMeter> meter;
  int code = plat::kAudioOk;
  const auto took = CreateAgainst((m_dir / "absent").string(), meter, code);
  EXPECT_EQ(meter, nullptr);
  EXPECT_EQ(code, plat::kAudioErrNoServer);
  EXPECT_LT(took.count(), plat::kAudioSetupTimeoutMs);
}

TEST_F(NoServer, SilentServerIsGivenUpAfterTheTimeOut) {
  std::unique_ptr<plat::PeakMeter> meter;
  int code = plat::kAudioOk;
  const auto took = CreateAgainst(SilentServer(), meter, code);
  EXPECT_EQ(meter, nullptr);
  EXPECT_EQ(code, plat::kAudioErrTimeout);
  EXPECT_GE(took.count(), plat::kAudioSetupTimeoutMs - 50);
  EXPECT_LT(took.count(), plat::kAudioSetupTimeoutMs + 1500);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
