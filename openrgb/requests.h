// What a client's requests carry, decoded from their payloads with every
// length checked against the payload. Each decoder returns nothing for a
// malformed payload (the session then closes the client). The slips of old
// clients that OpenRGB's legacy option accepts are accepted here for clients
// of version kLastLegacyVersion and below: an inner size that disagrees with
// the packet's (npm `openrgb` 0.1.2 sends 2+4n where the packet has 6+4n).
// A name without its terminating NUL is accepted from every client.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lighting/color.h"

namespace orgb {

// The longest client or profile name kept (bytes); a longer one is cut.
inline constexpr std::size_t kMaxNameBytes = 256;

// A bare string payload (client name, profile name): up to the first NUL, or
// all of it when there is none; cut at kMaxNameBytes.
std::string DecodeBareString(std::span<const uint8_t> payload);

// The version a client asks for or its controller-data request names: a u32,
// or 0 when the payload is empty (a version-0 client's request).
std::optional<uint32_t> DecodeVersion(std::span<const uint8_t> payload);

struct LedColors {
  uint32_t zone = 0;  // kUpdateZoneLeds only
  std::vector<Rgb> colors;
};
// kUpdateLeds: u32 size, u16 n, n colours.
std::optional<LedColors> DecodeUpdateLeds(std::span<const uint8_t> payload, uint32_t clientVersion);
// kUpdateZoneLeds: u32 size, u32 zone, u16 n, n colours.
std::optional<LedColors> DecodeUpdateZoneLeds(std::span<const uint8_t> payload,
                                              uint32_t clientVersion);

struct SingleLed {
  int32_t led = 0;
  Rgb color;
};
// kUpdateSingleLed: i32 LED index, colour.
std::optional<SingleLed> DecodeUpdateSingleLed(std::span<const uint8_t> payload);

struct ModeUpdate {
  int32_t index = 0;
  uint32_t flags = 0;
  uint32_t speed = 0;
  uint32_t brightness = 0;  // version 3+, else 0
  uint32_t colorMode = 0;
  std::vector<Rgb> colors;
};
// kUpdateMode, kSaveMode: u32 size, i32 mode index, the mode block as the
// client's version lays it out.
std::optional<ModeUpdate> DecodeUpdateMode(std::span<const uint8_t> payload,
                                           uint32_t clientVersion);

}  // namespace orgb
