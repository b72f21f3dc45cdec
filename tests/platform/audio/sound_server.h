// A private, throw-away sound server for the real-server tests, which the
// test starts, stops and restarts itself: PulseAudio, or PipeWire with its
// PulseAudio service and session manager on a private session bus
// (dbus-run-session). Outputs are null sinks loaded through pactl; tones are
// played into a named sink by the tone_player helper. Every wait is bounded.
//
// UsePrivateRuntime() must run first, before any meter exists: it points this
// process (and the programs it starts) at a private runtime folder and home,
// so neither the server nor the meter ever meets a server of the user.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace soundtest {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Starts a program; its output goes to /dev/null unless `keepOutput`. With
// `ownGroup` it leads a process group of its own (to be stopped as a whole).
inline pid_t Spawn(std::vector<std::string> args, bool keepOutput = false, bool ownGroup = false) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  if (!keepOutput) {
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  if (ownGroup) posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &files, &attr, argv.data(), environ) != 0) pid = -1;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&files);
  return pid;
}

// Runs a program to its end; returns its exit status (-1 if it could not run).
inline int Run(std::vector<std::string> args) {
  const pid_t pid = Spawn(std::move(args));
  if (pid <= 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a shell command and returns what it printed (first line, trimmed).
inline std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) out += line;
    pclose(pipe);
  }
  return out;
}

inline std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Waits (polling every 50 ms) until `done()` or `limit`; returns done().
template <typename Pred>
bool WaitFor(Pred done, milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(milliseconds(50));
  }
  return true;
}

// Points this process at a private runtime folder, home and configuration
// folder under `dir`. The configuration turns the PipeWire session manager's
// Bluetooth monitor off: it needs logind (systemd's /run/systemd), and where
// there is none (a machine or container without systemd) the session manager
// exits at its start, leaving no default output. WirePlumber 0.4 (Debian 12)
// reads Lua fragments, 0.5 (Debian 13) SPA-JSON fragments and ignores the
// Lua ones: both are written, each version reads its own.
inline void UsePrivateRuntime(const std::string& dir) {
  const std::string runtime = dir + "/runtime", home = dir + "/home", config = dir + "/config";
  mkdir(runtime.c_str(), 0700);
  mkdir(home.c_str(), 0700);
  const std::string wireplumber = config + "/wireplumber";
  for (const std::string& folder :
       {config, wireplumber, wireplumber + "/bluetooth.lua.d", wireplumber + "/wireplumber.conf.d"})
    mkdir(folder.c_str(), 0700);
  const std::pair<std::string, const char*> fragments[] = {
      {wireplumber + "/bluetooth.lua.d/80-no-bluetooth.lua", "bluez_monitor.enabled = false\n"},
      {wireplumber + "/wireplumber.conf.d/80-no-bluetooth.conf",
       "wireplumber.profiles = {\n"
       "  main = { monitor.bluez = disabled  monitor.bluez-midi = disabled }\n"
       "}\n"}};
  for (const auto& [path, text] : fragments) {
    if (FILE* f = std::fopen(path.c_str(), "w")) {
      std::fputs(text, f);
      std::fclose(f);
    }
  }
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  // Nothing of the user's session may leak in: no server address, no bus.
  for (const char* name : {"PULSE_SERVER", "PULSE_SINK", "PULSE_SOURCE", "PULSE_RUNTIME_PATH",
                           "DBUS_SESSION_BUS_ADDRESS", "PIPEWIRE_REMOTE", "DISPLAY"})
    unsetenv(name);
}

enum class Kind { Pulse, PipeWire };

class Server {
 public:
  explicit Server(Kind kind) : m_kind(kind) {}
  ~Server() { Stop(); }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Starts the server and waits (up to 10 s) until it answers.
  bool Start() {
    if (m_kind == Kind::Pulse) {
      m_pid =
          Spawn({"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--log-target=stderr",
                 "--log-level=error", "-L", "module-native-protocol-unix"},
                true, true);
    } else {
      // The PulseAudio service of PipeWire and the session manager (which
      // picks the default output) need a session bus: a private one. Both
      // exit at once when PipeWire does not answer yet (on a loaded machine,
      // or while a crashed server's socket file is still there), so they
      // start once it answers (at most 10 s: 200 tries 50 ms apart).
      m_pid = Spawn({"dbus-run-session", "--", "sh", "-c",
                     "pipewire & i=0; "
                     "until pw-cli info 0 >/dev/null 2>&1 || [ $i -ge 200 ]; do "
                     "sleep 0.05; i=$((i+1)); done; "
                     "wireplumber & pipewire-pulse & wait"},
                    false, true);
    }
    if (m_pid <= 0) return false;
    return WaitFor([] { return Run({"pactl", "info"}) == 0; }, milliseconds(10000));
  }

  // Ends the server (its whole process group): SIGTERM, then SIGKILL after
  // 5 s; with `crash`, SIGKILL at once (it leaves its socket file behind).
  void Stop(bool crash = false) {
    if (m_pid <= 0) return;
    kill(-m_pid, crash ? SIGKILL : SIGTERM);
    int status = 0;
    const bool ended =
        WaitFor([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, milliseconds(5000));
    kill(-m_pid, SIGKILL);  // also what is left of the group
    if (!ended) waitpid(m_pid, &status, 0);
    m_pid = -1;
    // The next server must not find the old one's socket answering.
    WaitFor([] { return Run({"pactl", "info"}) != 0; }, milliseconds(5000));
  }

  bool Running() const { return m_pid > 0; }
  Kind ServerKind() const { return m_kind; }

  // Loads a null output (float32, 48 kHz, stereo); returns its module index
  // or -1.
  int LoadNullSink(const std::string& name) {
    const std::string index =
        FirstLine(Output("pactl load-module module-null-sink sink_name=" + name +
                         " format=float32le rate=48000 channels=2"));
    if (index.empty()) return -1;
    // The sink must be there before anyone plays into it (PipeWire makes it
    // a moment after answering).
    if (!WaitFor([&] { return Output("pactl list short sinks").find(name) != std::string::npos; },
                 milliseconds(5000)))
      return -1;
    return std::atoi(index.c_str());
  }

  static bool Unload(int module) {
    return Run({"pactl", "unload-module", std::to_string(module)}) == 0;
  }

  static std::string DefaultSink() { return FirstLine(Output("pactl get-default-sink")); }

  // Makes `name` the default output and waits until the server says so. The
  // request is repeated until then: PipeWire's session manager, which keeps
  // the default, may still be starting after the server answers, and a
  // request made before it runs is lost.
  static bool SetDefaultSink(const std::string& name) {
    return WaitFor(
        [&] {
          if (DefaultSink() == name) return true;
          Run({"pactl", "set-default-sink", name});
          std::this_thread::sleep_for(milliseconds(200));
          return DefaultSink() == name;
        },
        // Generous: on a loaded machine under the thread sanitizer the
        // session manager has been seen to need more than 8 s after a crash.
        milliseconds(20000));
  }

 private:
  Kind m_kind;
  pid_t m_pid = -1;
};

// Plays a 440 Hz sine of `amplitude` into a sink until destroyed, through
// the tone_player helper program (`player` is its path). The player is a
// separate process: a second connection inside this process would share the
// client library's lock-free packet lists between two loop threads, which the
// thread sanitizer cannot follow. Its stream stays on `sink` when the default
// output changes.
class Tone {
 public:
  Tone(const std::string& player, const std::string& sink, float amplitude) {
    char level[16];
    std::snprintf(level, sizeof level, "%.3f", amplitude);
    m_pid = Spawn({player, sink, level}, true);
  }
  ~Tone() { Stop(); }
  Tone(const Tone&) = delete;
  Tone& operator=(const Tone&) = delete;

  void Stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);  // the stream ends at once: the output falls silent
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
  }

 private:
  pid_t m_pid = -1;
};

}  // namespace soundtest
