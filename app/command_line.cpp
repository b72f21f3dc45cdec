#include "app/command_line.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include "cli/remote_command.h"
#include "lumora_version.h"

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

CommandLineOutcome ParseCommandLine(const QStringList& arguments, const QString& description) {
  CommandLineOutcome outcome;
  const QString program =
      arguments.isEmpty() ? QStringLiteral("lumora") : QFileInfo(arguments.first()).fileName();

  QCommandLineParser parser;
  // Qt's options are single-dash words (-platform xcb): read them as such.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(
      !description.isEmpty() ? description
                             : QStringLiteral("Sets the lighting of the lighted USB mouse pad. "
                                              "Without options, opens the window."));
  // Our own help option rather than Qt's, which also offers --help-all for
  // Qt's options that this help keeps out: --help-all is still understood,
  // as --help.
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Displays help on commandline options."));
  parser.addOption(help);
  QCommandLineOption helpAll(QStringLiteral("help-all"));
  helpAll.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOption(helpAll);
  const QCommandLineOption version = parser.addVersionOption();
  const QCommandLineOption background(
      QStringLiteral("background"),
      QStringLiteral("Starts without showing the window, into the tray (as the login does when "
                     "\"Start at login\" is on); with no tray the window comes up minimised."));
  parser.addOption(background);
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
  // `lumora help` is `lumora --help`; `lumora help COMMAND` is `lumora
  // COMMAND --help`.
  const QStringList positional = parser.positionalArguments();
  const bool helpWord = !positional.isEmpty() && positional.first() == QLatin1String("help");
  if (helpWord && positional.size() == 2 && remote::IsCommandWord(positional[1].toStdString())) {
    outcome.run = false;
    outcome.out = QString::fromStdString(
        remote::HelpText(remote::ParseCommand({positional[1].toStdString()}).kind));
    return outcome;
  }
  if (parser.isSet(help) || parser.isSet(helpAll) || (helpWord && positional.size() == 1)) {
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
  outcome.background = parser.isSet(background);
  if (!parser.positionalArguments().isEmpty()) {
    outcome.run = false;
    outcome.exitCode = kUsageExitCode;
    outcome.err =
        QStringLiteral("%1: unexpected argument '%2' (commands: set, get, show, quit, help)\n")
            .arg(program, parser.positionalArguments().first()) +
        tryHelp;
  }
  return outcome;
}

QString MissingSessionMessage(const QStringList& arguments, const QString& qpaPlatform,
                              const QString& display, const QString& waylandDisplay) {
  // The platform Qt is asked for: -platform NAME (or --platform=NAME) wins
  // over QT_QPA_PLATFORM; "xcb:..." style lists name the first one tried.
  QString platform = qpaPlatform;
  bool displayArgument = false;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    for (const QString& name : {QStringLiteral("platform"), QStringLiteral("display")}) {
      for (const QString& dash : {QStringLiteral("-"), QStringLiteral("--")}) {
        const QString option = dash + name;
        QString value;
        if (a == option && i + 1 < arguments.size()) {
          value = arguments[i + 1];
        } else if (a.startsWith(option + QLatin1Char('='))) {
          value = a.mid(option.size() + 1);
        } else {
          continue;
        }
        if (name == QLatin1String("platform")) {
          platform = value;
        } else {
          displayArgument = true;
        }
      }
    }
  }
  platform = platform.section(QLatin1Char(';'), 0, 0).section(QLatin1Char(':'), 0, 0);
  const bool windowSystem = platform.isEmpty() || platform == QLatin1String("xcb") ||
                            platform.startsWith(QLatin1String("wayland"));
  if (!windowSystem) return {};  // offscreen, vnc, ...: no session needed
  // Where either variable is set, Qt finds its session (or says itself
  // what is wrong with it).
  if (!display.isEmpty() || displayArgument || !waylandDisplay.isEmpty()) return {};
  return QStringLiteral("Lumora needs a graphical session: no DISPLAY or WAYLAND_DISPLAY is set\n");
}
