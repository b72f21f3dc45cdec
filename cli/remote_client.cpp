/*
 * Carries out a parsed scripting command against the running program over the session bus and
 * turns each outcome into an exit status. RunRemoteCommand takes the program's name from argv[0]
 * and parses the arguments. It answers help, version and usage errors without touching the bus.
 * Only then does it check that the service name is owned and hand off to Get, Set, Preset or a
 * single call. Every call goes through Send, which blocks for a reply, maps bus errors to messages
 * on stderr prefixed with g_program, and returns the status its callers pass straight up.
 * RaiseRunningCopy stands apart: one ShowWindow call that does not wait for an answer.
 */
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
#include "lumora_version.h"
#include "scripting/bus_names.h"
#include "scripting/remote_values.h"

namespace {

// The statuses promised in remote_client.h; any non-zero value from Send is returned unchanged by
// every caller, so the first failure decides the process's status.
constexpr int kExitDone = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNotRunning = 3;

// Bounds of a call and of waiting for the program to end after `quit`;
// the program answers in milliseconds unless its window is stuck.
constexpr int kCallTimeoutMs = 10000;
constexpr int kQuitWaitMs = 10000;
// Unsigned long to match QThread::msleep; with kQuitWaitMs this allows at most about 10000 / 20 =
// 500 ownership checks before quit gives up.
constexpr unsigned long kQuitPollMs = 20;

// The program's name as called ("lumora", "lumora-demo"): the start of
// every message, and the program a not-running message says to start.
std::string g_program = "lumora";

// Used both when the bus or the name is missing before any call and when a call fails because the
// name has no owner; g_program appears twice, as the sender and as the command to start.
void SayNotRunning() {
  std::fprintf(stderr,
               "%s: Lumora is not running. Start it from the desktop's menu or with '%s &'.\n",
               g_program.c_str(), g_program.c_str());
}

// What the running program's refusals say, worded for the command line: the
// bus's own texts name the bus's calls (SetMusicMode false), a person typed
// options. Keyed by the error's name; a name not listed here keeps the bus's
// text.
struct Refusal {
  const char* errorName;
  const char* text;
};
// Compared exactly with the reply's errorName; with distinct names at most one entry replaces the
// bus's text, even though Send's loop does not stop at a match.
constexpr Refusal kRefusals[] = {
    {"org.lumora.Lumora1.Error.Busy",
     "music mode is on: --mode and --lights do nothing until it is switched off (--music off)"},
    {"org.lumora.Lumora1.Error.Disabled",
     "the Interval slider is disabled while the lights are off, in Bright and in music mode; "
     "choose --mode flash, breathe, auto1 or auto2 first"},
};

// Builds a method call on the program's own service, object path and interface; property reads and
// writes go to org.freedesktop.DBus.Properties instead and are built by hand below.
QDBusMessage Call(const QString& method, const QVariantList& args = {}) {
  QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(kBusServiceName),
                                                  QString::fromLatin1(kBusObjectPath),
                                                  QString::fromLatin1(kBusInterfaceName), method);
  m.setArguments(args);
  return m;
}

// An error reply is invalid and counts as not owned, so a bus that cannot answer the question is
// treated like Lumora not running.
bool NameOwned(const QDBusConnection& bus) {
  const auto reply = bus.interface()->isServiceRegistered(QString::fromLatin1(kBusServiceName));
  return reply.isValid() && reply.value();
}

// Sends one call; on an error prints it and gives the exit status. `option`
// is what the person typed that made the call ("--music on"), said before a
// refusal; empty for the calls of get, show and quit.
int Send(QDBusConnection& bus, const QDBusMessage& call, QDBusMessage* replyOut = nullptr,
         const std::string& option = {}) {
  // Blocks for up to kCallTimeoutMs; a timeout comes back as an error message, so it ends up below
  // as a refusal with the bus's own text and status 1.
  const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
  if (reply.type() != QDBusMessage::ErrorMessage) {
    if (replyOut) *replyOut = reply;
    return kExitDone;
  }
  const QString name = reply.errorName();
  // These two names mean the service vanished between the NameOwned check and this call, so the
  // answer is status 3 rather than a refusal.
  if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
      name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
    SayNotRunning();
    return kExitNotRunning;
  }
  std::string text = reply.errorMessage().toLocal8Bit().toStdString();
  for (const Refusal& r : kRefusals) {
    if (name == QLatin1String(r.errorName)) text = r.text;
  }
  // Example: a Busy error for the option "--mode breathe" prints "lumora: --mode breathe: music
  // mode is on: ..."; with an empty option the colon and space are left out.
  std::fprintf(stderr, "%s: %s%s%s\n", g_program.c_str(), option.c_str(),
               option.empty() ? "" : ": ", text.c_str());
  return kExitRefused;
}

// Booleans print as true/false rather than QVariant's own wording; every other type uses toString,
// so a property missing from the reply prints as an empty value.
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

// Numbers and booleans are written bare and every other type as a quoted string, so an absent
// property (an invalid QVariant) becomes "".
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
  // One Properties.GetAll for the whole interface, filtered locally afterwards, so a named subset
  // costs the same single round trip as all properties.
  QDBusMessage call = QDBusMessage::createMethodCall(
      QString::fromLatin1(kBusServiceName), QString::fromLatin1(kBusObjectPath),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
  call << QString::fromLatin1(kBusInterfaceName);
  if (const int status = Send(bus, call, &reply)) return status;
  const QVariantMap all = qdbus_cast<QVariantMap>(reply.arguments().value(0));
  // Names come out in the order typed, duplicates included; with none given, in the order of
  // remote::kPropertyNames.
  std::vector<std::string> names = cmd.properties;
  if (names.empty()) {
    for (std::string_view n : remote::kPropertyNames) names.emplace_back(n);
  }
  std::string out = cmd.json ? "{" : "";
  for (std::size_t i = 0; i < names.size(); ++i) {
    const QVariant value = all.value(QString::fromStdString(names[i]));
    if (cmd.json) {
      // Only the first entry has no leading ", ", so two properties give {"A": 1, "B": "x"} on one
      // line.
      out += (i ? ", " : "") + JsonString(names[i]) + ": " + JsonValue(value);
    } else {
      out += names[i] + "=" + ValueText(value) + "\n";
    }
  }
  if (cmd.json) out += "}\n";
  std::fputs(out.c_str(), stdout);
  return kExitDone;
}

// One call of `set` and the option that asked for it ("--mode breathe").
struct SetCall {
  QDBusMessage call;
  std::string option;
};

// Each batch goes out in order and stops at the first non-zero status, so a refused --mode leaves
// the later options unapplied while the earlier ones stay applied.
int Set(QDBusConnection& bus, const remote::SetOptions& s) {
  // Turns a string_view from remote_values into a QString by pointer and length, so no terminating
  // NUL is needed.
  auto name = [](auto view) { return QString::fromUtf8(view.data(), view.size()); };
  auto onOff = [](bool on) { return std::string(on ? " on" : " off"); };
  // The order a user clicks in: zones, mode, colour, brightness, Interval,
  // lights, music. The first refusal ends the command.
  std::vector<SetCall> calls;
  if (s.zones) {
    calls.push_back({Call(QStringLiteral("SetZones"), {name(remote::ZonesName(*s.zones))}),
                     "--zones " + std::string(remote::ZonesName(*s.zones))});
  }
  if (s.mode) {
    calls.push_back({Call(QStringLiteral("SetMode"), {name(remote::ModeName(*s.mode))}),
                     "--mode " + std::string(remote::ModeName(*s.mode))});
  }
  if (s.color) {
    const std::string color = remote::FormatColor(*s.color);
    // SetColor takes the formatted colour and a second string, sent empty here.
    calls.push_back({Call(QStringLiteral("SetColor"), {QString::fromStdString(color), QString()}),
                     "--color " + color});
  }
  if (s.brightness) {
    calls.push_back({Call(QStringLiteral("SetBrightness"), {uint(*s.brightness)}),
                     "--brightness " + std::to_string(*s.brightness)});
  }
  if (s.interval) {
    calls.push_back({Call(QStringLiteral("SetInterval"), {uint(*s.interval)}),
                     "--interval " + std::to_string(*s.interval)});
  }
  if (s.lights) {
    calls.push_back(
        {Call(QStringLiteral("SetLightsOn"), {*s.lights}), "--lights" + onOff(*s.lights)});
  }
  for (const SetCall& c : calls) {
    if (const int status = Send(bus, c.call, nullptr, c.option)) return status;
  }
  // Reused for the second batch: the toggle, music and the preferences are queued only after every
  // lighting call above has been accepted.
  calls.clear();
  if (s.toggleLights) {
    // Read when its turn comes: the calls before may have changed it.
    QDBusMessage get = QDBusMessage::createMethodCall(
        QString::fromLatin1(kBusServiceName), QString::fromLatin1(kBusObjectPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(kBusInterfaceName) << QStringLiteral("LightsOn");
    QDBusMessage reply;
    if (const int status = Send(bus, get, &reply, "--lights toggle")) return status;
    // Properties.Get answers with a variant inside the argument, hence the QDBusVariant unwrap;
    // the call queued sends the opposite of what was read.
    const bool on = qdbus_cast<QDBusVariant>(reply.arguments().value(0)).variant().toBool();
    calls.push_back({Call(QStringLiteral("SetLightsOn"), {!on}), "--lights toggle"});
  }
  if (s.music) {
    calls.push_back(
        {Call(QStringLiteral("SetMusicMode"), {*s.music}), "--music" + onOff(*s.music)});
  }
  // The preferences are properties: org.freedesktop.DBus.Properties.Set.
  const auto setProperty = [&](const char* property, const char* option, bool on) {
    // Each preference is written through Properties.Set as a variant-wrapped boolean; the option
    // text gets " on" or " off" appended for refusal messages.
    QDBusMessage m = QDBusMessage::createMethodCall(
        QString::fromLatin1(kBusServiceName), QString::fromLatin1(kBusObjectPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    m << QString::fromLatin1(kBusInterfaceName) << QString::fromLatin1(property)
      << QVariant::fromValue(QDBusVariant(on));
    calls.push_back({m, option + onOff(on)});
  };
  if (s.lightsOffWhenLocked) {
    setProperty("LightsOffWhenLocked", "--lights-off-when-locked", *s.lightsOffWhenLocked);
  }
  if (s.lightsOffWhileAsleep) {
    setProperty("LightsOffWhileAsleep", "--lights-off-while-asleep", *s.lightsOffWhileAsleep);
  }
  if (s.startAtLogin) setProperty("StartAtLogin", "--start-at-login", *s.startAtLogin);
  if (s.openRgbServer) setProperty("OpenRgbServer", "--openrgb-server", *s.openRgbServer);
  // Same rule as the first batch: the first failing call decides the status and nothing after it
  // is sent.
  for (const SetCall& c : calls) {
    if (const int status = Send(bus, c.call, nullptr, c.option)) return status;
  }
  return kExitDone;
}

int Preset(QDBusConnection& bus, const remote::ParsedCommand& cmd) {
  // Names are converted from the local 8-bit encoding, as the shell passed them; the parser has
  // already checked how many each action has.
  const auto name = [&cmd](std::size_t i) { return QString::fromLocal8Bit(cmd.presetNames[i]); };
  switch (cmd.presetAction) {
    case remote::PresetAction::kList: {
      QDBusMessage get = QDBusMessage::createMethodCall(
          QString::fromLatin1(kBusServiceName), QString::fromLatin1(kBusObjectPath),
          QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
      get << QString::fromLatin1(kBusInterfaceName) << QStringLiteral("Presets");
      QDBusMessage reply;
      if (const int status = Send(bus, get, &reply)) return status;
      // The Presets property arrives wrapped in a variant; an empty list prints nothing and still
      // exits 0.
      const QStringList names =
          qdbus_cast<QDBusVariant>(reply.arguments().value(0)).variant().toStringList();
      std::string out;
      for (const QString& n : names) out += n.toLocal8Bit().toStdString() + "\n";
      std::fputs(out.c_str(), stdout);
      return kExitDone;
    }
    case remote::PresetAction::kSave:
      return Send(bus, Call(QStringLiteral("SavePreset"), {name(0)}));
    case remote::PresetAction::kApply:
      return Send(bus, Call(QStringLiteral("ApplyPreset"), {name(0)}));
    case remote::PresetAction::kDelete:
      return Send(bus, Call(QStringLiteral("DeletePreset"), {name(0)}));
    case remote::PresetAction::kRename:
      return Send(bus, Call(QStringLiteral("RenamePreset"), {name(0), name(1)}));
  }
  // Reached only if presetAction holds none of the listed enumerators, since each case returns.
  return kExitUsage;
}

}  // namespace

int RunRemoteCommand(int argc, char** argv) {
  // With no usable argv[0] the default "lumora" stays.
  if (argc > 0 && argv[0] && *argv[0]) {
    const std::string called = argv[0];
    // Keeps what follows the last '/': "/usr/bin/lumora-demo" gives "lumora-demo"; with no '/',
    // npos + 1 wraps to 0 and the whole string stays.
    g_program = called.substr(called.find_last_of('/') + 1);
  }
  // Everything after the program's name, the command word first, as ParseCommand expects.
  std::vector<std::string> args(argv + 1, argv + argc);
  const remote::ParsedCommand cmd = remote::ParseCommand(args);
  if (cmd.help) {
    std::fputs(remote::HelpText(cmd.kind).c_str(), stdout);
    return kExitDone;
  }
  if (cmd.version) {
    std::fputs("Lumora " LUMORA_VERSION "\n", stdout);
    return kExitDone;
  }
  // Usage errors are reported before any Qt object exists; the hint names the command as typed,
  // e.g. "Try 'lumora set --help'".
  if (!cmd.error.empty()) {
    std::fprintf(stderr, "%s: %s\nTry '%s %s --help' for more information.\n", g_program.c_str(),
                 cmd.error.c_str(), g_program.c_str(), args.empty() ? "" : args[0].c_str());
    return kExitUsage;
  }
  QCoreApplication app(argc, argv);  // QtDBus needs one
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Checked once up front so that no call is attempted without an owner; Send still handles the
  // name disappearing later.
  if (!bus.isConnected() || !NameOwned(bus)) {
    SayNotRunning();
    return kExitNotRunning;
  }
  switch (cmd.kind) {
    case remote::CommandKind::kGet:
      return Get(bus, cmd);
    case remote::CommandKind::kSet:
      return Set(bus, cmd.set);
    case remote::CommandKind::kShow:
      return Send(bus, Call(QStringLiteral("ShowWindow")));
    case remote::CommandKind::kPreset:
      return Preset(bus, cmd);
    case remote::CommandKind::kQuit: {
      // A refused Quit returns its status at once, without the wait below.
      if (const int status = Send(bus, Call(QStringLiteral("Quit")))) return status;
      // Done means gone: a script may start a new copy next.
      QDeadlineTimer deadline(kQuitWaitMs);
      // Polls until the name loses its owner; if it is still owned after kQuitWaitMs the command
      // fails with status 1 even though Quit was accepted.
      while (NameOwned(bus)) {
        if (deadline.hasExpired()) {
          std::fprintf(stderr, "%s: Lumora did not end in time\n", g_program.c_str());
          return kExitRefused;
        }
        QThread::msleep(kQuitPollMs);
      }
      return kExitDone;
    }
  }
  // Reached only for a kind outside the listed enumerators.
  return kExitUsage;
}

// Does not check that the name is owned; asyncCall returns at once and its pending reply is
// ignored, so a missing service goes unnoticed.
void RaiseRunningCopy() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  bus.asyncCall(Call(QStringLiteral("ShowWindow")));
}
