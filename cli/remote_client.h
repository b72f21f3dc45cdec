// The command line's client of the running program's session-bus interface
// (lumora set / get / show / quit), and the second copy's nudge.
#pragma once

// Runs `lumora COMMAND ...` (argv[1] is a command word, see
// remote::IsCommandWord) and returns the process's exit status: 0 done,
// 1 the running program refused (its message on stderr), 2 wrong usage,
// 3 Lumora is not running.
int RunRemoteCommand(int argc, char** argv);

// Asks the running copy to bring its window to the front, without waiting
// for an answer (the second copy's message is shown meanwhile). Needs a
// Qt application object; nothing happens without a session bus.
void RaiseRunningCopy();
