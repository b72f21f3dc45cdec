#include "app/command_line.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include "app/remote_command.h"

#ifndef LUMORA_VERSION
#define LUMORA_VERSION "0"
#endif

namespace {
// Exit status for a command line the program does not understand (the usual
// status of a usage error).
constexpr int kUsageExitCode = 2;

// Options every Qt GUI program takes, which QGuiApplication removes from the
// arguments itself: accepted here, kept out of the help.
const char* const kQtValueOptions[] = {
    "platform",        "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
    "display",         "geometry",           "title",         "name",
    "style",           "stylesheet",         "visual",        "ncols",
    "qmljsdebugger",   "fontengine"};
const char* const kQtFlagOptions[] = {"reverse", "widgetcount", "nograb",     "dograb",
                                      "sync",    "cmap",        "testability"};
}  // namespace

QString VersionLine() { return QStringLiteral("Lumora %1").arg(QStringLiteral(LUMORA_VERSION)); }

CommandLineOutcome ParseCommandLine(const QStringList& arguments) {
  CommandLineOutcome outcome;
  const QString program =
      arguments.isEmpty() ? QStringLiteral("lumora") : QFileInfo(arguments.first()).fileName();

  QCommandLineParser parser;
  // Qt's options are single-dash words (-platform xcb): read them as such.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(QStringLiteral(
      "Sets the lighting of the lighted USB mouse pad. Without options, opens the window."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  for (const char* name : kQtValueOptions) {
    QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  for (const char* name : kQtFlagOptions) {
    QCommandLineOption option(QString::fromLatin1(name));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }

  const QString tryHelp = QStringLiteral("Try '%1 --help' for more information.\n").arg(program);
  if (!parser.parse(arguments)) {
    outcome.run = false;
    outcome.exitCode = kUsageExitCode;
    outcome.err = QStringLiteral("%1: %2\n").arg(program, parser.errorText()) + tryHelp;
    return outcome;
  }
  if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
    outcome.run = false;
    // Qt's first line names the program as it was called (or a placeholder
    // before the application object exists): ours names it by its name.
    const QString text = parser.helpText();
    outcome.out =
        QStringLiteral("Usage: %1 [options]\n       %1 COMMAND [ARGUMENTS]").arg(program) +
        text.mid(text.indexOf(QLatin1Char('\n'))) + QLatin1Char('\n') +
        QString::fromStdString(remote::CommandListText());
    return outcome;
  }
  if (parser.isSet(version)) {
    outcome.run = false;
    outcome.out = VersionLine() + QLatin1Char('\n');
    return outcome;
  }
  if (!parser.positionalArguments().isEmpty()) {
    outcome.run = false;
    outcome.exitCode = kUsageExitCode;
    outcome.err = QStringLiteral("%1: unexpected argument '%2' (commands: set, get, show, quit)\n")
                      .arg(program, parser.positionalArguments().first()) +
                  tryHelp;
  }
  return outcome;
}
