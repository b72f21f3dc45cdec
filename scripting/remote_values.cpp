/*
 * Turns the scripting words into values and back. The Parse and Name functions take only the exact
 * lower-case spellings of the tables in remote_values.h. The ReadTyped functions fold ASCII case
 * through IndexIgnoringCase and SameIgnoringCase and accept extra colour forms. A table position
 * is the value: a mode is its index, a zone mask its index plus one. ReadTypedColor rewrites the
 * 0x form as #rrggbb for ParseColor, so both forms share one hex check.
 */
#include "scripting/remote_values.h"

#include <cctype>

namespace remote {

namespace {
// Puts ", " only between names, so an empty list gives an empty string.
std::string Join(const auto& names) {
  std::string out;
  for (std::string_view name : names) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

// Both lower case after folding ASCII letters; other bytes compared as they are.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  // Strings of different lengths can never match, and this check also keeps the loop's index
  // inside b.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Returns the index of the first name equal to text in any case; names only needs size() and [].
std::optional<int> IndexIgnoringCase(std::string_view text, const auto& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (SameIgnoringCase(text, names[i])) return static_cast<int>(i);
  }
  return std::nullopt;
}

// Gives the value 0..15 of one hexadecimal digit of either case, and -1 for any other byte, which
// every caller treats as a rejection.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<int> ParseMode(std::string_view text) {
  for (std::size_t i = 0; i < kModeNames.size(); ++i) {
    if (text == kModeNames[i]) return static_cast<int>(i);
  }
  return std::nullopt;
}

std::string_view ModeName(int mode) {
  if (mode < 0 || mode >= static_cast<int>(kModeNames.size())) return kUnknownMode;
  return kModeNames[static_cast<std::size_t>(mode)];
}

std::optional<int> ParseZones(std::string_view text) {
  for (std::size_t i = 0; i < kZoneNames.size(); ++i) {
    // The index plus one is the mask: "right" at 0 gives 1, "left" at 1 gives 2, "both" at 2 gives
    // 3.
    if (text == kZoneNames[i]) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

std::string_view ZonesName(int mask) {
  if (mask < 1 || mask > 3) return kNoZones;
  return kZoneNames[static_cast<std::size_t>(mask - 1)];
}

std::optional<Rgb> ParseColor(std::string_view text) {
  // Needs exactly seven bytes starting with '#': "#1a2B3c" passes, while "#abc" and "1a2b3c" do
  // not.
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  int channels[3] = {};
  for (int i = 0; i < 3; ++i) {
    const int high = HexDigit(text[1 + 2 * i]);
    const int low = HexDigit(text[2 + 2 * i]);
    if (high < 0 || low < 0) return std::nullopt;
    // Pair i is bytes 1+2i and 2+2i, so "#1a2b3c" gives 0x1a = 26, 0x2b = 43 and 0x3c = 60.
    channels[i] = high * 16 + low;
  }
  return Rgb{channels[0], channels[1], channels[2]};
}

std::string FormatColor(Rgb color) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out = "#";
  for (int c : {color.r, color.g, color.b}) {
    // Clamping keeps both digit indexes inside kDigits: 300 prints as ff and -5 as 00.
    c = c < 0 ? 0 : (c > 255 ? 255 : c);
    out += kDigits[c / 16];
    out += kDigits[c % 16];
  }
  return out;
}

std::optional<unsigned> ParseNumber(std::string_view text, unsigned max) {
  if (text.empty()) return std::nullopt;
  unsigned long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // With max 100, "0100" reads 0, 1, 10, 100 and passes, and "101" fails at its last digit;
    // leading zeros are accepted.
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > max) return std::nullopt;  // also stops any overflow
  }
  return static_cast<unsigned>(value);
}

std::optional<bool> ParseOnOff(std::string_view text) {
  if (text == "on") return true;
  if (text == "off") return false;
  return std::nullopt;
}

std::optional<std::string_view> PropertyName(std::string_view text) {
  // Returns the table's own string, so the caller gets the interface's spelling rather than the
  // typed one.
  if (const auto i = IndexIgnoringCase(text, kPropertyNames)) {
    return kPropertyNames[static_cast<std::size_t>(*i)];
  }
  return std::nullopt;
}

std::string ModeList() { return Join(kModeNames); }
std::string ZoneList() { return Join(kZoneNames); }

std::optional<int> ReadTypedMode(std::string_view text) {
  return IndexIgnoringCase(text, kModeNames);
}

std::optional<int> ReadTypedZones(std::string_view text) {
  const auto i = IndexIgnoringCase(text, kZoneNames);
  if (!i) return std::nullopt;
  // Uses the same index-to-mask step as ParseZones: "LEFT" is at index 1 and gives 2.
  return *i + 1;
}

std::optional<bool> ReadTypedOnOff(std::string_view text) {
  if (SameIgnoringCase(text, "on")) return true;
  if (SameIgnoringCase(text, "off")) return false;
  return std::nullopt;
}

std::optional<Rgb> ReadTypedColor(std::string_view text) {
  // In the short form each digit d becomes d*17, so #f80 reads 255, 136, 0.
  if (text.size() == 4 && text[0] == '#') {
    int channels[3] = {};
    for (int i = 0; i < 3; ++i) {
      const int digit = HexDigit(text[1 + i]);
      if (digit < 0) return std::nullopt;
      channels[i] = digit * 17;  // 0xf -> 0xff
    }
    return Rgb{channels[0], channels[1], channels[2]};
  }
  if (text.size() == 8 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    // Replacing "0x" with "#" hands the six digits to ParseColor, which checks them: "0X00ff00"
    // becomes "#00ff00".
    return ParseColor("#" + std::string(text.substr(2)));
  }
  // The exact #rrggbb form is tried before the names.
  if (const auto color = ParseColor(text)) return color;
  for (const NamedColor& named : kColorNames) {
    if (SameIgnoringCase(text, named.name)) return named.color;
  }
  return std::nullopt;
}

// Builds the list from kColorNames in table order, so the message follows the table when it
// changes.
std::string TypedColorForms() {
  std::string names;
  for (const NamedColor& named : kColorNames) {
    if (!names.empty()) names += ", ";
    names += named.name;
  }
  return "a colour #rrggbb, #rgb, 0xrrggbb or one of " + names;
}

}  // namespace remote
