// What the program and the demo do before anything touches a window system.
#pragma once
#include <QString>
#include <optional>

// What the command line decided before any window: when the program ends
// here, its exit status; otherwise how the window starts.
struct BeforeWindow {
  std::optional<int> endWith;  // the exit status when the program ends here
  bool background = false;     // --background: start hidden into the tray
};

// Answers the command line (--help, --version, a wrong option: their texts on
// standard output and standard error) and checks that there is a session to
// show a window on (else says so on standard error). The program ends here,
// without a display and without the one-copy rule, when `endWith` is set.
// `description` replaces the program's own in --help.
BeforeWindow AnswerBeforeWindow(int argc, char** argv, const QString& description = QString());
