/*
 * Probes the system bus by hand, with one deadline, before QtDBus is allowed to open it. The
 * address gives the first Unix socket; ProbeBus connects to it without blocking, sends the
 * EXTERNAL handshake and a hand-built Hello, and sorts the outcome into a BusProbe with a log
 * line. SystemBusOpener runs this on its own thread and calls QDBusConnection::connectToBus only
 * after kAnswered, or when no Unix socket was named. It hands the result to the object's thread
 * through a queued call; its destructor writes the cancel pipe, then joins.
 */
#include "desktop/system_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDBusError>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

namespace {
using Clock = std::chrono::steady_clock;

// Gives -1 for a non-hex character, so Unescape copies a malformed escape as literal text.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns each %XX into one byte, so "a%2Fb" becomes "a/b"; a '%' without two hex digits after it
// stays as it is.
std::string Unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The bus's Hello call (org.freedesktop.DBus.Hello, serial 1, no body),
// little-endian: the fixed header, then the header fields, each a struct
// aligned to 8 bytes of (code, variant of signature `type`).
std::string HelloMessage() {
  // The fixed header is 16 bytes: these four, then the body length, the serial and the field
  // array's length, so the fields start at offset 16.
  std::string m{'l', 1, 0, 1};  // little-endian, method call, no flags, protocol 1
  const auto u32 = [&m](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) m += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  const auto align8 = [&m] { m.append((8 - m.size() % 8) % 8, '\0'); };
  u32(0);  // body length
  u32(1);  // serial
  // The fields' size is only known once they are written; it is patched in place at fieldsAt - 4
  // below.
  u32(0);  // the fields' length, set below
  const std::size_t fieldsAt = m.size();
  // Each field is the code, a one-character signature ("\1", type, NUL), then a string's u32
  // length, its bytes and a NUL. The path field is 4 + 4 + 21 + 1 = 30 bytes, so the next field is
  // padded from 46 to 48.
  const auto field = [&](char code, char type, std::string_view value) {
    align8();
    m += code;
    m += '\1';
    m += type;
    m += '\0';
    u32(static_cast<std::uint32_t>(value.size()));
    m.append(value);
    m += '\0';
  };
  field(1, 'o', "/org/freedesktop/DBus");
  field(2, 's', "org.freedesktop.DBus");
  field(3, 's', "Hello");
  field(6, 's', "org.freedesktop.DBus");
  // The array length is taken before the closing padding, which the length does not count.
  const auto length = static_cast<std::uint32_t>(m.size() - fieldsAt);
  for (int i = 0; i < 4; ++i) m[fieldsAt - 4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  // The body, had there been one, must start on an 8-byte boundary.
  align8();
  return m;
}

class Probe {
 public:
  // The deadline is fixed here and shared by every Wait, so connect, handshake and Hello together
  // take at most timeoutMs.
  Probe(int timeoutMs, int cancelFd)
      : m_deadline(Clock::now() + std::chrono::milliseconds(timeoutMs)), m_cancelFd(cancelFd) {}
  ~Probe() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  // 1 ready, 0 the time is up, -1 cancelled.
  int Wait(short events) {
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
      if (left.count() <= 0) return 0;
      pollfd fds[2] = {{m_fd, events, 0}, {m_cancelFd, POLLIN, 0}};
      // The extra millisecond keeps a timeout that was truncated to whole milliseconds from waking
      // just before the deadline; the next pass then sees no time left and returns 0.
      const int n = ::poll(fds, m_cancelFd >= 0 ? 2 : 1, static_cast<int>(left.count()) + 1);
      if (n < 0 && errno == EINTR) continue;
      // A failing poll is reported as time up.
      if (n < 0) return 0;
      // Cancel is checked before readiness, so a byte on the pipe wins even when the socket is
      // ready too.
      if (m_cancelFd >= 0 && fds[1].revents) return -1;
      if (fds[0].revents) return 1;
    }
  }
  // Sends all of `bytes`; false: time up, cancelled or closed (m_ended).
  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      // MSG_NOSIGNAL makes a peer that has gone away give an error instead of a SIGPIPE.
      const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) return Closed();
      const int ready = Wait(POLLOUT);
      if (ready <= 0) return Stopped(ready);
    }
    return true;
  }
  // Reads until `until` returns true for what came so far.
  template <typename Until>
  bool Receive(Until until) {
    // The predicate sees everything read so far, m_in included, and m_in keeps any bytes read past
    // what was needed until the caller clears it.
    while (!until(m_in)) {
      char buffer[512];
      const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        m_in.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (n == 0) return Closed();
      if (errno == EINTR) continue;
      if (errno != EAGAIN) return Closed();
      const int ready = Wait(POLLIN);
      if (ready <= 0) return Stopped(ready);
    }
    return true;
  }

  // Read by ProbeBus after a false Send or Receive, to tell a cancel or a close from a plain
  // time-out.
  int m_fd = -1;
  std::string m_in;
  bool m_cancelled = false, m_closed = false;

 private:
  bool Closed() {
    m_closed = true;
    return false;
  }
  bool Stopped(int ready) {
    m_cancelled = ready < 0;
    return false;
  }
  Clock::time_point m_deadline;
  int m_cancelFd;
};
}  // namespace

int SystemBusAnswerMs() {
  bool ok = false;
  // Text that is not a number, or a value of 0 or less, falls back to the default.
  const int ms = qEnvironmentVariable("LUMORA_TEST_SYSTEM_BUS_WAIT_MS").toInt(&ok);
  return ok && ms > 0 ? ms : kSystemBusAnswerMs;
}

// The first path= or abstract= of the first unix: entry wins, and a unix: entry with neither is
// passed over. For example "tcp:host=h;unix:guid=1,path=/b" gives {"/b", false}.
std::optional<UnixBusSocket> FirstUnixSocket(std::string_view address) {
  while (!address.empty()) {
    const std::size_t end = address.find(';');
    std::string_view entry = address.substr(0, end);
    address = end == std::string_view::npos ? std::string_view() : address.substr(end + 1);
    if (entry.substr(0, 5) != "unix:") continue;
    entry.remove_prefix(5);
    while (!entry.empty()) {
      const std::size_t comma = entry.find(',');
      const std::string_view pair = entry.substr(0, comma);
      entry = comma == std::string_view::npos ? std::string_view() : entry.substr(comma + 1);
      if (pair.substr(0, 5) == "path=") return UnixBusSocket{Unescape(pair.substr(5)), false};
      if (pair.substr(0, 9) == "abstract=") return UnixBusSocket{Unescape(pair.substr(9)), true};
    }
  }
  return std::nullopt;
}

std::string SystemBusAddress() {
  const QByteArray set = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
  return set.isEmpty() ? "unix:path=/var/run/dbus/system_bus_socket" : set.toStdString();
}

BusProbeResult ProbeBus(const UnixBusSocket& socket, int timeoutMs, int cancelFd) {
  // Abstract names are shown with a leading '@' in the log lines.
  const std::string where = socket.abstract ? "@" + socket.path : socket.path;
  // 10000 gives " within 10 s", 1500 gives " within 1500 ms".
  const std::string within =
      " within " + (timeoutMs % 1000 ? std::to_string(timeoutMs) + " ms"
                                     : std::to_string(timeoutMs / 1000) + " s");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t skip = socket.abstract ? 1 : 0;  // an abstract name starts with a NUL
  if (socket.path.empty() || socket.path.size() + skip >= sizeof address.sun_path) {
    return {BusProbe::kNoBus, "no system bus (" + where + ": not a socket's address)"};
  }
  std::memcpy(address.sun_path + skip, socket.path.data(), socket.path.size());
  // A path counts its terminating NUL; an abstract name counts only its leading NUL and its bytes.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + skip +
                                             socket.path.size() + (socket.abstract ? 0 : 1));
  Probe p(timeoutMs, cancelFd);
  // Non-blocking, so that every step waits through Probe::Wait and its deadline.
  p.m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (p.m_fd < 0)
    return {BusProbe::kNoBus, "no system bus (" + where + ": " + strerror(errno) + ")"};
  if (::connect(p.m_fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    if (errno != EAGAIN && errno != EINPROGRESS) {
      return {BusProbe::kNoBus, "no system bus (" + where + ": " + strerror(errno) + ")"};
    }
    // A full backlog: the connection completes when the bus accepts.
    const int ready = p.Wait(POLLOUT);
    if (ready < 0) return {BusProbe::kCancelled, "cancelled"};
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(p.m_fd, SOL_SOCKET, SO_ERROR, &error, &size);
    if (ready == 0) {
      return {BusProbe::kNoHandshake,
              "the system bus at " + where + " accepted no connection" + within};
    }
    if (error != 0)
      return {BusProbe::kNoBus, "no system bus (" + where + ": " + strerror(error) + ")"};
  }
  // The handshake: a NUL byte, then EXTERNAL with our uid in hex digits of
  // its decimal text.
  std::string auth = std::string(1, '\0') + "AUTH EXTERNAL ";
  // Each character of the decimal uid becomes two hex digits of its ASCII code: uid 1000 gives
  // "31303030".
  for (char c : std::to_string(::geteuid())) {
    static constexpr char kHex[] = "0123456789abcdef";
    auth += kHex[(c >> 4) & 0xF];
    auth += kHex[c & 0xF];
  }
  auth += "\r\n";
  // A cancel outranks a close (kRefused); otherwise the stage that ran out of time decides between
  // kNoHandshake and kNoAnswer.
  const auto stopped = [&](const std::string& late) -> BusProbeResult {
    if (p.m_cancelled) return {BusProbe::kCancelled, "cancelled"};
    if (p.m_closed)
      return {BusProbe::kRefused, "the system bus at " + where + " closed the connection"};
    return {late == "handshake" ? BusProbe::kNoHandshake : BusProbe::kNoAnswer,
            "the system bus at " + where +
                (late == "handshake" ? " did not complete the handshake" : " did not answer") +
                within};
  };
  const auto line = [](const std::string& in) { return in.find("\r\n") != std::string::npos; };
  if (!p.Send(auth) || !p.Receive(line)) return stopped("handshake");
  // Any reply but "OK " refuses; the log quotes it up to the CR, at most 60 bytes.
  if (p.m_in.rfind("OK ", 0) != 0) {
    return {BusProbe::kRefused, "the system bus at " + where + " refused us (" +
                                    p.m_in.substr(0, std::min<std::size_t>(p.m_in.find('\r'), 60)) +
                                    ")"};
  }
  // Cleared so that the Hello reply's bytes start at index 0.
  p.m_in.clear();
  // Any message back after Hello (its reply comes first) is an answer; its
  // second byte says which kind.
  if (!p.Send("BEGIN\r\n" + HelloMessage()) ||
      !p.Receive([](const std::string& in) { return in.size() >= 2; })) {
    return stopped("hello");
  }
  // The second byte of a message is its type, and 3 is an error.
  if (p.m_in[1] == 3)
    return {BusProbe::kRefused, "the system bus at " + where + " refused our Hello"};
  return {BusProbe::kAnswered, "the system bus at " + where + " answered"};
}

SystemBusOpener::SystemBusOpener(QString name, int timeoutMs, Done done, QObject* parent)
    : QObject(parent), m_done(std::move(done)) {
  // Without the pipe the probe cannot be cancelled, and the destructor then waits for the probe to
  // end on its own.
  if (::pipe2(m_cancel, O_CLOEXEC) != 0) m_cancel[0] = m_cancel[1] = -1;
  m_thread = std::thread([this, name, timeoutMs] {
    QString why;
    // Stays disconnected unless the bus connects, so a failure hands m_done a disconnected
    // connection together with why.
    QDBusConnection connection(name);  // not connected (nothing of that name yet)
    const std::string address = SystemBusAddress();
    const std::optional<UnixBusSocket> socket = FirstUnixSocket(address);
    const BusProbeResult probe = socket ? ProbeBus(*socket, timeoutMs, m_cancel[0])
                                        : BusProbeResult{BusProbe::kAnswered, "not probed"};
    // Only the destructor cancels, so no result is delivered.
    if (probe.outcome == BusProbe::kCancelled) return;
    if (probe.outcome == BusProbe::kAnswered) {
      connection = QDBusConnection::connectToBus(QDBusConnection::SystemBus, name);
      if (!connection.isConnected()) {
        why = QStringLiteral("no system bus (%1)").arg(connection.lastError().message());
      }
    } else {
      why = QString::fromStdString(probe.what);
    }
    // Queued, so m_done runs later on this object's thread and never from inside the constructor.
    QMetaObject::invokeMethod(
        this, [this, connection, why] { m_done(connection, why); }, Qt::QueuedConnection);
  });
}

SystemBusOpener::~SystemBusOpener() {
  if (m_cancel[1] >= 0) {
    const char stop = 1;
    // One byte is enough to wake the probe's poll at once.
    [[maybe_unused]] const ssize_t n = ::write(m_cancel[1], &stop, 1);
  }
  // When the thread is already inside connectToBus, this waits for it to finish.
  m_thread.join();
  // Both ends are closed only after the join, so the thread never polls a closed descriptor.
  for (int fd : m_cancel) {
    if (fd >= 0) ::close(fd);
  }
}
