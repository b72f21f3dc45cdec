/*
 * Decodes argv into a QStringList, lets the command-line parser decide, and when it ends the
 * program prints its texts and returns its exit status; otherwise it returns status 1 with a
 * message when no window session is found, else the background flag.
 */
#include "app/program_start.h"

#include <QStringList>
#include <cstdio>

#include "app/command_line.h"

BeforeWindow AnswerBeforeWindow(int argc, char** argv, const QString& description) {
  QStringList arguments;
  // The program name argv[0] is included, and each argument is decoded with the local 8-bit
  // encoding.
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const CommandLineOutcome commandLine = ParseCommandLine(arguments, description);
  if (!commandLine.run) {
    std::fputs(commandLine.out.toLocal8Bit().constData(), stdout);
    std::fputs(commandLine.err.toLocal8Bit().constData(), stderr);
    return {.endWith = commandLine.exitCode};
  }
  // Without a session Qt would abort (SIGABRT) with advice to reinstall.
  const QString noSession = MissingSessionMessage(
      arguments, qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("DISPLAY"),
      qEnvironmentVariable("WAYLAND_DISPLAY"));
  if (!noSession.isEmpty()) {
    std::fputs(noSession.toLocal8Bit().constData(), stderr);
    return {.endWith = 1};
  }
  return {.endWith = std::nullopt, .background = commandLine.background};
}
