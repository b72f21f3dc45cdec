#include "platform/linux/hid_descriptor.h"

#include <algorithm>
#include <array>

namespace plat {
namespace {

// Item prefix byte: bits 0-1 data size code (0, 1, 2 or 4 bytes), bits 2-3
// type, bits 4-7 tag.
constexpr uint8_t kLongItemPrefix = 0xFE;  // long item: size byte, tag byte, data
constexpr uint8_t kTypeMain = 0;
constexpr uint8_t kTypeGlobal = 1;
constexpr uint8_t kTypeLocal = 2;
// Main item tags.
constexpr uint8_t kTagInput = 0x8;
constexpr uint8_t kTagOutput = 0x9;
constexpr uint8_t kTagCollection = 0xA;
constexpr uint8_t kTagEndCollection = 0xC;
// Global item tags.
constexpr uint8_t kTagUsagePage = 0x0;
constexpr uint8_t kTagReportSize = 0x7;   // bits per field
constexpr uint8_t kTagReportId = 0x8;     // 1..255
constexpr uint8_t kTagReportCount = 0x9;  // number of fields
constexpr uint8_t kTagPush = 0xA;
constexpr uint8_t kTagPop = 0xB;
// Local item tags.
constexpr uint8_t kTagUsage = 0x0;

// Usages that make a collection the system's input device.
constexpr uint32_t kPageGenericDesktop = 0x01;
constexpr uint32_t kUsageMouse = 0x02;
constexpr uint32_t kUsageKeyboard = 0x06;

constexpr std::size_t kMaxPushDepth = 16;
constexpr uint32_t kMaxCollectionDepth = 64;
constexpr uint64_t kMaxLength = 65535;

struct GlobalState {
  uint64_t reportSize = 0;  // bits
  uint64_t reportCount = 0;
  uint32_t reportId = 0;  // 0: before any Report ID item
  uint32_t usagePage = 0;
};

// Largest report of one direction in bytes, report-id byte included; 0 when
// there is none.
uint16_t LengthOf(const std::array<uint64_t, 256>& bits) {
  uint64_t largestBytes = 0;
  bool any = false;
  for (uint64_t b : bits) {
    if (b == 0) continue;
    any = true;
    largestBytes = std::max(largestBytes, (b + 7) / 8);
  }
  return any ? static_cast<uint16_t>(std::min(largestBytes + 1, kMaxLength)) : 0;
}

}  // namespace

bool ParseHidReportDescriptor(const uint8_t* data, std::size_t size, HidDescriptorSummary& out) {
  out = HidDescriptorSummary{};
  // Report bits per report id (index 0: reports declared without an id).
  std::array<uint64_t, 256> inputBits{};
  std::array<uint64_t, 256> outputBits{};
  std::array<GlobalState, kMaxPushDepth> stack{};
  std::size_t depth = 0;
  GlobalState g;
  bool numbered = false;
  // The first Usage since the last main item (locals end with each main
  // item): full 32-bit usage, page in the high half.
  bool haveUsage = false;
  uint32_t usage = 0;
  uint32_t collectionDepth = 0;

  std::size_t pos = 0;
  while (pos < size) {
    const uint8_t prefix = data[pos];
    if (prefix == kLongItemPrefix) {
      if (size - pos < 3) return false;
      const std::size_t dataSize = data[pos + 1];
      if (size - pos - 3 < dataSize) return false;
      pos += 3 + dataSize;  // long items carry nothing we need
      continue;
    }
    const std::size_t sizeCode = prefix & 0x3;
    const std::size_t dataSize = sizeCode == 3 ? 4 : sizeCode;
    const uint8_t type = (prefix >> 2) & 0x3;
    const uint8_t tag = (prefix >> 4) & 0xF;
    if (size - pos - 1 < dataSize) return false;
    uint32_t value = 0;  // unsigned little-endian item data
    for (std::size_t i = 0; i < dataSize; ++i) value |= uint32_t{data[pos + 1 + i]} << (8 * i);
    pos += 1 + dataSize;

    if (type == kTypeGlobal) {
      switch (tag) {
        case kTagUsagePage:
          g.usagePage = value;
          break;
        case kTagReportSize:
          g.reportSize = value;
          break;
        case kTagReportCount:
          g.reportCount = value;
          break;
        case kTagReportId:
          if (value == 0 || value > 255) return false;
          g.reportId = value;
          numbered = true;
          break;
        case kTagPush:
          if (depth == kMaxPushDepth) return false;
          stack[depth++] = g;
          break;
        case kTagPop:
          if (depth == 0) return false;
          g = stack[--depth];
          break;
        default:
          break;
      }
    } else if (type == kTypeLocal) {
      if (tag == kTagUsage && !haveUsage) {
        haveUsage = true;
        // A 4-byte usage carries its own page; a shorter one takes the
        // current Usage Page.
        usage = dataSize == 4 ? value : (g.usagePage << 16) | (value & 0xFFFF);
      }
    } else if (type == kTypeMain) {
      if (tag == kTagInput || tag == kTagOutput) {
        uint64_t& bits = (tag == kTagInput ? inputBits : outputBits)[g.reportId];
        // Both factors are below 2^32, so the product fits; the sum is capped
        // so that it cannot wrap however many items follow.
        bits = std::min<uint64_t>(bits + g.reportSize * g.reportCount, kMaxLength * 8);
      } else if (tag == kTagCollection) {
        if (collectionDepth == kMaxCollectionDepth) return false;
        if (collectionDepth == 0) {
          ++out.topLevelCollections;
          const uint32_t page = usage >> 16;
          const uint32_t id = usage & 0xFFFF;
          if (haveUsage && page == kPageGenericDesktop &&
              (id == kUsageKeyboard || id == kUsageMouse))
            ++out.keyboardOrMouseCollections;
        }
        ++collectionDepth;
      } else if (tag == kTagEndCollection) {
        if (collectionDepth == 0) return false;
        --collectionDepth;
      }
      haveUsage = false;  // local items end with every main item
      usage = 0;
    }
  }

  out.numbered = numbered;
  out.inputReportLength = LengthOf(inputBits);
  out.outputReportLength = LengthOf(outputBits);
  return true;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses exactly `digits` hex digits at text[pos].
bool ParseHex(std::string_view text, std::size_t pos, std::size_t digits, uint32_t& out) {
  if (pos > text.size() || digits > text.size() - pos) return false;
  out = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int d = HexDigit(text[pos + i]);
    if (d < 0) return false;
    out = out * 16 + static_cast<uint32_t>(d);
  }
  return true;
}

// A decimal number of 1 to 9 digits.
bool ParseDecimal(std::string_view text, unsigned& out) {
  if (text.empty() || text.size() > 9) return false;
  out = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

}  // namespace

bool ParseHidUeventId(std::string_view uevent, uint16_t& vendor, uint16_t& product) {
  static constexpr std::string_view kKey = "HID_ID=";
  std::size_t at = 0;
  while (at < uevent.size()) {
    const std::size_t end = std::min(uevent.find('\n', at), uevent.size());
    const std::string_view line = uevent.substr(at, end - at);
    if (line.starts_with(kKey)) {
      const std::string_view id = line.substr(kKey.size());
      uint32_t bus = 0, v = 0, p = 0;
      if (id.size() != 4 + 1 + 8 + 1 + 8) return false;
      if (!ParseHex(id, 0, 4, bus) || id[4] != ':' || !ParseHex(id, 5, 8, v) || id[13] != ':' ||
          !ParseHex(id, 14, 8, p))
        return false;
      if (v > 0xFFFF || p > 0xFFFF) return false;
      vendor = static_cast<uint16_t>(v);
      product = static_cast<uint16_t>(p);
      return true;
    }
    at = end + 1;
  }
  return false;
}

bool ParseDevNumber(std::string_view text, unsigned& major, unsigned& minor) {
  if (text.ends_with('\n')) text.remove_suffix(1);
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  return ParseDecimal(text.substr(0, colon), major) && ParseDecimal(text.substr(colon + 1), minor);
}

}  // namespace plat
