// The programs as a user starts them, headless (offscreen), each with a
// private home, configuration and runtime folder: the demo keeps its own
// settings file and leaves the program's alone, and a request to end that
// was ignored when the program started (nohup) stays ignored.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "private_run.h"
#include "temp_dir.h"

namespace {

// Made before main, while this process has one thread.
[[maybe_unused]] const lumora::test::PrivateRun& g_privateRun = lumora::test::ThisTestsPrivateRun();

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct PrivateSession {
  PrivateSession() : dir("lumora-program-run") {
    for (const char* sub : {"/home", "/config", "/run"}) {
      std::filesystem::create_directory(dir.Path() + sub);
      chmod((dir.Path() + sub).c_str(), 0700);
    }
  }
  // The program, offscreen, in this session; its one-copy lock lives in this
  // test's private /run/user/<uid> (private_run.h).
  void Start(QProcess& p, const char* program) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
      env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), QString::fromStdString(dir.Path() + "/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(Config()));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(dir.Path() + "/run"));
    p.setProcessEnvironment(env);
    p.start(QString::fromUtf8(program), {});
    ASSERT_TRUE(p.waitForStarted(10000));
  }
  std::string Config() const { return dir.Path() + "/config"; }
  TempDir dir;
};

// Ends `p` with SIGTERM (the program's clean end) and waits for it.
int Terminate(QProcess& p) {
  p.terminate();
  EXPECT_TRUE(p.waitForFinished(10000));
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TEST(ProgramRun, TheDemoKeepsItsOwnSettingsFile) {
  LUMORA_NEED_PRIVATE_RUN();
  PrivateSession session;
  const std::string real = session.Config() + "/LumoraData.bin";
  const std::string demo = session.Config() + "/LumoraDemoData.bin";
  const std::string users = "1|2|3|4|2|5|0|1|2|3|4|5|6|5|5|4|4";
  std::ofstream(real, std::ios::binary) << users;
  QProcess p;
  session.Start(p, LUMORA_DEMO_PROGRAM);
  // The demo's first start creates its own file with the defaults.
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(demo); }, 15000))
      << p.readAllStandardError().toStdString();
  EXPECT_EQ(Terminate(p), 0);
  EXPECT_EQ(ReadFile(demo), "255|0|0|50|3|1|0");
  EXPECT_EQ(ReadFile(real), users);  // the user's record, untouched
}

TEST(ProgramRun, ASignalIgnoredAtTheStartStaysIgnored) {
  LUMORA_NEED_PRIVATE_RUN();
  PrivateSession session;
  QProcess p;
  // What nohup does: SIGHUP ignored, inherited through the start.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGHUP, &ignore, &previous);
  session.Start(p, LUMORA_DEMO_PROGRAM);
  sigaction(SIGHUP, &previous, nullptr);
  const std::string demo = session.Config() + "/LumoraDemoData.bin";
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(demo); }, 15000));
  kill(static_cast<pid_t>(p.processId()), SIGHUP);  // the terminal closes
  EXPECT_FALSE(p.waitForFinished(1000)) << "SIGHUP ended a program that ignored it";
  EXPECT_EQ(Terminate(p), 0);  // SIGTERM still ends it cleanly
}

}  // namespace
