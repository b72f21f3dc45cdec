#include "cli/remote_client.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>
#include <QVariantMap>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/remote_command.h"
#include "scripting/bus_names.h"
#include "scripting/remote_values.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNotRunning = 3;

// Bounds of a call and of waiting for the program to end after `quit`;
// the program answers in milliseconds unless its window is stuck.
constexpr int kCallTimeoutMs = 10000;
constexpr int kQuitWaitMs = 10000;
constexpr unsigned long kQuitPollMs = 20;

const char kNotRunning[] =
    "lumora: Lumora is not running. Start it from the desktop's menu or with 'lumora &'.\n";

QDBusMessage Call(const QString& method, const QVariantList& args = {}) {
  QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(kBusServiceName),
                                                  QString::fromLatin1(kBusObjectPath),
                                                  QString::fromLatin1(kBusInterfaceName), method);
  m.setArguments(args);
  return m;
}

bool NameOwned(const QDBusConnection& bus) {
  const auto reply = bus.interface()->isServiceRegistered(QString::fromLatin1(kBusServiceName));
  return reply.isValid() && reply.value();
}

// Sends one call; on an error prints it and gives the exit status.
int Send(QDBusConnection& bus, const QDBusMessage& call, QDBusMessage* replyOut = nullptr) {
  const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
  if (reply.type() != QDBusMessage::ErrorMessage) {
    if (replyOut) *replyOut = reply;
    return kExitDone;
  }
  const QString name = reply.errorName();
  if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
      name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
    std::fputs(kNotRunning, stderr);
    return kExitNotRunning;
  }
  std::fprintf(stderr, "lumora: %s\n", reply.errorMessage().toLocal8Bit().constData());
  return kExitRefused;
}

std::string ValueText(const QVariant& v) {
  if (v.typeId() == QMetaType::Bool) return v.toBool() ? "true" : "false";
  return v.toString().toStdString();
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string JsonValue(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::UInt:
    case QMetaType::Int:
      return ValueText(v);
    default:
      return JsonString(v.toString().toStdString());
  }
}

int Get(QDBusConnection& bus, const remote::ParsedCommand& cmd) {
  QDBusMessage reply;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QString::fromLatin1(kBusServiceName), QString::fromLatin1(kBusObjectPath),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
  call << QString::fromLatin1(kBusInterfaceName);
  if (const int status = Send(bus, call, &reply)) return status;
  const QVariantMap all = qdbus_cast<QVariantMap>(reply.arguments().value(0));
  std::vector<std::string> names = cmd.properties;
  if (names.empty()) {
    for (std::string_view n : remote::kPropertyNames) names.emplace_back(n);
  }
  std::string out = cmd.json ? "{" : "";
  for (std::size_t i = 0; i < names.size(); ++i) {
    const QVariant value = all.value(QString::fromStdString(names[i]));
    if (cmd.json) {
      out += (i ? ", " : "") + JsonString(names[i]) + ": " + JsonValue(value);
    } else {
      out += names[i] + "=" + ValueText(value) + "\n";
    }
  }
  if (cmd.json) out += "}\n";
  std::fputs(out.c_str(), stdout);
  return kExitDone;
}

int Set(QDBusConnection& bus, const remote::SetOptions& s) {
  auto name = [](auto view) { return QString::fromUtf8(view.data(), view.size()); };
  // The order a user clicks in: zones, mode, colour, brightness, Interval,
  // lights, music. The first refusal ends the command.
  std::vector<QDBusMessage> calls;
  if (s.zones)
    calls.push_back(Call(QStringLiteral("SetZones"), {name(remote::ZonesName(*s.zones))}));
  if (s.mode) calls.push_back(Call(QStringLiteral("SetMode"), {name(remote::ModeName(*s.mode))}));
  if (s.color) {
    calls.push_back(Call(QStringLiteral("SetColor"),
                         {QString::fromStdString(remote::FormatColor(*s.color)), QString()}));
  }
  if (s.brightness) calls.push_back(Call(QStringLiteral("SetBrightness"), {uint(*s.brightness)}));
  if (s.interval) calls.push_back(Call(QStringLiteral("SetInterval"), {uint(*s.interval)}));
  if (s.lights) calls.push_back(Call(QStringLiteral("SetLightsOn"), {*s.lights}));
  for (const QDBusMessage& call : calls) {
    if (const int status = Send(bus, call)) return status;
  }
  calls.clear();
  if (s.toggleLights) {
    // Read when its turn comes: the calls before may have changed it.
    QDBusMessage get = QDBusMessage::createMethodCall(
        QString::fromLatin1(kBusServiceName), QString::fromLatin1(kBusObjectPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(kBusInterfaceName) << QStringLiteral("LightsOn");
    QDBusMessage reply;
    if (const int status = Send(bus, get, &reply)) return status;
    const bool on = qdbus_cast<QDBusVariant>(reply.arguments().value(0)).variant().toBool();
    calls.push_back(Call(QStringLiteral("SetLightsOn"), {!on}));
  }
  if (s.music) calls.push_back(Call(QStringLiteral("SetMusicMode"), {*s.music}));
  // The preferences are properties: org.freedesktop.DBus.Properties.Set.
  const auto setProperty = [](const char* property, bool on) {
    QDBusMessage m = QDBusMessage::createMethodCall(
        QString::fromLatin1(kBusServiceName), QString::fromLatin1(kBusObjectPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    m << QString::fromLatin1(kBusInterfaceName) << QString::fromLatin1(property)
      << QVariant::fromValue(QDBusVariant(on));
    return m;
  };
  if (s.lightsOffWhenLocked)
    calls.push_back(setProperty("LightsOffWhenLocked", *s.lightsOffWhenLocked));
  if (s.lightsOffWhileAsleep)
    calls.push_back(setProperty("LightsOffWhileAsleep", *s.lightsOffWhileAsleep));
  if (s.startAtLogin) calls.push_back(setProperty("StartAtLogin", *s.startAtLogin));
  for (const QDBusMessage& call : calls) {
    if (const int status = Send(bus, call)) return status;
  }
  return kExitDone;
}

}  // namespace

int RunRemoteCommand(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const remote::ParsedCommand cmd = remote::ParseCommand(args);
  if (cmd.help) {
    std::fputs(remote::HelpText(cmd.kind).c_str(), stdout);
    return kExitDone;
  }
  if (!cmd.error.empty()) {
    std::fprintf(stderr, "lumora: %s\nTry 'lumora %s --help' for more information.\n",
                 cmd.error.c_str(), args.empty() ? "" : args[0].c_str());
    return kExitUsage;
  }
  QCoreApplication app(argc, argv);  // QtDBus needs one
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !NameOwned(bus)) {
    std::fputs(kNotRunning, stderr);
    return kExitNotRunning;
  }
  switch (cmd.kind) {
    case remote::CommandKind::kGet:
      return Get(bus, cmd);
    case remote::CommandKind::kSet:
      return Set(bus, cmd.set);
    case remote::CommandKind::kShow:
      return Send(bus, Call(QStringLiteral("ShowWindow")));
    case remote::CommandKind::kQuit: {
      if (const int status = Send(bus, Call(QStringLiteral("Quit")))) return status;
      // Done means gone: a script may start a new copy next.
      QDeadlineTimer deadline(kQuitWaitMs);
      while (NameOwned(bus)) {
        if (deadline.hasExpired()) {
          std::fputs("lumora: Lumora did not end in time\n", stderr);
          return kExitRefused;
        }
        QThread::msleep(kQuitPollMs);
      }
      return kExitDone;
    }
  }
  return kExitUsage;
}

void RaiseRunningCopy() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  bus.asyncCall(Call(QStringLiteral("ShowWindow")));
}
