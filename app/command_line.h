// The program's command line: --help, --version, Qt's own options (such as
// -platform), nothing else. Read before any window system is touched, so
// that --help, --version and a wrong option work without a display and never
// meet the one-copy rule.
#pragma once
#include <QString>
#include <QStringList>

struct CommandLineOutcome {
  bool run = true;   // start the program; false: end at once with exitCode
  int exitCode = 0;  // 0 after --help or --version, 2 for a wrong option or argument
  QString out;       // for standard output (help, version)
  QString err;       // for standard error (what was wrong, and where to look)
};

// `arguments` as the process got them, the program's name first.
CommandLineOutcome ParseCommandLine(const QStringList& arguments);

// The version line: "Lumora 2.0.4".
QString VersionLine();
