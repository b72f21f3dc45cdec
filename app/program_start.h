// What the program and the demo do before anything touches a window system.
#pragma once
#include <QString>
#include <optional>

// Answers the command line (--help, --version, a wrong option: their texts on
// standard output and standard error) and checks that there is a session to
// show a window on (else says so on standard error). The exit status when the
// program ends here, without a display and without the one-copy rule;
// nothing when it goes on to its window. `description` replaces the
// program's own in --help.
std::optional<int> AnswerBeforeWindow(int argc, char** argv,
                                      const QString& description = QString());
