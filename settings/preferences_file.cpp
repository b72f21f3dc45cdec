/*
 * Reads and writes the preferences file and the login autostart entry. ParsePreferences walks the
 * text line by line and sends each key=value either to the port parser or to one of three boolean
 * fields. It adds a note for every line it drops. The stream and file readers only gather bytes
 * for it. Writing formats all four keys and hands the text to WriteSettingsLine. The autostart
 * code builds the desktop entry, decides from an existing entry's [Desktop Entry] group whether it
 * is on, and writes or unlinks it.
 */
#include "settings/preferences_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
// Strips spaces, tabs and carriage returns from both ends, so a file with CRLF line ends reads the
// same as one with LF.
std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Up to 40 printable characters of a line, for a note.
std::string Quote(std::string_view s) {
  // Bytes outside 0x20..0x7e become '?', so a damaged file puts no control bytes into the note.
  std::string out;
  for (char c : s.substr(0, 40)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
  return "\"" + out + (s.size() > 40 ? "...\"" : "\"");
}

// The words are exact and case-sensitive: "True" or "yes" gives -1 and the line is noted.
int ParseSwitch(std::string_view value) {  // 1 on, 0 off, -1 unreadable
  if (value == "true" || value == "on" || value == "1") return 1;
  if (value == "false" || value == "off" || value == "0") return 0;
  return -1;
}
// A TCP port 1..65535 in decimal digits only, else -1.
int ParsePort(std::string_view value) {
  // At most five digits keeps the value below 100000, so the int cannot overflow before the range
  // check; "0" and "65536" both give -1.
  if (value.empty() || value.size() > 5) return -1;
  int port = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return -1;
    port = port * 10 + (c - '0');
  }
  return port >= 1 && port <= 65535 ? port : -1;
}
}  // namespace

PreferencesRead ParsePreferences(std::string_view text) {
  PreferencesRead read;
  // The first kMaxPreferencesBytes bytes are still parsed; a line cut in two by the limit is read
  // as it stands.
  if (text.size() > kMaxPreferencesBytes) {
    read.ignored.push_back("everything past " + std::to_string(kMaxPreferencesBytes) + " bytes");
    text = text.substr(0, kMaxPreferencesBytes);
  }
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    // A last line without '\n' still counts; after it, text is empty and the loop stops.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::string_view line = Trim(raw);
    // Blank lines and comment lines are skipped without a note.
    if (line.empty() || line.front() == '#') continue;
    // Only the first '=' splits the line, so "a=b=c" has key "a" and value "b=c".
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      read.ignored.push_back("line " + Quote(line));
      continue;
    }
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    // The port is the only key that is not a switch, so it gets its own parser before the boolean
    // keys are checked.
    if (key == kPrefKeyOpenRgbPort) {
      const int port = ParsePort(value);
      if (port < 0) {
        read.ignored.push_back(std::string(key) + "=" + Quote(value));
      } else {
        read.preferences.openRgbPort = port;
      }
      continue;
    }
    // Each known key points target at its field, so one switch parse serves all three; a later
    // repeat of a key overwrites the earlier value.
    bool* target = nullptr;
    if (key == kPrefKeyLightsOffWhenLocked) target = &read.preferences.lightsOffWhenLocked;
    if (key == kPrefKeyLightsOffWhileAsleep) target = &read.preferences.lightsOffWhileAsleep;
    if (key == kPrefKeyOpenRgbServer) target = &read.preferences.openRgbServer;
    if (!target) {
      read.ignored.push_back("unknown key " + Quote(key));
      continue;
    }
    const int on = ParseSwitch(value);
    if (on < 0) {
      read.ignored.push_back(std::string(key) + "=" + Quote(value));
      continue;
    }
    *target = on == 1;
  }
  return read;
}

PreferencesRead ReadPreferencesFrom(std::FILE* stream) {
  std::string text;
  char buffer[4096];
  // Reading stops once more than kMaxPreferencesBytes are held, leaving ParsePreferences to note
  // and drop the excess; a short fread means end of file or an error.
  while (text.size() <= kMaxPreferencesBytes) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, stream);
    text.append(buffer, n);
    if (n < sizeof buffer) break;
  }
  PreferencesRead read = ParsePreferences(text);
  // The error is checked after parsing, so the bytes read before a failure still count.
  if (std::ferror(stream)) read.ignored.push_back("the rest: a read error");
  return read;
}

PreferencesRead ReadPreferencesFile(const std::string& path) {
  struct stat st {};
  // Only a missing path gives silent defaults; other stat failures fall through to fopen, whose
  // errno becomes the note.
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return {};
  // A folder or device is refused before it is opened.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    PreferencesRead read;
    read.ignored.push_back("the file: not a regular file");
    return read;
  }
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  if (!stream) {
    PreferencesRead read;
    read.ignored.push_back(std::string("the file: ") + std::strerror(errno));
    return read;
  }
  PreferencesRead read = ReadPreferencesFrom(stream);
  std::fclose(stream);
  return read;
}

std::string FormatPreferences(const Preferences& p) {
  const auto b = [](bool on) { return on ? "true" : "false"; };
  // Writes every key in a fixed order as "true" or "false", so parsing the output gives back the
  // same Preferences.
  return std::string("# Lumora's preferences (the settings are in LumoraData.bin)\n") +
         kPrefKeyLightsOffWhenLocked + "=" + b(p.lightsOffWhenLocked) + "\n" +
         kPrefKeyLightsOffWhileAsleep + "=" + b(p.lightsOffWhileAsleep) + "\n" +
         kPrefKeyOpenRgbServer + "=" + b(p.openRgbServer) + "\n" + kPrefKeyOpenRgbPort + "=" +
         std::to_string(p.openRgbPort) + "\n";
}

SettingsIoError WritePreferencesFile(const std::string& path, const Preferences& preferences) {
  return WriteSettingsLine(path, FormatPreferences(preferences));
}

std::string AutostartPath(const std::string& configFolder, const char* fileName) {
  return configFolder + "/autostart/" + fileName;
}

std::string AutostartEntryText(const AutostartProgram& program) {
  // Exec gets --background appended to the command, so kProgramAutostart gives "Exec=lumora
  // --background".
  return std::string(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=") +
         program.name +
         "\n"
         "Comment=Lighting of the lighted mouse pad, started at login into the tray\n"
         "Exec=" +
         program.command +
         " --background\n"
         "Icon=lumora\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

bool AutostartTextEnabled(std::string_view text) {
  bool inEntry = false;  // keys count only in the [Desktop Entry] group
  // Both flags start at the values for an enabled entry, so a file without either key counts as
  // on.
  bool hidden = false, gnomeEnabled = true;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Any other group header stops keys from counting until a [Desktop Entry] header appears
      // again.
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    const std::size_t eq = line.find('=');
    if (!inEntry || eq == std::string_view::npos) continue;
    // Blanks around "=" are allowed; the last of repeated keys counts.
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    // Hidden turns the entry off only for exactly "true", and the GNOME key only for exactly
    // "false".
    if (key == "Hidden") hidden = value == "true";
    if (key == "X-GNOME-Autostart-enabled") gnomeEnabled = value != "false";
  }
  return !hidden && gnomeEnabled;
}

bool AutostartEnabled(const std::string& path) {
  struct stat st {};
  // A missing path, any stat failure or a file that is not regular all mean off.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  if (!stream) return true;  // there, though unreadable to us: the login still sees it
  // Reads at most kMaxAutostartBytes and shrinks the string to what fread returned, so a longer
  // file is judged on its start alone.
  std::string text(kMaxAutostartBytes, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), stream));
  std::fclose(stream);
  return AutostartTextEnabled(text);
}

int SetAutostart(const std::string& path, bool enabled, const AutostartProgram& program) {
  if (!enabled) {
    // Returns unlink's errno unless the entry was already missing.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errno;
    return 0;
  }
  // The folder is everything before the last '/' of path, and it is created before the entry is
  // written.
  const std::string folder = path.substr(0, path.rfind('/'));
  if (const int error = CreateSettingsFolder(folder)) return error;
  return WriteSettingsLine(path, AutostartEntryText(program));
}
