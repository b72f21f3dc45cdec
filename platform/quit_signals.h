// The requests to end the process that a desktop program gets as signals:
// SIGTERM (the session ending, `kill`, a service manager), SIGINT (Ctrl+C in
// a terminal) and SIGHUP (its terminal closing). While a QuitSignals object
// lives, these no longer kill the process; each one makes a byte readable on
// ReadFd(), so the program's event loop can end the run cleanly (tray icon
// removed, link threads ended, lock released). A signal that was ignored
// when the object was made (`nohup`) stays ignored. One object at a time.
#pragma once

namespace plat {

class QuitSignals {
 public:
  QuitSignals();   // installs the handlers
  ~QuitSignals();  // puts the previous handlers back
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // Readable after a signal arrived; -1 when the handlers could not be set up.
  int ReadFd() const { return m_readFd; }
  // Empties the pipe; returns the number of the last signal read, or 0.
  int TakeSignal();

 private:
  int m_readFd = -1;
  int m_writeFd = -1;
};

}  // namespace plat
