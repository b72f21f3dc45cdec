// One controller as the SDK describes it (OpenRGB's RGBController), and the
// bytes of its description ("controller data") for each protocol version,
// besides the small replies of the other requests.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lighting/color.h"

namespace orgb {

struct Mode {
  std::string name;
  int32_t value = 0;  // the device's own number for it; clients only echo it
  uint32_t flags = 0;
  uint32_t speedMin = 0, speedMax = 0;  // speedMin is the slowest; it may be the larger
  uint32_t brightnessMin = 0, brightnessMax = 0;
  uint32_t colorsMin = 0, colorsMax = 0;
  uint32_t speed = 0;
  uint32_t brightness = 0;
  uint32_t direction = 0;
  uint32_t colorMode = 0;
  std::vector<Rgb> colors;  // mode-specific colours
};

struct Zone {
  std::string name;
  int32_t type = 0;
  uint32_t ledsMin = 0, ledsMax = 0, ledsCount = 0;
  uint32_t flags = 0;  // version 5+
};

struct Led {
  std::string name;
  uint32_t value = 0;
};

struct Controller {
  int32_t type = 0;
  std::string name, vendor, description, version, serial, location;
  std::vector<Mode> modes;
  int32_t activeMode = 0;
  std::vector<Zone> zones;
  std::vector<Led> leds;
  std::vector<Rgb> colors;  // one per LED
  uint32_t flags = 0;       // version 5+
};

// The mode flags a client of `version` is sent: the bits its version defines.
uint32_t FlagsForVersion(uint32_t flags, uint32_t version);

// The payload of a controller-data reply for a client of `version` (0..5; a
// larger one is formatted as 5): u32 size of the whole block (itself
// included), then the fields the version has.
std::vector<uint8_t> EncodeControllerData(const Controller& c, uint32_t version);

// A whole packet: header (magic, device index, id, payload size) and payload.
std::vector<uint8_t> EncodePacket(uint32_t deviceIndex, uint32_t id,
                                  std::span<const uint8_t> payload);
// Payloads of the replies.
std::vector<uint8_t> EncodeU32Payload(uint32_t value);  // count, protocol version
std::vector<uint8_t> EncodeProfileList(const std::vector<std::string>& names);

}  // namespace orgb
