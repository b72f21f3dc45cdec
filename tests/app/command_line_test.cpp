// The command line and the log: the parser's answers, and the real program run as a user
// runs it, without a display: --help and --version answer, a wrong option
// ends with status 2 and a clear message, never with a window.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <vector>

#include "lumora_version.h"
#include "platform/log.h"
#include "platform/qt/log_categories.h"
#include "private_run.h"

namespace {

// Made before main, while this process has one thread.
[[maybe_unused]] const lumora::test::PrivateRun& g_privateRun = lumora::test::ThisTestsPrivateRun();

TEST(CommandLine, AnswersEachKindOfArgument) {
  struct Case {
    QStringList args;  // after the program's name
    bool run;
    int exitCode;
    const char* out;  // expected in standard output ("" for none)
    const char* err;  // expected in standard error ("" for none)
  };
  const Case cases[] = {
      {{}, true, 0, "", ""},
      {{"--version"}, false, 0, "Lumora " LUMORA_VERSION "\n", ""},
      {{"-v"}, false, 0, "Lumora " LUMORA_VERSION "\n", ""},
      {{"--help"}, false, 0, "Usage: lumora [options]", ""},
      {{"--help-all"}, false, 0, "Usage: lumora [options]", ""},  // understood, not offered
      {{"-h"}, false, 0, "--version", ""},
      // Qt's own options pass through to QApplication, with their values.
      {{"-platform", "offscreen"}, true, 0, "", ""},
      {{"--platform=offscreen", "-reverse", "-style", "fusion"}, true, 0, "", ""},
      {{"--bogus"}, false, 2, "", "lumora: Unknown option 'bogus'."},
      {{"-x"}, false, 2, "", "Try 'lumora --help'"},
      {{"--version=3"}, false, 2, "", "lumora: "},
      {{"somefile"}, false, 2, "", "unexpected argument 'somefile'"},
      // `help` is --help; `help COMMAND` is that command's --help.
      {{"help"}, false, 0, "Usage: lumora [options]", ""},
      {{"help", "set"}, false, 0, "Usage: lumora set [OPTION VALUE]...", ""},
      {{"help", "nothing"}, false, 2, "", "unexpected argument 'help'"},
      {{"-platform"}, false, 2, "", "lumora: "},  // a Qt option without its value
  };
  for (const Case& c : cases) {
    const CommandLineOutcome o = ParseCommandLine(QStringList{"/usr/bin/lumora"} + c.args);
    const QString what = c.args.join(' ');
    EXPECT_EQ(o.run, c.run) << what.toStdString();
    EXPECT_EQ(o.exitCode, c.exitCode) << what.toStdString();
    EXPECT_TRUE(o.out.contains(QString::fromUtf8(c.out)))
        << what.toStdString() << ": " << o.out.toStdString();
    EXPECT_TRUE(o.err.contains(QString::fromUtf8(c.err)))
        << what.toStdString() << ": " << o.err.toStdString();
    EXPECT_EQ(o.out.isEmpty(), *c.out == '\0') << what.toStdString();
    EXPECT_EQ(o.err.isEmpty(), *c.err == '\0') << what.toStdString();
    EXPECT_FALSE(o.out.contains(QStringLiteral("help-all"))) << what.toStdString();
  }
}

TEST(CommandLine, AGraphicalSessionIsNeededUnlessAnotherPlatformIsAsked) {
  struct Case {
    QStringList args;  // after the program's name
    const char* qpa;   // QT_QPA_PLATFORM
    const char* display;
    const char* wayland;
    bool missing;
  };
  const Case cases[] = {
      {{}, "", "", "", true},
      {{}, "", ":1", "", false},
      {{}, "", "", "wayland-0", false},
      {{}, "xcb", "", "", true},
      {{}, "wayland;xcb", "", "", true},
      {{}, "offscreen", "", "", false},
      {{"-platform", "offscreen"}, "", "", "", false},
      {{"--platform=vnc:size=800x600"}, "xcb", "", "", false},
      {{"-platform", "xcb"}, "offscreen", "", "", true},  // the argument wins
      {{"-display", ":3"}, "", "", "", false},
  };
  for (const Case& c : cases) {
    const QString message =
        MissingSessionMessage(QStringList{"lumora"} + c.args, QString::fromUtf8(c.qpa),
                              QString::fromUtf8(c.display), QString::fromUtf8(c.wayland));
    EXPECT_EQ(!message.isEmpty(), c.missing) << c.args.join(' ').toStdString() << " " << c.qpa;
  }
}

struct ProgramRun {
  int exitCode;
  QByteArray out, err;
};

// The program with no display at all: any attempt to open a window would
// end it with Qt's "could not connect to display" abort instead.
ProgramRun RunProgram(const QStringList& args, const char* program = LUMORA_PROGRAM) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    env.remove(QString::fromLatin1(name));
  p.setProcessEnvironment(env);
  p.start(QString::fromUtf8(program), args);
  EXPECT_TRUE(p.waitForFinished(10000));
  return ProgramRun{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                    p.readAllStandardOutput(), p.readAllStandardError()};
}

TEST(CommandLine, TheProgramAnswersWithoutADisplay) {
  LUMORA_NEED_PRIVATE_RUN();
  const ProgramRun version = RunProgram({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, QByteArray("Lumora " LUMORA_VERSION "\n"));
  EXPECT_TRUE(version.err.isEmpty()) << version.err.toStdString();

  const ProgramRun help = RunProgram({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.contains("Usage: lumora [options]")) << help.out.toStdString();
  EXPECT_FALSE(help.out.contains("platform")) << "Qt's options stay out of the help";

  const ProgramRun wrong = RunProgram({"--colour", "red"});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_TRUE(wrong.out.isEmpty());
  EXPECT_EQ(
      wrong.err,
      QByteArray("lumora: Unknown option 'colour'.\nTry 'lumora --help' for more information.\n"));
}

// Started with no display at all, the programs say so in one line and end
// with status 1 (Qt would abort, status 134, advising a reinstall).
TEST(CommandLine, WithoutADisplayTheProgramsSaySoAndEnd) {
  LUMORA_NEED_PRIVATE_RUN();
  for (const char* program : {LUMORA_PROGRAM, LUMORA_DEMO_PROGRAM}) {
    const ProgramRun run = RunProgram({}, program);
    EXPECT_EQ(run.exitCode, 1) << program;
    EXPECT_EQ(
        run.err,
        QByteArray("Lumora needs a graphical session: no DISPLAY or WAYLAND_DISPLAY is set\n"))
        << program;
    EXPECT_TRUE(run.out.isEmpty());
  }
}

// The demo answers its command line like the program, and its help says
// where it keeps its settings.
TEST(CommandLine, TheDemoAnswersWithoutADisplay) {
  LUMORA_NEED_PRIVATE_RUN();
  const ProgramRun help = RunProgram({"--help"}, LUMORA_DEMO_PROGRAM);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.contains("Usage: lumora-demo [options]")) << help.out.toStdString();
  EXPECT_TRUE(help.out.contains("LumoraDemoData.bin")) << help.out.toStdString();
  const ProgramRun version = RunProgram({"--version"}, LUMORA_DEMO_PROGRAM);
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, QByteArray("Lumora " LUMORA_VERSION "\n"));
  const ProgramRun wrong = RunProgram({"--bogus"}, LUMORA_DEMO_PROGRAM);
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_TRUE(wrong.err.contains("lumora-demo: Unknown option 'bogus'."))
      << wrong.err.toStdString();
}

// The commands its help lists are the demo's too, read by the same parser:
// a wrong one is a usage error of that command, a right one looks for the
// running copy (none on this private bus address: status 3).
TEST(CommandLine, TheDemoTakesTheCommandsItsHelpLists) {
  LUMORA_NEED_PRIVATE_RUN();
  const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lumora-test-bus");
  for (const QStringList& args :
       {QStringList{"get", "Mode"}, QStringList{"show"}, QStringList{"set", "--mode", "BREATHE"}}) {
    const ProgramRun run = RunProgram(args, LUMORA_DEMO_PROGRAM);
    EXPECT_EQ(run.exitCode, 3) << args.join(' ').toStdString() << ": " << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("lumora-demo: Lumora is not running")) << run.err.toStdString();
  }
  const ProgramRun wrong = RunProgram({"set", "--mode", "loud"}, LUMORA_DEMO_PROGRAM);
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_TRUE(wrong.err.contains("lumora-demo: --mode: 'loud' is not one of"))
      << wrong.err.toStdString();
  const ProgramRun help = RunProgram({"get", "--help"}, LUMORA_DEMO_PROGRAM);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.startsWith("Usage: lumora get")) << help.out.toStdString();
  const ProgramRun version = RunProgram({"set", "--version"});
  EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
  EXPECT_EQ(version.out, QByteArray("Lumora " LUMORA_VERSION "\n"));
  if (bus.isNull()) {
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  } else {
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
  }
}

}  // namespace

namespace {

// The program's log: the zone line is off by default, warnings are on, and
// the plain-C++ layers' warnings reach their Qt categories.
struct Captured {
  QString category;
  QtMsgType type;
  QString text;
};
std::vector<Captured>* g_captured = nullptr;
void Capture(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (g_captured) g_captured->push_back({QString::fromLatin1(context.category), type, text});
}

TEST(Logging, DebugLinesAreOffByDefaultWarningsReachTheirCategories) {
  for (const QLoggingCategory* c : {&lcZone(), &lcWindow(), &lcSettings(), &lcLink(), &lcAudio()}) {
    EXPECT_TRUE(QString::fromLatin1(c->categoryName()).startsWith(QStringLiteral("lumora.")));
    EXPECT_FALSE(c->isDebugEnabled()) << c->categoryName();
    EXPECT_FALSE(c->isInfoEnabled()) << c->categoryName();
    EXPECT_TRUE(c->isWarningEnabled()) << c->categoryName();
  }
  std::vector<Captured> captured;
  g_captured = &captured;
  const QtMessageHandler previous = qInstallMessageHandler(&Capture);
  InstallLogRouting();
  qCDebug(lcZone, "Channel=%d", 3);  // off: not even formatted
  plat::LogWarning(plat::LogArea::kLink, "the pad may not be opened");
  plat::LogWarning(plat::LogArea::kAudio, "the sound server went away");
  QLoggingCategory::setFilterRules(QStringLiteral("lumora.zone.debug=true"));
  qCDebug(lcZone, "Channel=%d", 2);
  QLoggingCategory::setFilterRules(QString());
  plat::SetLogSink(nullptr);
  qInstallMessageHandler(previous);
  g_captured = nullptr;
  ASSERT_EQ(captured.size(), 3u);
  EXPECT_EQ(captured[0].category, QStringLiteral("lumora.link"));
  EXPECT_EQ(captured[0].type, QtWarningMsg);
  EXPECT_EQ(captured[0].text, QStringLiteral("the pad may not be opened"));
  EXPECT_EQ(captured[1].category, QStringLiteral("lumora.audio"));
  EXPECT_EQ(captured[1].type, QtWarningMsg);
  EXPECT_EQ(captured[2].category, QStringLiteral("lumora.zone"));
  EXPECT_EQ(captured[2].text, QStringLiteral("Channel=2"));
}

}  // namespace
