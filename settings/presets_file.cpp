/*
 * Reads and writes the presets text, in which each preset is one line: its percent-escaped name
 * followed by 27 "|"-separated numbers. On reading, ParsePresets caps the text at kMaxPresetsBytes
 * and splits each line at "|". It unescapes the first piece, checks it again with PresetNameFrom
 * and hands the other pieces to ReadLighting. A line that fails is skipped with a note in
 * PresetsRead::ignored, and later lines are still read. ReadPresetsFile and ReadPresetsFrom only
 * gather bytes for ParsePresets. FormatLine writes the numbers in the order ReadLighting reads
 * them, so the two must change together, and WritePresetsFile hands the whole text to
 * WriteSettingsLine.
 */
#include "settings/presets_file.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Decodes the UTF-8 code point at the front of `s`, or nullopt for a byte
// sequence that is no valid UTF-8 (a stray continuation, a truncated or
// overlong sequence, a surrogate, above U+10FFFF). `length` gets its bytes.
std::optional<char32_t> NextCodePoint(std::string_view s, std::size_t& length) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(0);
  std::size_t n = 0;
  char32_t cp = 0, min = 0;
  if (lead < 0x80) {
    length = 1;
    return lead;
  } else if ((lead & 0xe0) == 0xc0) {
    n = 2, cp = lead & 0x1f, min = 0x80;
  } else if ((lead & 0xf0) == 0xe0) {
    n = 3, cp = lead & 0x0f, min = 0x800;
  } else if ((lead & 0xf8) == 0xf0) {
    n = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  // The lead byte fixes the length n, so a view shorter than n is a truncated sequence.
  if (s.size() < n) return std::nullopt;
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xc0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b(i) & 0x3f);
  }
  // For "é" (C3 A9) the lead gives n = 2 and cp = 0x03, and the loop makes (0x03 << 6) | 0x29 =
  // 0xE9, which passes min 0x80. The overlong C0 80 gives 0, below 0x80, and is refused.
  if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return std::nullopt;
  length = n;
  return cp;
}

bool IsBlank(char32_t cp) { return cp == ' ' || cp == '\t' || cp == 0xa0 || cp == 0x3000; }
// Applied only to the trimmed part of a name: a tab at either end is trimmed as a blank, but a tab
// inside makes the name invalid.
bool IsForbidden(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f) || cp == 0x2028 || cp == 0x2029;
}

// The bytes a name never shows raw in the file: the separators of the line
// and of a hand edit's eye ("|", "="), the escape itself, quotes, "#" (a
// comment's start), and every byte below "!" or DEL.
bool Escaped(unsigned char c) {
  return c < 0x21 || c == 0x7f || c == '%' || c == '|' || c == '=' || c == '"' || c == '\'' ||
         c == '#' || c == '\\';
}

// Each escaped byte becomes "%" and two upper-case hex digits, so "a|b" gives "a%7Cb" and a space
// gives "%20". Bytes of multibyte UTF-8 are 0x80 or above, so they pass raw. Because "#" is
// escaped, no written preset line starts with "#" and is taken for a comment.
std::string EscapeName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (Escaped(c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out += ch;
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Refuses any raw byte that EscapeName would have escaped, so a name piece holding a bare space or
// quote is not a name. Hex digits of either case are accepted.
std::optional<std::string> UnescapeName(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      if (Escaped(static_cast<unsigned char>(text[i]))) return std::nullopt;
      out += text[i];
      continue;
    }
    // A "%" needs two more characters; if index i + 2 is past the end, the escape is truncated.
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

// Up to 40 bytes of a line for a note, anything but printable ASCII as "?".
std::string Quote(std::string_view s) {
  std::string out;
  for (char c : s.substr(0, 40)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
  return "\"" + out + (s.size() > 40 ? "...\"" : "\"");
}

// The 27 numbers of a lighting, in the file's order.
constexpr std::size_t kFields = 27;

// from_chars must consume the whole text, so a "+" sign, leading blanks or trailing characters
// fail, as does a value beyond int or outside [min, max].
bool ReadInt(std::string_view text, int min, int max, int& out) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    return false;
  }
  out = value;
  return true;
}

// Only finite values in [0, max] pass, so NaN, infinities and negative values are refused.
bool ReadFloat(std::string_view text, float max, float& out) {
  float value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
      value < 0.0f || value > max) {
    return false;
  }
  out = value;
  return true;
}

// The wheel's marker lines lie within its picture (a few hundred pixels);
// this bound only keeps nonsense out.
constexpr int kMaxMarker = 100000;

// Reads the fields in exactly FormatLine's order. A wrong field count, a bad number or a value out
// of its range gives nullopt. The && chain stops at the first failure, so the later ReadInt calls
// are skipped and l is discarded.
std::optional<Lighting> ReadLighting(const std::vector<std::string_view>& f) {
  if (f.size() != kFields) return std::nullopt;
  Lighting l;
  std::size_t i = 0;
  bool ok = ReadFloat(f[i++], 360.0f, l.wheel.hue) &&
            ReadFloat(f[i++], 100.0f, l.wheel.saturation) &&
            ReadFloat(f[i++], 100.0f, l.wheel.value);
  for (int& m : l.wheel.hueMarker) ok = ok && ReadInt(f[i++], -kMaxMarker, kMaxMarker, m);
  for (int& m : l.wheel.satMarker) ok = ok && ReadInt(f[i++], -kMaxMarker, kMaxMarker, m);
  int capture = 0;
  ok = ok && ReadInt(f[i++], 0, 100, l.brightness) && ReadInt(f[i++], 0, 255, l.interval) &&
       ReadInt(f[i++], 0, 3, l.zoneMask) && ReadInt(f[i++], 0, kModeAuto2, l.mode) &&
       ReadInt(f[i++], 0, kModeAuto2, l.savedMode) && ReadInt(f[i++], 0, 1, capture);
  // Any value other than 0 or 1 has already failed ReadInt, so only 1 means true.
  l.captureSound = capture == 1;
  for (ZoneLighting* z : {&l.left, &l.right}) {
    int r = 0, g = 0, b = 0;
    ok = ok && ReadInt(f[i++], 0, 255, r) && ReadInt(f[i++], 0, 255, g) &&
         ReadInt(f[i++], 0, 255, b) && ReadInt(f[i++], 0, kModeAuto2, z->mode) &&
         ReadInt(f[i++], 0, 255, z->interval);
    // r, g and b were bounded to 0..255 above, so the casts keep their values.
    z->color = Rgb{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
  }
  if (!ok) return std::nullopt;
  return l;
}

std::string FormatFloat(float value) {
  std::array<char, 32> buffer{};
  // The shortest text that reads back to the same float, whatever the locale.
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  // On a to_chars error the field is written as "0", which ReadFloat accepts.
  return ec == std::errc() ? std::string(buffer.data(), end) : std::string("0");
}

// The escaped name holds no "|", so a line always splits back into 28 pieces: the name and kFields
// numbers.
std::string FormatLine(const Preset& p) {
  const Lighting& l = p.lighting;
  std::string line = EscapeName(p.name);
  const auto add = [&line](const std::string& text) { line += '|' + text; };
  const auto num = [&add](int value) { add(std::to_string(value)); };
  add(FormatFloat(l.wheel.hue));
  add(FormatFloat(l.wheel.saturation));
  add(FormatFloat(l.wheel.value));
  for (int m : l.wheel.hueMarker) num(m);
  for (int m : l.wheel.satMarker) num(m);
  num(l.brightness);
  num(l.interval);
  num(l.zoneMask);
  num(l.mode);
  num(l.savedMode);
  num(l.captureSound ? 1 : 0);
  for (const ZoneLighting* z : {&l.left, &l.right}) {
    num(z->color.r);
    num(z->color.g);
    num(z->color.b);
    num(z->mode);
    num(z->interval);
  }
  return line;
}

}  // namespace

// Decodes every code point before trimming, so invalid UTF-8 anywhere, even among the blanks,
// refuses the name. The byte offsets let the trimmed range be cut from the original bytes without
// re-encoding.
std::optional<std::string> PresetNameFrom(std::string_view typed) {
  // Code points with their byte offsets, checked as they are decoded.
  std::vector<std::pair<char32_t, std::size_t>> cps;
  for (std::size_t at = 0; at < typed.size();) {
    std::size_t length = 0;
    const std::optional<char32_t> cp = NextCodePoint(typed.substr(at), length);
    if (!cp) return std::nullopt;
    cps.emplace_back(*cp, at);
    at += length;
  }
  std::size_t first = 0, last = cps.size();
  while (first < last && IsBlank(cps[first].first)) ++first;
  while (last > first && IsBlank(cps[last - 1].first)) --last;
  // Empty input, or input that is all blanks, leaves first == last. For "  ab " first = 2 and last
  // = 4, so begin is offset 2 and end is the offset of the blank at index 4, giving "ab".
  if (first == last || last - first > kMaxPresetNameCodePoints) return std::nullopt;
  for (std::size_t i = first; i < last; ++i) {
    if (IsForbidden(cps[i].first)) return std::nullopt;
  }
  const std::size_t begin = cps[first].second;
  // When nothing is trimmed at the end there is no cps[last], so the end is the text's size.
  const std::size_t end = last < cps.size() ? cps[last].second : typed.size();
  return std::string(typed.substr(begin, end - begin));
}

PresetsRead ParsePresets(std::string_view text) {
  PresetsRead read;
  std::string past;
  // Text over the bound is cut back to its last complete line; with no line feed in the first
  // kMaxPresetsBytes, nothing is parsed. The one note for the remainder is appended after all the
  // line notes.
  if (text.size() > kMaxPresetsBytes) {
    past = "everything past " + std::to_string(kMaxPresetsBytes) + " bytes";
    text = text.substr(0, kMaxPresetsBytes);
    // The cut line is incomplete: it goes with the rest.
    const std::size_t lastEnd = text.rfind('\n');
    text = lastEnd == std::string_view::npos ? std::string_view() : text.substr(0, lastEnd + 1);
  }
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Every line is counted, comments and empty ones included, so each note's number matches the
    // line's position in the file.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // a hand edit's line end
    if (line.empty() || line.front() == '#') continue;
    const std::string where = "line " + std::to_string(number) + " " + Quote(line);
    std::vector<std::string_view> pieces;
    // A line with no "|" still gives one piece, the whole line; n bars give n + 1 pieces, empty
    // ones kept.
    for (std::size_t from = 0;;) {
      const std::size_t bar = line.find('|', from);
      pieces.push_back(line.substr(from, bar - from));
      if (bar == std::string_view::npos) break;
      from = bar + 1;
    }
    const std::optional<std::string> raw = UnescapeName(pieces.front());
    const std::optional<std::string> name = raw ? PresetNameFrom(*raw) : std::nullopt;
    // The unescaped name must already be in its kept form. A name with surrounding blanks, a
    // control character or more than kMaxPresetNameCodePoints code points is refused, not trimmed
    // or changed.
    if (!name || *name != *raw) {
      read.ignored.push_back(where + ": not a name");
      continue;
    }
    pieces.erase(pieces.begin());
    const std::optional<Lighting> lighting = ReadLighting(pieces);
    if (!lighting) {
      read.ignored.push_back(where + ": not a lighting");
      continue;
    }
    // Duplicates are tested before the count limit, so a repeated name past kMaxPresets is noted
    // as a repeat; the first occurrence is the one kept.
    bool seen = false;
    for (const Preset& p : read.presets) seen = seen || p.name == *name;
    if (seen) {
      read.ignored.push_back(where + ": a name read before");
      continue;
    }
    if (read.presets.size() == kMaxPresets) {
      read.ignored.push_back(where + ": past " + std::to_string(kMaxPresets) + " presets");
      continue;
    }
    read.presets.push_back({*name, *lighting});
  }
  if (!past.empty()) read.ignored.push_back(past);
  return read;
}

// Reads 4096-byte chunks until a short read or until the text exceeds kMaxPresetsBytes, which lets
// ParsePresets see that the bound was passed. A read error still parses what arrived and adds one
// note.
PresetsRead ReadPresetsFrom(std::FILE* stream) {
  std::string text;
  char buffer[4096];
  while (text.size() <= kMaxPresetsBytes) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, stream);
    text.append(buffer, n);
    if (n < sizeof buffer) break;
  }
  PresetsRead read = ParsePresets(text);
  if (std::ferror(stream)) read.ignored.push_back("the rest: a read error");
  return read;
}

PresetsRead ReadPresetsFile(const std::string& path) {
  struct stat st {};
  // A missing file gives no presets and no note. Any other stat failure, a non-regular file or a
  // failed open gives one note with the reason.
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    PresetsRead read;
    read.ignored.push_back(std::string("the file: ") + std::strerror(errno));
    return read;
  }
  if (!S_ISREG(st.st_mode)) {
    PresetsRead read;
    read.ignored.push_back("the file: not a regular file");
    return read;
  }
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  if (!stream) {
    PresetsRead read;
    read.ignored.push_back(std::string("the file: ") + std::strerror(errno));
    return read;
  }
  PresetsRead read = ReadPresetsFrom(stream);
  std::fclose(stream);
  return read;
}

// The leading "#" line is skipped as a comment when the text is read back.
std::string FormatPresets(const std::vector<Preset>& presets) {
  std::string text =
      "# Lumora's presets: one a line, the name (%XX for its special bytes), then the lighting\n";
  for (const Preset& p : presets) text += FormatLine(p) + "\n";
  return text;
}

SettingsIoError WritePresetsFile(const std::string& path, const std::vector<Preset>& presets) {
  return WriteSettingsLine(path, FormatPresets(presets));
}
