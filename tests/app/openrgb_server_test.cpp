// The OpenRGB SDK server on the real window and the simulated pad, with SDK
// clients over real loopback sockets in the test: the device list and its
// controller data, Direct colours coalesced to what the pad takes, modes,
// profiles (the presets), list updates at unplug and replug, the window's
// refusals (one log line per client and reason), and broken or hostile
// clients (another user, garbage, an oversized packet, a reader that never
// reads, more clients than allowed, old clients' slips), after each of which
// the server still serves and the user's lighting is untouched.
#include "desktop/openrgb_server.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <memory>
#include <mutex>

#include "desktop/presets.h"
#include "openrgb/controller.h"
#include "openrgb/pad_controller.h"
#include "openrgb/protocol.h"
#include "openrgb/wire.h"
#include "time_scale.h"
#include "window_harness.h"

namespace {
using lumora::test::TimeScale;

// The server's log lines (lumora.openrgb), kept while a test runs.
std::mutex g_logMutex;
// Capture may be called on whichever thread logs, so every read or write of g_log takes g_logMutex
// first.
QStringList g_log;
// The handler that was installed before SetUp. Capture passes every message on to it, and TearDown
// puts it back.
QtMessageHandler g_previous = nullptr;
// Keeps only the lines whose category is exactly lumora.openrgb. Every message, kept or not, still
// goes on to the previous handler, so the usual output is unchanged.
void Capture(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (context.category && QLatin1String(context.category) == QLatin1String("lumora.openrgb")) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_log << text;
  }
  if (g_previous) g_previous(type, context, text);
}
// Counts the kept lines that contain `part` anywhere. A short part can therefore match longer
// lines that also hold it.
int LogCount(const QString& part) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  return static_cast<int>(g_log.filter(part).size());
}

// The device index defaults to 0, which is the only controller the server lists while the pad is
// attached.
Bytes Packet(uint32_t id, const Bytes& payload = {}, uint32_t device = 0) {
  return orgb::EncodePacket(device, id, payload);
}
Bytes U32(uint32_t v) { return orgb::EncodeU32Payload(v); }
// Builds an update-LEDs payload: a 4-byte little-endian size, a 2-byte LED count (low byte, then
// 0), then four bytes (r, g, b, 0) per colour. The size is 6 + 4n, so two colours give 14.
// `innerDelta` shifts the size to make wrong or older sizes.
Bytes Leds(std::vector<Rgb> colors, int innerDelta = 0) {
  Bytes p;
  const uint32_t inner =
      static_cast<uint32_t>(6 + 4 * colors.size() + static_cast<std::size_t>(innerDelta));
  for (int i = 0; i < 4; ++i) p.push_back(static_cast<uint8_t>(inner >> (8 * i)));
  // The count takes a single byte, so more than 255 colours would wrap.
  p.push_back(static_cast<uint8_t>(colors.size()));
  p.push_back(0);
  for (const Rgb& c : colors) {
    for (int v : {c.r, c.g, c.b, 0}) p.push_back(static_cast<uint8_t>(v));
  }
  return p;
}

// A mode update for a client of version 5: the mode block as the server
// describes it, with `speed`.
Bytes ModeUpdate(const Lighting& now, int32_t index, uint32_t speed) {
  orgb::Controller one = orgb::PadController(now, false, "x");
  orgb::Mode m = one.modes[static_cast<std::size_t>(index)];
  m.speed = speed;
  // The controller is emptied so that the bytes around the mode no longer depend on the lighting
  // or the name.
  one = orgb::Controller{};
  one.modes = {m};
  const Bytes whole = orgb::EncodeControllerData(one, 5);
  const std::size_t from = 4 + 4 + 6 * 3 + 2 + 4;
  // Eight zero bytes are kept free for the size and the mode index, which are written once the
  // size is known.
  Bytes p(8, 0);
  p.insert(p.end(), whole.begin() + static_cast<std::ptrdiff_t>(from), whole.end() - 12);
  // The size counts the 8-byte prefix as well.
  const uint32_t inner = static_cast<uint32_t>(p.size());
  for (int i = 0; i < 4; ++i)
    p[static_cast<std::size_t>(i)] = static_cast<uint8_t>(inner >> (8 * i));
  for (int i = 0; i < 4; ++i)
    p[static_cast<std::size_t>(4 + i)] =
        static_cast<uint8_t>(static_cast<uint32_t>(index) >> (8 * i));
  return p;
}

// One packet from the server: the id from header offset 8 and the payload that follows the 16-byte
// header.
struct Reply {
  uint32_t id = 0;
  Bytes payload;
};

// A raw SDK client in the test's own thread. The server runs on the same event loop, so Next and
// WaitClosed must pump that loop or nothing is ever answered.
class Client {
 public:
  // `wait`: until connected (the kernel completes the handshake from the
  // listen queue, without the server's loop); else the caller runs the loop.
  explicit Client(quint16 port, bool wait = true) {
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    // The result is not checked. A client that failed to connect shows up later as a missing
    // reply.
    if (wait) socket.waitForConnected(static_cast<int>(3000 * TimeScale()));
  }
  void Send(const Bytes& bytes) {
    socket.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    socket.flush();
  }
  // The next packet from the server, pumping the event loop meanwhile.
  std::optional<Reply> Next(int timeoutMs = 3000) {
    // Gathers bytes until a whole 16-byte header and its payload have arrived. The payload size
    // sits at header offset 12. Times out with nullopt.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs * TimeScale()) {
      m_in += socket.readAll();
      // Once the socket is closed and less than a header is buffered, nothing more can arrive, so
      // waiting longer is pointless.
      if (socket.state() == QAbstractSocket::UnconnectedState && m_in.size() < 16) break;
      if (m_in.size() >= 16) {
        const uint32_t size =
            orgb::ReadU32At({reinterpret_cast<const uint8_t*>(m_in.constData()), 16}, 12);
        if (static_cast<uint32_t>(m_in.size()) >= 16 + size) {
          Reply r;
          r.id = orgb::ReadU32At({reinterpret_cast<const uint8_t*>(m_in.constData()), 16}, 8);
          r.payload.assign(m_in.begin() + 16, m_in.begin() + 16 + size);
          // Only this packet's bytes are removed. Packets that arrived together are handed out one
          // per call.
          m_in.remove(0, 16 + size);
          return r;
        }
      }
      // Lets the server, on this same loop, read the request and write its reply.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return std::nullopt;
  }
  // Returns whatever packet comes next, which is not always the reply to this request. Tests check
  // the id where that matters.
  std::optional<Reply> Ask(uint32_t id, const Bytes& payload = {}) {
    Send(Packet(id, payload));
    return Next();
  }
  // Reads and discards incoming bytes while waiting, so the server's close is noticed. Returns
  // true once the socket is unconnected.
  bool WaitClosed(int timeoutMs = 3000) {
    QElapsedTimer t;
    t.start();
    while (socket.state() != QAbstractSocket::UnconnectedState &&
           t.elapsed() < timeoutMs * TimeScale()) {
      socket.readAll();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return socket.state() == QAbstractSocket::UnconnectedState;
  }
  QTcpSocket socket;

 private:
  QByteArray m_in;
};

class OpenRgbServerTest : public ::testing::Test {
 public:  // the table of cases below reaches in
  // The capture is installed and the log cleared before the server exists, so its first lines are
  // kept.
  void SetUp() override {
    g_previous = qInstallMessageHandler(&Capture);
    {
      std::lock_guard<std::mutex> lock(g_logMutex);
      g_log.clear();
    }
    ASSERT_TRUE(w.WaitReady());
    presets = std::make_unique<Presets>(c(), folder.path().toStdString());
    Start({});
  }
  // The server is destroyed first, while Capture is still installed.
  void TearDown() override {
    server.reset();
    qInstallMessageHandler(g_previous);
  }
  // Replaces the running server. Port 0 lets the kernel choose a free port each time, so clients
  // must ask Port() after every Start. `peerUid` decides which uid a connecting peer is taken to
  // have; an empty one leaves the server's own lookup in place.
  void Start(OpenRgbServer::PeerUid peerUid) {
    server.reset();
    OpenRgbServer::Options o;
    o.port = 0;
    o.peerUid = std::move(peerUid);
    o.version = "Lumora test";
    server = std::make_unique<OpenRgbServer>(c(), presets.get(), o);
    // An empty string means the server is listening; otherwise the string is the reason it is not.
    ASSERT_EQ(server->Start(), QString());
  }
  WindowControl& c() { return w.window->Control(); }
  // A well-behaved client of version 5 lists the pad, byte for byte.
  bool Lists() {
    Client good(server->Port());
    good.Send(Packet(orgb::kSetClientName, {'o', 'k', 0}));
    const auto v = good.Ask(orgb::kRequestProtocolVersion, U32(5));
    const auto count = good.Ask(orgb::kRequestControllerCount);
    const auto data = good.Ask(orgb::kRequestControllerData, U32(5));
    if (!v || !count || count->payload != U32(1) || !data) return false;
    return data->payload ==
           orgb::EncodeControllerData(
               orgb::PadController(c().CurrentLighting(), false, "Lumora test"), 5);
  }

  WindowHarness w;
  QTemporaryDir folder;
  std::unique_ptr<Presets> presets;
  std::unique_ptr<OpenRgbServer> server;
};

TEST_F(OpenRgbServerTest, ListsThePadByEachVersion) {
  // Version 0 sends no version request and asks for controller data with an empty payload. Version
  // 9 is answered with the version-5 encoding, because of std::min.
  for (uint32_t version : {0u, 1u, 3u, 5u, 9u}) {
    Client client(server->Port());
    if (version > 0) {
      const auto v = client.Ask(orgb::kRequestProtocolVersion, U32(version));
      ASSERT_TRUE(v);
      EXPECT_EQ(v->payload, U32(orgb::kServerProtocolVersion));
    }
    const auto count = client.Ask(orgb::kRequestControllerCount);
    ASSERT_TRUE(count);
    EXPECT_EQ(count->payload, U32(1));
    const auto data =
        client.Ask(orgb::kRequestControllerData, version > 0 ? U32(version) : Bytes{});
    ASSERT_TRUE(data) << version;
    EXPECT_EQ(data->id, orgb::kRequestControllerData);
    EXPECT_EQ(data->payload, orgb::EncodeControllerData(
                                 orgb::PadController(c().CurrentLighting(), false, "Lumora test"),
                                 std::min(version, 5u)))
        << version;
  }
}

TEST_F(OpenRgbServerTest, DirectColoursStreamLatestWins) {
  Client client(server->Port());
  client.Ask(orgb::kRequestProtocolVersion, U32(5));
  // The custom mode switches the lighting to Bright, as the next line checks.
  client.Send(Packet(orgb::kSetCustomMode));
  w.Pump(100);
  EXPECT_EQ(c().CurrentLighting().mode, kModeBright);
  const int zoneMask = c().CurrentLighting().zoneMask;
  w.ClearOutputs();
  // 200 frames at once, never pumped between: only the last one counts.
  for (int i = 0; i < 200; ++i) {
    client.Send(Packet(orgb::kUpdateLeds, Leds({{i, 0, 0}, {0, 0, i}})));
  }
  const Rgb left{0, 200, 40}, right{250, 10, 0};
  client.Send(Packet(orgb::kUpdateLeds, Leds({left, right})));
  QElapsedTimer t;
  t.start();
  while (c().CurrentLighting().right.color != right && t.elapsed() < 3000 * TimeScale()) w.Pump(10);
  w.Pump(50);
  const Lighting l = c().CurrentLighting();
  EXPECT_EQ(l.left.color, left);
  EXPECT_EQ(l.right.color, right);
  EXPECT_EQ(l.zoneMask, zoneMask);  // the switches never moved
  // The preview shows the latest (Bright: the zones' own colours).
  const int* shownLeft = w.window->m_led.m_leftShown;
  const int* shownRight = w.window->m_led.m_rightShown;
  EXPECT_EQ((Rgb{shownLeft[0], shownLeft[1], shownLeft[2]}), left);
  EXPECT_EQ((Rgb{shownRight[0], shownRight[1], shownRight[2]}), right);
  // The pad: each zone's own report, and far fewer than the frames sent.
  const std::vector<Bytes> out = w.Outputs(9);
  ASSERT_GE(out.size(), 2u);
  EXPECT_LE(out.size(), 60u);
  EXPECT_EQ(out[out.size() - 2], (Bytes{0, kModeBright, kWireZoneLeft, 5, 0, 200, 40,
                                        static_cast<uint8_t>(l.interval), 0xFF}));
  EXPECT_EQ(out.back(), (Bytes{0, kModeBright, kWireZoneRight, 5, 250, 10, 0,
                               static_cast<uint8_t>(l.interval), 0xFF}));
  // One zone, one LED, and the controller data shows Direct and the colours.
  client.Send(Packet(orgb::kUpdateSingleLed, {0, 0, 0, 0, 1, 2, 3, 0}));
  // Payload size 14, zone 1, one LED, colour (4, 5, 6), which lands on the right zone.
  client.Send(Packet(orgb::kUpdateZoneLeds, {14, 0, 0, 0, 1, 0, 0, 0, 1, 0, 4, 5, 6, 0}));
  w.Pump(100);
  EXPECT_EQ(c().CurrentLighting().left.color, (Rgb{1, 2, 3}));
  EXPECT_EQ(c().CurrentLighting().right.color, (Rgb{4, 5, 6}));
  const auto data = client.Ask(orgb::kRequestControllerData, U32(5));
  ASSERT_TRUE(data);
  // After Direct updates, the expected data is built with true as the second argument.
  EXPECT_EQ(data->payload, orgb::EncodeControllerData(
                               orgb::PadController(c().CurrentLighting(), true, "Lumora test"), 5));
}

TEST_F(OpenRgbServerTest, ModesAndTheirSpeed) {
  Client client(server->Port());
  client.Ask(orgb::kRequestProtocolVersion, U32(5));
  w.ClearOutputs();
  client.Send(
      Packet(orgb::kUpdateMode, ModeUpdate(c().CurrentLighting(), orgb::kPadModeBreathing, 200)));
  w.Pump(150);
  Lighting l = c().CurrentLighting();
  EXPECT_EQ(l.mode, kModeBreathe);
  EXPECT_EQ(l.interval, 200);  // slow: the Interval's larger values are slower
  EXPECT_EQ(l.zoneMask, kZoneMaskBoth);
  ASSERT_TRUE(w.LastOutput(9));
  const Bytes last = *w.LastOutput(9);
  // Only bytes 0–3 and 7–8 are checked. Bytes 4–6, the colour, are left alone.
  EXPECT_EQ(Bytes(last.begin(), last.begin() + 4), (Bytes{0, kModeBreathe, kWireZoneBoth, 5}));
  EXPECT_EQ(Bytes(last.begin() + 7, last.end()), (Bytes{200, 0xFF}));
  // The saved Rainbow Wave with speed 10 and the Off update with speed 0 together must leave the
  // mode Off and the interval at 10. Off is sent as a 3-byte report.
  client.Send(Packet(orgb::kSaveMode, ModeUpdate(l, orgb::kPadModeRainbowWave, 10)));
  client.Send(Packet(orgb::kUpdateMode, ModeUpdate(l, orgb::kPadModeOff, 0)));
  w.Pump(150);
  EXPECT_EQ(c().CurrentLighting().mode, kModeOff);
  EXPECT_EQ(c().CurrentLighting().interval, 10);
  EXPECT_EQ(*w.LastOutput(3), (Bytes{0, kModeOff, kWireZoneBoth}));
}

TEST_F(OpenRgbServerTest, ProfilesAreThePresets) {
  Client client(server->Port());
  client.Ask(orgb::kRequestProtocolVersion, U32(2));
  c().ClickMode(kModeFlash);
  client.Send(Packet(orgb::kRequestSaveProfile, {'w', 'o', 'r', 'k', 0}));
  const auto list = client.Ask(orgb::kRequestProfileList);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->payload, orgb::EncodeProfileList({"work"}));
  c().ClickMode(kModeAuto1);
  // The name is sent without its trailing NUL and must still find the preset saved as "work".
  client.Send(Packet(orgb::kRequestLoadProfile, {'w', 'o', 'r', 'k'}));  // no NUL
  w.Pump(100);
  EXPECT_EQ(c().CurrentLighting().mode, kModeFlash);
  client.Send(Packet(orgb::kRequestDeleteProfile, {'w', 'o', 'r', 'k', 0}));
  w.Pump(50);
  EXPECT_TRUE(presets->Names().isEmpty());
}

TEST_F(OpenRgbServerTest, UnplugAndReplugAreAnnounced) {
  Client client(server->Port());
  client.Ask(orgb::kRequestProtocolVersion, U32(1));
  // This client never sends a version. Its Ask below gets the count reply itself, which shows that
  // no list update was queued ahead of it.
  Client old(server->Port());  // version 0: never told
  w.pad->Unplug();
  ASSERT_TRUE(w.WaitDetached());
  const auto update = client.Next();
  ASSERT_TRUE(update);
  EXPECT_EQ(update->id, orgb::kDeviceListUpdated);
  EXPECT_EQ(client.Ask(orgb::kRequestControllerCount)->payload, U32(0));
  // No pad: a colour change is refused, and logged once for this client.
  for (int i = 0; i < 3; ++i) client.Send(Packet(orgb::kUpdateLeds, Leds({{1, 1, 1}, {2, 2, 2}})));
  w.Pump(100);
  EXPECT_EQ(LogCount(QStringLiteral("the pad is not connected")), 1);
  w.pad->Plug();
  ASSERT_TRUE(w.WaitAttached());
  EXPECT_EQ(client.Next()->id, orgb::kDeviceListUpdated);
  EXPECT_EQ(client.Ask(orgb::kRequestControllerCount)->payload, U32(1));
  EXPECT_EQ(old.Ask(orgb::kRequestControllerCount)->id, orgb::kRequestControllerCount);
}

TEST_F(OpenRgbServerTest, MusicModeHoldsTheModeAndIsLoggedOncePerClient) {
  ASSERT_EQ(c().SetCaptureSound(true), Refusal::kNone);
  const Lighting before = c().CurrentLighting();
  // Two clients, each sending three rounds of a mode change, LED colours and a profile load, all
  // of them refused.
  for (int client = 0; client < 2; ++client) {
    Client one(server->Port());
    one.Send(Packet(orgb::kSetClientName, {'f', 'x', 0}));
    for (int i = 0; i < 3; ++i) {
      one.Send(Packet(orgb::kUpdateMode, ModeUpdate(before, orgb::kPadModeStatic, 0)));
      one.Send(Packet(orgb::kUpdateLeds, Leds({{9, 9, 9}, {9, 9, 9}})));
      one.Send(Packet(orgb::kRequestLoadProfile, {'x', 0}));  // no such preset: said once too
    }
    w.Pump(150);
  }
  EXPECT_EQ(c().CurrentLighting(), before);
  // One line for each client: its first refused change says why.
  EXPECT_EQ(LogCount(QStringLiteral("not done: Capture sound is on")), 2);
  EXPECT_EQ(LogCount(QStringLiteral("a mode change not done: Capture sound is on")), 2);
}

TEST_F(OpenRgbServerTest, HostileAndBrokenClients) {
  // A lighting away from the start, so that any change made by a hostile client would show in the
  // comparison below.
  c().ClickMode(kModeBreathe);
  c().PickColor({10, 100, 200}, kZoneMaskBoth);
  w.Pump(50);
  const Lighting lighting = c().CurrentLighting();
  struct Case {
    const char* name;
    std::function<void(OpenRgbServerTest&)> act;  // what the client does
    const char* logged;                           // a part of the one log line, or null
  };
  const Case cases[] = {
      {"garbage",
       [](OpenRgbServerTest& t) {
         Client x(t.server->Port());
         x.Send(Bytes{'G', 'E', 'T', ' ', '/', '\r', '\n'});
         EXPECT_TRUE(x.WaitClosed());
       },
       "not the OpenRGB SDK's"},
      {"oversized packet",
       [](OpenRgbServerTest& t) {
         Client x(t.server->Port());
         Bytes header = Packet(orgb::kUpdateLeds);
         // Header bytes 12–15 hold the payload size, little-endian. 0x40 in byte 13 makes it
         // 0x4000, which is 16384 bytes.
         header[13] = 0x40;  // 16 KiB
         x.Send(header);
         x.Send(Bytes(20000, 0xAA));
         EXPECT_TRUE(x.WaitClosed());
       },
       "a packet of 16384 bytes"},
      {"malformed LED update",
       [](OpenRgbServerTest& t) {
         Client x(t.server->Port());
         x.Ask(orgb::kRequestProtocolVersion, U32(5));
         x.Send(
             Packet(orgb::kUpdateLeds, Leds({{1, 1, 1}}, -4)));  // inner size 2+4n from version 5
         EXPECT_TRUE(x.WaitClosed());
       },
       "a malformed update LEDs request"},
      {"a client that never reads",
       [](OpenRgbServerTest& t) {
         Client x(t.server->Port());
         // A 1-byte read buffer and a small kernel buffer make the server's 1500 controller-data
         // replies pile up unread.
         x.socket.setReadBufferSize(1);
         x.socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
         Bytes many;
         for (int i = 0; i < 1500; ++i) {
           const Bytes p = Packet(orgb::kRequestControllerData, U32(5));
           many.insert(many.end(), p.begin(), p.end());
         }
         x.Send(many);
         QElapsedTimer wait;
         wait.start();
         while (LogCount(QStringLiteral("does not read")) == 0 &&
                wait.elapsed() < 5000 * TimeScale()) {
           t.w.Pump(10);
         }
         t.w.Pump(50);
         // The server must have dropped the client, not merely logged it.
         EXPECT_EQ(t.server->ClientCount(), 0);
       },
       "it does not read its replies"},
      {"another user's process",
       [](OpenRgbServerTest& t) {
         // Every peer is reported as uid 65534, so each connection is refused. Start({}) below
         // restores the default for the cases that follow.
         t.Start([](intptr_t, std::string*) { return std::optional<uint32_t>(65534); });
         Client x(t.server->Port());
         EXPECT_TRUE(x.WaitClosed());
         t.Start({});
       },
       "belongs to uid 65534"},
      {"an unknown peer",
       [](OpenRgbServerTest& t) {
         // The lookup gives no uid and a reason. The log line must carry that reason after
         // "refused: ".
         t.Start([](intptr_t, std::string* why) {
           *why = "sock_diag: no such socket";
           return std::optional<uint32_t>();
         });
         Client x(t.server->Port());
         EXPECT_TRUE(x.WaitClosed());
         t.Start({});
       },
       "refused: sock_diag: no such socket"},
      {"100 connections at once",
       [](OpenRgbServerTest& t) {
         std::vector<std::unique_ptr<Client>> many;
         for (int i = 0; i < 100; ++i)
           many.push_back(std::make_unique<Client>(t.server->Port(), false));
         QElapsedTimer wait;
         wait.start();
         const auto settled = [&] {
           for (auto& one : many) {
             const auto state = one->socket.state();
             if (state != QAbstractSocket::ConnectedState &&
                 state != QAbstractSocket::UnconnectedState)
               return false;
           }
           return true;
         };
         while (!settled() && wait.elapsed() < 5000 * TimeScale()) t.w.Pump(10);
         t.w.Pump(300);
         // The first kMaxClients are kept. Only the kept ones answer the count request, and each
         // of the others logs nothing more than the one line.
         EXPECT_EQ(t.server->ClientCount(), OpenRgbServer::kMaxClients);
         int open = 0;
         for (auto& one : many) open += one->Ask(orgb::kRequestControllerCount, {}).has_value();
         EXPECT_EQ(open, OpenRgbServer::kMaxClients);
       },
       "32 clients are connected already"},
      {"old clients' slips",
       [](OpenRgbServerTest& t) {
         Client x(t.server->Port());
         // A name with no NUL, sent before any version request: a slip the server must tolerate
         // without closing.
         x.Send(Packet(orgb::kSetClientName, {'o', 'l', 'd'}));  // no NUL, before the version
         // Size 2+4n from a client without a version. It carries the current colours, so the
         // lighting check still holds if the update is accepted.
         x.Send(Packet(
             orgb::kUpdateLeds,
             Leds({t.c().CurrentLighting().left.color, t.c().CurrentLighting().right.color}, -4)));
         const auto count = x.Ask(orgb::kRequestControllerCount);
         EXPECT_TRUE(count && count->payload == U32(1));
         EXPECT_EQ(x.socket.state(), QAbstractSocket::ConnectedState);
       },
       nullptr},
  };
  for (const Case& k : cases) {
    // The clients of the case before have gone.
    QElapsedTimer gone;
    gone.start();
    while (server->ClientCount() > 0 && gone.elapsed() < 3000 * TimeScale()) w.Pump(10);
    {
      std::lock_guard<std::mutex> lock(g_logMutex);
      // The log is cleared so that a count of 1 belongs to this case alone.
      g_log.clear();
    }
    k.act(*this);
    // Gives the server time to log and close before the checks below.
    w.Pump(100);
    if (k.logged) {
      EXPECT_EQ(LogCount(QString::fromLatin1(k.logged)), 1) << k.name;
    }
    EXPECT_EQ(c().CurrentLighting(), lighting) << k.name;
    EXPECT_TRUE(Lists()) << k.name << ": the server no longer serves";
  }
}

}  // namespace
