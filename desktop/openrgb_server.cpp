#include "desktop/openrgb_server.h"

#include <unistd.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>

#include "desktop/presets.h"
#include "lumora_version.h"
#include "openrgb/controller.h"
#include "openrgb/packet_reader.h"
#include "openrgb/protocol.h"
#include "openrgb/requests.h"
#include "platform/peer_credentials.h"
#include "platform/qt/log_categories.h"

// One per accepted client, owned by m_sessions; once `closing` is set, nothing more is read from
// or sent to it, and its removal is already queued.
struct OpenRgbServer::Session {
  uint64_t id = 0;
  QTcpSocket* socket = nullptr;
  orgb::PacketReader reader;
  // Later update and mode packets are decoded at this version, so a client that never asks is read
  // as version 0.
  uint32_t version = 0;  // the version agreed (0 until the client asks)
  std::string name;      // as the client gave it (kept bounded), for the log
  quint16 peerPort = 0;
  bool closing = false;
  // The bit index is the Refusal's value, capped at 7, so each kind of refusal is logged once per
  // client; bit 7 (0x80) also stands for profile failures that are not refusals.
  unsigned refusalsLogged = 0;  // bit per Refusal value, bit 7 other failures
};

namespace {
// Log words for a window refusal; kNone, and any value not listed, fall through to the general
// words.
const char* RefusalWords(Refusal r) {
  switch (r) {
    case Refusal::kNotConnected:
      return "the pad is not connected";
    case Refusal::kMusicHoldsMode:
      return "Capture sound is on (the music drives the pad)";
    case Refusal::kDisabled:
      return "the Interval is disabled in this mode";
    case Refusal::kNotSupported:
      return "music mode is not available on this system";
    case Refusal::kHeldOff:
      return "the lights are held off (screen locked or asleep)";
    case Refusal::kNone:
      break;
  }
  return "the window refused it";
}

// Makes a client-given string fit for the log: at most its first 64 bytes are decoded as UTF-8,
// and every non-printable character becomes '?'.
QString Printable(const std::string& s) {
  QString out =
      QString::fromUtf8(s.data(), static_cast<qsizetype>(std::min<std::size_t>(s.size(), 64)));
  for (QChar& c : out) {
    if (!c.isPrint()) c = QLatin1Char('?');
  }
  return out;
}
}  // namespace

// Fills the unset options: the peer's uid from the loopback socket, this process's uid, and a
// version string from the build's version. m_padPresent is taken now so OnWindowChanged reacts
// only to a change, and m_sinceFlush starts so the first colours can go out without a wait.
OpenRgbServer::OpenRgbServer(WindowControl& window, Presets* presets, Options options)
    : m_window(window), m_presets(presets), m_options(std::move(options)) {
  if (!m_options.peerUid)
    m_options.peerUid = [](intptr_t fd, std::string* why) {
      return plat::LoopbackPeerUid(static_cast<int>(fd), why);
    };
  if (!m_options.ownUid) m_options.ownUid = static_cast<uint32_t>(::getuid());
  if (m_options.version.empty()) m_options.version = std::string("Lumora ") + LUMORA_VERSION;
  m_flush.setSingleShot(true);
  connect(&m_flush, &QTimer::timeout, this, &OpenRgbServer::FlushColors);
  m_sinceFlush.start();
  m_padPresent = PadPresent();
  connect(&m_window, &WindowControl::Changed, this, &OpenRgbServer::OnWindowChanged);
}

OpenRgbServer::~OpenRgbServer() { Stop(); }

// Calling it again while listening does nothing. If IPv4 cannot listen, the reason is returned and
// nothing listens. IPv6 is optional and uses the port IPv4 actually got, so with port 0 both share
// the one the system picked for IPv4.
QString OpenRgbServer::Start() {
  if (Listening()) return {};
  m_v4 = new QTcpServer(this);
  m_v4->setMaxPendingConnections(kMaxClients);
  if (!m_v4->listen(QHostAddress::LocalHost, m_options.port)) {
    const QString why =
        QStringLiteral("the OpenRGB SDK server could not listen on 127.0.0.1:%1: %2")
            .arg(m_options.port)
            .arg(m_v4->errorString());
    qCWarning(lcOpenRgb, "%s", qPrintable(why));
    delete m_v4;
    m_v4 = nullptr;
    return why;
  }
  connect(m_v4, &QTcpServer::newConnection, this, [this] { OnNewConnection(m_v4); });
  m_v6 = new QTcpServer(this);
  m_v6->setMaxPendingConnections(kMaxClients);
  if (m_v6->listen(QHostAddress::LocalHostIPv6, m_v4->serverPort())) {
    connect(m_v6, &QTcpServer::newConnection, this, [this] { OnNewConnection(m_v6); });
  } else {
    qCInfo(lcOpenRgb, "no OpenRGB SDK server on [::1]:%u: %s", m_v4->serverPort(),
           qPrintable(m_v6->errorString()));
    delete m_v6;
    m_v6 = nullptr;
  }
  qCInfo(lcOpenRgb, "OpenRGB SDK server listening on 127.0.0.1:%u%s", m_v4->serverPort(),
         m_v6 ? " and [::1]" : "");
  return {};
}

// Also run by the destructor. Each socket is disconnected from this before it is aborted, so its
// disconnected signal queues no Remove for a session that is cleared here. ClientsChanged is
// emitted only if there were clients.
void OpenRgbServer::Stop() {
  m_flush.stop();
  m_pending.reset();
  for (QTcpServer* s : {m_v4, m_v6}) {
    if (s) s->close();
    delete s;
  }
  m_v4 = m_v6 = nullptr;
  const bool had = !m_sessions.empty();
  for (auto& [id, s] : m_sessions) {
    s->socket->disconnect(this);
    s->socket->abort();
    s->socket->deleteLater();
  }
  m_sessions.clear();
  if (had) emit ClientsChanged();
}

// Only the IPv4 listener counts, since without it Start fails.
bool OpenRgbServer::Listening() const { return m_v4 && m_v4->isListening(); }

quint16 OpenRgbServer::Port() const { return m_v4 ? m_v4->serverPort() : 0; }

bool OpenRgbServer::PadPresent() const { return m_window.Status().connected; }

QString OpenRgbServer::Name(const Session& s) const {
  if (!s.name.empty()) return QStringLiteral("\"%1\"").arg(Printable(s.name));
  return QStringLiteral("from port %1").arg(s.peerPort);
}

// ---- Clients -----------------------------------------------------------------

void OpenRgbServer::OnNewConnection(QTcpServer* listener) {
  // Takes every connection waiting, not just one, since a single newConnection signal can stand
  // for several.
  while (QTcpSocket* socket = listener->nextPendingConnection()) {
    const quint16 peerPort = socket->peerPort();
    // The full-house warning is logged once, until Remove brings the count below kMaxClients
    // again.
    if (m_sessions.size() >= static_cast<std::size_t>(kMaxClients)) {
      if (!m_fullLogged) {
        qCWarning(lcOpenRgb, "OpenRGB client refused: %d clients are connected already",
                  kMaxClients);
        m_fullLogged = true;
      }
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // A failed lookup leaves its reason in `why`; a lookup that works but finds another uid gets
    // its reason written here. Either way the socket is refused.
    std::string why;
    const std::optional<uint32_t> uid = m_options.peerUid(socket->socketDescriptor(), &why);
    if (!uid || *uid != *m_options.ownUid) {
      if (uid) why = "it belongs to uid " + std::to_string(*uid) + ", not to this user";
      qCWarning(lcOpenRgb, "OpenRGB client from port %u refused: %s", peerPort, why.c_str());
      socket->abort();
      socket->deleteLater();
      continue;
    }
    auto session = std::make_unique<Session>();
    Session& s = *session;
    s.id = m_nextId++;
    s.socket = socket;
    s.peerPort = peerPort;
    // A pending socket is a child of the listener. Taking it over keeps it alive when Stop deletes
    // the listener.
    socket->setParent(this);
    // Qt reads no more than this ahead of us; the rest waits in the
    // kernel, and TCP holds the client back.
    socket->setReadBufferSize(kReadChunkBytes);
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSendBufferBytes);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const uint64_t id = s.id;
    connect(socket, &QTcpSocket::readyRead, this, [this, id] { OnReadyRead(id); });
    // Remove is queued, not called, because the signal can fire inside a handler that still holds
    // this Session.
    connect(socket, &QTcpSocket::disconnected, this, [this, id] {
      QMetaObject::invokeMethod(
          this, [this, id] { Remove(id); }, Qt::QueuedConnection);
    });
    m_sessions.emplace(id, std::move(session));
    emit ClientsChanged();
  }
}

// Reads at most one chunk per turn, and only while the reader holds less than the largest possible
// request. Together with the read buffer limit, this keeps memory per client bounded.
void OpenRgbServer::OnReadyRead(uint64_t id) {
  const auto it = m_sessions.find(id);
  if (it == m_sessions.end() || it->second->closing) return;
  Session& s = *it->second;
  // Read while the reader holds less than one whole request.
  if (s.reader.Buffered() < orgb::kHeaderSize + orgb::kMaxRequestPayload) {
    const QByteArray bytes = s.socket->read(kReadChunkBytes);
    s.reader.Feed({reinterpret_cast<const uint8_t*>(bytes.constData()),
                   static_cast<std::size_t>(bytes.size())});
  }
  orgb::Packet packet;
  // At most kMaxPacketsPerTurn packets per turn, so one busy client cannot starve the window.
  for (int handled = 0; handled < kMaxPacketsPerTurn; ++handled) {
    switch (s.reader.Next(packet)) {
      case orgb::PacketReader::Status::kPacket:
        Handle(s, packet.deviceIndex, packet.id, packet.payload);
        // Handle may have closed the client. Its Session still exists until the queued Remove
        // runs, but no more is handled.
        if (s.closing) return;
        continue;
      case orgb::PacketReader::Status::kNeedMore:
        // Bytes Qt already holds would otherwise wait for a readyRead that may not come, so
        // another turn is queued.
        if (s.socket->bytesAvailable() > 0) {
          QMetaObject::invokeMethod(
              this, [this, id] { OnReadyRead(id); }, Qt::QueuedConnection);
        }
        return;
      case orgb::PacketReader::Status::kBadMagic:
        Close(s, QStringLiteral("its bytes are not the OpenRGB SDK's"));
        return;
      case orgb::PacketReader::Status::kTooLarge:
        Close(s, QStringLiteral("a packet of %1 bytes (at most %2)")
                     .arg(s.reader.AnnouncedSize())
                     .arg(orgb::kMaxRequestPayload));
        return;
    }
  }
  // More packets wait: the rest after the window's other work.
  QMetaObject::invokeMethod(
      this, [this, id] { OnReadyRead(id); }, Qt::QueuedConnection);
}

void OpenRgbServer::Send(Session& s, uint32_t deviceIndex, uint32_t id,
                         const std::vector<uint8_t>& payload) {
  if (s.closing) return;
  const std::vector<uint8_t> packet = orgb::EncodePacket(deviceIndex, id, payload);
  // A client whose replies already waiting, plus this packet, would pass kMaxUnreadReplyBytes is
  // closed instead of letting its replies pile up without bound.
  if (s.socket->bytesToWrite() + static_cast<qint64>(packet.size()) > kMaxUnreadReplyBytes) {
    Close(s, QStringLiteral("it does not read its replies (%1 bytes waiting)")
                 .arg(s.socket->bytesToWrite()));
    return;
  }
  s.socket->write(reinterpret_cast<const char*>(packet.data()), static_cast<qint64>(packet.size()));
}

// Runs at most once per session. The removal is queued so that callers such as Send and Handle can
// keep using `s` after it returns.
void OpenRgbServer::Close(Session& s, const QString& why) {
  if (s.closing) return;
  s.closing = true;
  qCWarning(lcOpenRgb, "OpenRGB client %s closed: %s", qPrintable(Name(s)), qPrintable(why));
  const uint64_t id = s.id;
  QMetaObject::invokeMethod(
      this, [this, id] { Remove(id); }, Qt::QueuedConnection);
}

// An id may be queued twice (by Close and by disconnected), so a missing id is ignored. Pending
// colours from this client are still flushed, but a refusal of them is no longer credited to
// anyone.
void OpenRgbServer::Remove(uint64_t id) {
  const auto it = m_sessions.find(id);
  if (it == m_sessions.end()) return;
  QTcpSocket* socket = it->second->socket;
  socket->disconnect(this);
  socket->abort();
  socket->deleteLater();
  if (m_pendingFrom == id) m_pendingFrom = 0;
  m_sessions.erase(it);
  if (m_sessions.size() < static_cast<std::size_t>(kMaxClients)) m_fullLogged = false;
  emit ClientsChanged();
}

void OpenRgbServer::LogRefusal(Session& s, Refusal r, const char* what) {
  // For example, a Refusal whose value is 2 sets bit 0x4, and every value from 7 up shares bit
  // 0x80.
  const unsigned bit = 1u << std::min(static_cast<unsigned>(r), 7u);
  if (s.refusalsLogged & bit) return;
  s.refusalsLogged |= bit;
  qCWarning(lcOpenRgb, "OpenRGB client %s: %s not done: %s", qPrintable(Name(s)), what,
            RefusalWords(r));
}

// ---- Requests ------------------------------------------------------------------

void OpenRgbServer::Handle(Session& s, uint32_t deviceIndex, uint32_t id,
                           const std::vector<uint8_t>& payload) {
  // Any request that does not decode closes the client.
  const auto malformed = [&](const char* what) {
    Close(s, QStringLiteral("a malformed %1 request").arg(QLatin1String(what)));
  };
  // Requests for a controller name it by index: ours is 0, while the pad is there.
  const bool forPad = deviceIndex == 0 && PadPresent();
  switch (id) {
    case orgb::kRequestControllerCount:
      Send(s, 0, id, orgb::EncodeU32Payload(PadPresent() ? 1 : 0));
      return;
    case orgb::kRequestControllerData: {
      const std::optional<uint32_t> version = orgb::DecodeVersion(payload);
      if (!version) return malformed("controller data");
      // Controller data is not sent for any index but 0, or while no pad is connected.
      if (!forPad) return;  // as OpenRGB: no such controller, no reply
      const orgb::Controller pad =
          orgb::PadController(m_window.CurrentLighting(), m_direct, m_options.version);
      Send(s, deviceIndex, id,
           orgb::EncodeControllerData(pad, std::min(*version, orgb::kServerProtocolVersion)));
      return;
    }
    case orgb::kRequestProtocolVersion: {
      const std::optional<uint32_t> version = orgb::DecodeVersion(payload);
      // Unlike a controller-data request, an empty payload here is malformed.
      if (!version || payload.empty()) return malformed("protocol version");
      // The agreed version is the lower of the client's and ours. It is also what later packets
      // from this client are decoded with.
      s.version = std::min(*version, orgb::kServerProtocolVersion);
      Send(s, 0, id, orgb::EncodeU32Payload(orgb::kServerProtocolVersion));
      return;
    }
    case orgb::kSetClientName:
      s.name = orgb::DecodeBareString(payload);
      qCInfo(lcOpenRgb, "OpenRGB client %s connected (port %u)", qPrintable(Name(s)), s.peerPort);
      return;
    case orgb::kRequestProfileList: {
      std::vector<std::string> names;
      if (m_presets) {
        for (const QString& n : m_presets->Names()) names.push_back(n.toStdString());
      }
      Send(s, 0, id, orgb::EncodeProfileList(names));
      return;
    }
    case orgb::kRequestSaveProfile:
    case orgb::kRequestLoadProfile:
    case orgb::kRequestDeleteProfile: {
      const QString name = QString::fromStdString(orgb::DecodeBareString(payload));
      if (!m_presets) return;
      // Colours the client streamed before the profile request reach the window first. Otherwise a
      // save would miss them, and a later flush would undo a load.
      FlushColors();  // what the client streamed before, first
      const PresetAnswer answer = id == orgb::kRequestSaveProfile   ? m_presets->Save(name)
                                  : id == orgb::kRequestLoadProfile ? m_presets->Apply(name)
                                                                    : m_presets->Delete(name);
      if (answer.kind == PresetAnswer::Kind::kRefused) {
        LogRefusal(s, answer.refusal, "a profile");
      } else if (!answer.Done() && !(s.refusalsLogged & 0x80u)) {
        s.refusalsLogged |= 0x80u;
        const char* what = answer.kind == PresetAnswer::Kind::kNotFound      ? "no such profile"
                           : answer.kind == PresetAnswer::Kind::kInvalidName ? "not a profile name"
                           : answer.kind == PresetAnswer::Kind::kFull        ? "too many profiles"
                                                                             : "not saved";
        qCWarning(lcOpenRgb, "OpenRGB client %s: profile \"%s\" not done: %s%s%s",
                  qPrintable(Name(s)), qPrintable(name.left(64)), what,
                  answer.why.isEmpty() ? "" : ": ", qPrintable(answer.why));
      }
      // A loaded profile replaces the lighting that direct colours were changing.
      if (id == orgb::kRequestLoadProfile && answer.Done()) m_direct = false;
      return;
    }
    case orgb::kUpdateLeds: {
      const auto leds = orgb::DecodeUpdateLeds(payload, s.version);
      if (!leds) return malformed("update LEDs");
      if (deviceIndex == 0) SetColors(s, 0, leds->colors);
      return;
    }
    case orgb::kUpdateZoneLeds: {
      const auto leds = orgb::DecodeUpdateZoneLeds(payload, s.version);
      if (!leds) return malformed("update zone LEDs");
      // Zone n holds LED n (one LED a zone).
      if (deviceIndex == 0 && leds->zone < orgb::kPadLedCount) {
        SetColors(s, leds->zone,
                  {leds->colors.begin(),
                   leds->colors.begin() + std::min<std::ptrdiff_t>(1, static_cast<std::ptrdiff_t>(
                                                                          leds->colors.size()))});
      }
      return;
    }
    case orgb::kUpdateSingleLed: {
      const auto led = orgb::DecodeUpdateSingleLed(payload);
      if (!led) return malformed("update single LED");
      // The decoded LED index is signed; negative or too-large indices are ignored silently.
      if (deviceIndex == 0 && led->led >= 0 &&
          static_cast<uint32_t>(led->led) < orgb::kPadLedCount) {
        SetColors(s, static_cast<uint32_t>(led->led), {led->color});
      }
      return;
    }
    case orgb::kSetCustomMode: {
      // The custom-mode request is handled as a mode update to the direct mode.
      if (deviceIndex != 0) return;
      orgb::ModeUpdate direct;
      direct.index = orgb::kPadModeDirect;
      ApplyMode(s, direct);
      return;
    }
    case orgb::kUpdateMode:
    // A saved mode is applied the same way as an updated one.
    case orgb::kSaveMode: {
      const auto mode = orgb::DecodeUpdateMode(payload, s.version);
      if (!mode) return malformed("mode");
      if (deviceIndex == 0) ApplyMode(s, *mode);
      return;
    }
    default:
      // Rescan, resize zone (ours are one LED each), and what later versions
      // add: nothing to do, as OpenRGB does with what it does not know.
      return;
  }
}

// A change is merged onto the colours still pending, or else onto the window's current zone
// colours. The client that made the last change is the one a refusal is logged against. The timer
// waits out what remains of kMinColorGapMs since the last flush: if that time has already passed,
// it fires at once.
void OpenRgbServer::SetColors(Session& s, uint32_t first, const std::vector<Rgb>& colors) {
  if (!PadPresent()) return LogRefusal(s, Refusal::kNotConnected, "a colour change");
  const Lighting now = m_window.CurrentLighting();
  // Said now, to this client: the music frames would keep the writer busy
  // and the colours would wait for nothing.
  if (now.captureSound) return LogRefusal(s, Refusal::kMusicHoldsMode, "a colour change");
  const orgb::ZoneColors base =
      m_pending.value_or(orgb::ZoneColors{now.left.color, now.right.color});
  m_pending = orgb::ColorsAfter(base, first, colors);
  m_pendingFrom = s.id;
  if (!m_flush.isActive()) {
    m_flush.start(std::max<int>(0, kMinColorGapMs - static_cast<int>(m_sinceFlush.elapsed())));
  }
}

void OpenRgbServer::FlushColors() {
  if (!m_pending) return;
  // While the pad is busy, the pending colours stay and the flush is tried again after
  // kBusyRetryMs.
  if (m_window.PadBusy()) {
    m_flush.start(kBusyRetryMs);
    return;
  }
  m_flush.stop();
  const orgb::ZoneColors want = *m_pending;
  // Cleared before the window is called, so colours set while it works start a new pending pair.
  m_pending.reset();
  m_sinceFlush.restart();
  const Refusal r = m_window.SetZoneColors(want.left, want.right);
  if (r != Refusal::kNone) {
    const auto it = m_sessions.find(m_pendingFrom);
    if (it != m_sessions.end()) LogRefusal(*it->second, r, "a colour change");
  }
}

void OpenRgbServer::ApplyMode(Session& s, const orgb::ModeUpdate& update) {
  FlushColors();  // colours sent before the mode, first
  const Lighting now = m_window.CurrentLighting();
  const std::optional<Lighting> next = orgb::LightingForMode(now, update);
  // A mode index that LightingForMode does not know closes the client.
  if (!next) {
    Close(s, QStringLiteral("no mode %1").arg(update.index));
    return;
  }
  // As the mode buttons: music mode holds the mode.
  Refusal r = now.captureSound ? Refusal::kMusicHoldsMode : Refusal::kNone;
  // No write when the mode changes nothing. m_direct is still updated below.
  if (r == Refusal::kNone && next != now) r = m_window.Apply(*next);
  if (r != Refusal::kNone) return LogRefusal(s, r, "a mode change");
  m_direct = update.index == orgb::kPadModeDirect;
}

void OpenRgbServer::OnWindowChanged() {
  // Direct colours are shown in the bright mode, so any other mode ends direct mode.
  if (m_direct && m_window.CurrentLighting().mode != kModeBright) m_direct = false;
  const bool present = PadPresent();
  if (present == m_padPresent) return;
  m_padPresent = present;
  // Colours pending for a pad that is gone are dropped. Clients from the version that has list
  // updates are told the device list changed, so they read it again.
  if (!present) m_pending.reset();
  // Clients of version 1 and later hear of it and read the list again.
  for (auto& [id, s] : m_sessions) {
    if (s->version >= orgb::kVersionListUpdates) Send(*s, 0, orgb::kDeviceListUpdated, {});
  }
}
