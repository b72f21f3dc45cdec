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
// Main item tags.
constexpr uint8_t kTagInput = 0x8;
// Global item tags.
constexpr uint8_t kTagReportSize = 0x7;   // bits per field
constexpr uint8_t kTagReportId = 0x8;     // 1..255
constexpr uint8_t kTagReportCount = 0x9;  // number of fields
constexpr uint8_t kTagPush = 0xA;
constexpr uint8_t kTagPop = 0xB;

constexpr std::size_t kMaxPushDepth = 16;
constexpr uint64_t kMaxLength = 65535;

struct GlobalState {
  uint64_t reportSize = 0;   // bits
  uint64_t reportCount = 0;
  uint32_t reportId = 0;     // 0: before any Report ID item
};

}  // namespace

bool ParseHidReportDescriptor(const uint8_t* data, std::size_t size, HidDescriptorSummary& out) {
  out = HidDescriptorSummary{};
  // Input bits per report id (index 0: reports declared without an id).
  std::array<uint64_t, 256> inputBits{};
  std::array<GlobalState, kMaxPushDepth> stack{};
  std::size_t depth = 0;
  GlobalState g;
  bool numbered = false;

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
        case kTagReportSize: g.reportSize = value; break;
        case kTagReportCount: g.reportCount = value; break;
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
        default: break;
      }
    } else if (type == kTypeMain && tag == kTagInput) {
      uint64_t& bits = inputBits[g.reportId];
      // Both factors are below 2^32, so the product fits; the sum is capped
      // so that it cannot wrap however many items follow.
      bits = std::min<uint64_t>(bits + g.reportSize * g.reportCount, kMaxLength * 8);
    }
  }

  uint64_t largestBytes = 0;
  bool anyInput = false;
  for (uint64_t bits : inputBits) {
    if (bits == 0) continue;
    anyInput = true;
    largestBytes = std::max(largestBytes, (bits + 7) / 8);
  }
  out.numbered = numbered;
  if (anyInput) out.inputReportLength = static_cast<uint16_t>(std::min(largestBytes + 1, kMaxLength));
  return true;
}

}  // namespace plat
