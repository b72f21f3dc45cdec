// The OpenRGB SDK server: the pad as one controller of the SDK that OpenRGB,
// Home Assistant's integration, Artemis and effect engines speak, so that the
// pad joins the rest of the user's lighted gear. Off by default (the
// preference "Share the pad with OpenRGB clients"); it listens on loopback
// only (127.0.0.1 and ::1), on port 6743 unless the preferences file names
// another: not OpenRGB's 6742 (OpenRGB stops detecting its own devices when
// something answers there).
//
// Every change a client makes goes through the window's one way in
// (WindowControl), so the window, the preview, the pad and the saved record
// show it; where the window refuses, nothing changes and the log says why
// once per client and reason (the protocol up to version 5 has no error
// reply). Profiles are the presets (desktop/presets.h).
//
// Direct colours, which effect engines stream 30-60 times a second, are
// coalesced: the latest colour of each zone wins, and it goes to the window
// once the link's writer has taken the last report and at most every
// kMinColorGapMs, so the pad gets what it can take and nothing queues up.
//
// Hostile or broken clients: only processes of this user may connect (the
// peer's uid, through the platform's peer credentials); at most kMaxClients;
// requests are bounded (orgb::kMaxRequestPayload) and a malformed one closes
// its client with one log line; replies wait in a bounded buffer per client,
// and a client that lets it overflow (it never reads) is closed.
#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "desktop/window_control.h"
#include "openrgb/pad_controller.h"

class Presets;
class QTcpServer;
class QTcpSocket;

class OpenRgbServer : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxClients = 32;
  // Replies a client has not read yet, in our buffer and the kernel's send
  // buffer (set to kSendBufferBytes) together: a client past this is closed.
  static constexpr qint64 kMaxUnreadReplyBytes = 256 * 1024;
  static constexpr int kSendBufferBytes = 64 * 1024;
  // What is read from a client at a time, and how many of its packets are
  // handled before the window's thread turns to other work.
  static constexpr qint64 kReadChunkBytes = 16 * 1024;
  static constexpr int kMaxPacketsPerTurn = 64;
  // Streamed colours go to the window at most this often (ms): 250 a second,
  // well above what effect engines send, and each needs at most two reports.
  static constexpr int kMinColorGapMs = 4;
  // While the link's writer is busy, the check again after (ms).
  static constexpr int kBusyRetryMs = 2;

  // The uid owning a connection's far end (by our socket's descriptor), or
  // nothing and why.
  using PeerUid =
      std::function<std::optional<uint32_t>(intptr_t socketDescriptor, std::string* why)>;
  struct Options {
    uint16_t port = 6743;            // 0: any free port (tests), the same on both addresses
    PeerUid peerUid;                 // empty: the platform's (sock_diag)
    std::optional<uint32_t> ownUid;  // empty: getuid()
    std::string version;             // the controller's version field; empty: Lumora's
  };

  OpenRgbServer(WindowControl& window, Presets* presets, Options options);
  ~OpenRgbServer() override;

  // Listens on 127.0.0.1 and ::1 (::1 is skipped, with an info line, where
  // the system has no IPv6). Empty, or why not (also logged).
  QString Start();
  void Stop();  // closes every client
  bool Listening() const;
  quint16 Port() const;  // the port listened on (also when 0 was asked for)
  int ClientCount() const { return static_cast<int>(m_sessions.size()); }

 signals:
  void ClientsChanged();  // a client came or went

 private:
  struct Session;
  void OnNewConnection(QTcpServer* listener);
  void OnReadyRead(uint64_t id);
  void Handle(Session& s, uint32_t deviceIndex, uint32_t id, const std::vector<uint8_t>& payload);
  void Send(Session& s, uint32_t deviceIndex, uint32_t id, const std::vector<uint8_t>& payload);
  // Closes the client later (never inside its own handling); `why` is logged.
  void Close(Session& s, const QString& why);
  void Remove(uint64_t id);
  void LogRefusal(Session& s, Refusal r, const char* what);
  bool PadPresent() const;
  void SetColors(Session& s, uint32_t first, const std::vector<Rgb>& colors);
  void ApplyMode(Session& s, const orgb::ModeUpdate& update);
  void FlushColors();
  void OnWindowChanged();
  QString Name(const Session& s) const;

  WindowControl& m_window;
  Presets* m_presets;
  Options m_options;
  QTcpServer* m_v4 = nullptr;
  QTcpServer* m_v6 = nullptr;
  std::map<uint64_t, std::unique_ptr<Session>> m_sessions;
  uint64_t m_nextId = 1;
  bool m_fullLogged = false;  // "too many clients" said once per stretch
  bool m_padPresent = false;  // as last told to clients
  bool m_direct = false;      // a client chose Direct (shown while the pad is in Bright)
  // Direct colours not yet given to the window, and who sent them last.
  std::optional<orgb::ZoneColors> m_pending;
  uint64_t m_pendingFrom = 0;
  QTimer m_flush;
  QElapsedTimer m_sinceFlush;
};
