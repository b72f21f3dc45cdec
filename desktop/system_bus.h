// The system bus, opened without ever holding the window. QtDBus opens a bus
// on its one shared thread and under its one lock, and waits there for the
// handshake (for ever, when the other end accepts the connection and never
// answers) and for the bus's answer to Hello (25 s): meanwhile every bus of
// the process stands still, the session bus too. So a thread of ours first
// looks at the socket itself, with a bound (connect, the EXTERNAL handshake
// every client makes, Hello); only a bus that answered that is handed to
// QtDBus, still on that thread. The window hears the outcome on its own
// thread, with a line that says what happened.
#pragma once
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

// How long the bus has to complete the handshake and answer Hello (a
// working one answers in milliseconds); LUMORA_TEST_SYSTEM_BUS_WAIT_MS
// (a whole number above 0) sets another for tests.
inline constexpr int kSystemBusAnswerMs = 10000;
int SystemBusAnswerMs();

enum class BusProbe {
  kAnswered,     // handshake done and Hello answered: a working bus
  kNoBus,        // nothing listens there (or the address is not ours to read)
  kNoHandshake,  // accepted, but the handshake did not complete in time
  kNoAnswer,     // handshake done, Hello unanswered in time
  kRefused,      // the bus refused our credentials or closed on us
  kCancelled,    // ended by the caller
};
struct BusProbeResult {
  BusProbe outcome;
  std::string what;  // one line for the log (no ending full stop)
};

// The first Unix socket in a D-Bus address list ("unix:path=/p" or
// "unix:abstract=name", values %-escaped, entries split by ';'); nothing
// when the list names none (tcp, unixexec: QtDBus is then left to it).
struct UnixBusSocket {
  std::string path;
  bool abstract = false;
};
std::optional<UnixBusSocket> FirstUnixSocket(std::string_view address);
// $DBUS_SYSTEM_BUS_ADDRESS, else the well-known place.
std::string SystemBusAddress();

// Connects to `socket`, authenticates as every client does (EXTERNAL, our
// uid) and says Hello, all within `timeoutMs` (milliseconds, > 0). A byte
// written to `cancelFd` (-1: none) ends it at once with kCancelled.
BusProbeResult ProbeBus(const UnixBusSocket& socket, int timeoutMs, int cancelFd = -1);

class SystemBusOpener : public QObject {
 public:
  // The connection (connected), or a disconnected one and why.
  using Done = std::function<void(const QDBusConnection& connection, const QString& why)>;
  // Starts at once on a thread of its own; `done` runs later on this
  // object's thread (never from within the constructor). `name`: the
  // QtDBus connection's name.
  SystemBusOpener(QString name, int timeoutMs, Done done, QObject* parent = nullptr);
  // Ends a probe under way at once; QtDBus's own connect, begun after a
  // good probe, is waited for.
  ~SystemBusOpener() override;
  SystemBusOpener(const SystemBusOpener&) = delete;
  SystemBusOpener& operator=(const SystemBusOpener&) = delete;

 private:
  Done m_done;
  int m_cancel[2] = {-1, -1};  // a pipe: written by the destructor
  std::thread m_thread;
};
