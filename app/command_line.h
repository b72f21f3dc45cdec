// The program's command line: --help, --version, --background, Qt's own
// options (such as -platform), nothing else. Read before any window system is touched, so
// that --help, --version and a wrong option work without a display and never
// meet the one-copy rule.
#pragma once
#include <QString>
#include <QStringList>

struct CommandLineOutcome {
  bool run = true;          // start the program; false: end at once with exitCode
  int exitCode = 0;         // 0 after --help or --version, 2 for a wrong option or argument
  QString out;              // for standard output (help, version)
  QString err;              // for standard error (what was wrong, and where to look)
  bool background = false;  // --background: start hidden into the tray
};

// `arguments` as the process got them, the program's name first;
// `description` replaces the program's own in --help (the demo's says where
// it keeps its settings).
CommandLineOutcome ParseCommandLine(const QStringList& arguments,
                                    const QString& description = QString());

// The one line said (on standard error, exit status 1) when the window
// system that Qt would connect to is not there: no DISPLAY or
// WAYLAND_DISPLAY and no other platform asked for (-platform, or
// QT_QPA_PLATFORM such as offscreen); empty when there is a session.
QString MissingSessionMessage(const QStringList& arguments, const QString& qpaPlatform,
                              const QString& display, const QString& waylandDisplay);

// The version line: "Lumora " and the version (lumora_version.h).
QString VersionLine();
