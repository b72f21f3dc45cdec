/*
 * Turns the SDK's controller description and the small reply payloads into wire bytes through a
 * ByteWriter. EncodeControllerData writes the fields in the order the protocol gives, adding each
 * versioned field only for a client whose version has it, and fills in the leading size last.
 * EncodeProfileList uses the same size-first layout. EncodePacket then puts the 16-byte header in
 * front of any of these payloads.
 */
#include "openrgb/controller.h"

#include <algorithm>

#include "openrgb/protocol.h"
#include "openrgb/wire.h"

namespace orgb {

// Worked example: flags 0x201 (has speed, automatic save) give 0x001 for a version 2 client, and
// 0x201 for version 3 or later.
uint32_t FlagsForVersion(uint32_t flags, uint32_t version) {
  return version >= kVersionBrightness ? flags : flags & ~kModeFlagsFromVersion3;
}

std::vector<uint8_t> EncodeControllerData(const Controller& c, uint32_t version) {
  // A client that offers version 6 or higher gets version 5's layout, the newest one written here.
  version = std::min(version, kServerProtocolVersion);
  ByteWriter w;
  // The size is only known at the end, so a zero holds its place until PatchU32 below writes it.
  w.U32(0);  // data_size, patched below: it counts its own 4 bytes
  w.I32(c.type);
  w.String(c.name);
  if (version >= kVersionVendor) w.String(c.vendor);
  w.String(c.description);
  w.String(c.version);
  w.String(c.serial);
  w.String(c.location);
  w.U16(static_cast<uint16_t>(c.modes.size()));
  w.I32(c.activeMode);
  for (const Mode& m : c.modes) {
    w.String(m.name);
    w.I32(m.value);
    w.U32(FlagsForVersion(m.flags, version));
    w.U32(m.speedMin);
    w.U32(m.speedMax);
    // Before version 3 the brightness bounds are left out, so the colour bounds follow the speed
    // bounds directly.
    if (version >= kVersionBrightness) {
      w.U32(m.brightnessMin);
      w.U32(m.brightnessMax);
    }
    w.U32(m.colorsMin);
    w.U32(m.colorsMax);
    w.U32(m.speed);
    if (version >= kVersionBrightness) w.U32(m.brightness);
    w.U32(m.direction);
    w.U32(m.colorMode);
    w.U16(static_cast<uint16_t>(m.colors.size()));
    for (const Rgb& color : m.colors) w.Color(color);
  }
  w.U16(static_cast<uint16_t>(c.zones.size()));
  for (const Zone& z : c.zones) {
    w.String(z.name);
    w.I32(z.type);
    w.U32(z.ledsMin);
    w.U32(z.ledsMax);
    w.U32(z.ledsCount);
    w.U16(0);                                   // matrix map length: no matrix
    if (version >= kVersionSegments) w.U16(0);  // segment count: none
    if (version >= kVersionZoneFlags) w.U32(z.flags);
  }
  w.U16(static_cast<uint16_t>(c.leds.size()));
  for (const Led& l : c.leds) {
    w.String(l.name);
    w.U32(l.value);
  }
  w.U16(static_cast<uint16_t>(c.colors.size()));
  for (const Rgb& color : c.colors) w.Color(color);
  // Only version 5 ends the block with an empty alternate-name list and the controller flags.
  if (version >= kVersionZoneFlags) {
    w.U16(0);  // LED alternate names: none
    w.U32(c.flags);
  }
  // Size() counts every byte written, the size field's own 4 included.
  w.PatchU32(0, static_cast<uint32_t>(w.Size()));
  return w.Take();
}

std::vector<uint8_t> EncodePacket(uint32_t deviceIndex, uint32_t id,
                                  std::span<const uint8_t> payload) {
  ByteWriter w;
  w.Bytes(kMagic);
  w.U32(deviceIndex);
  w.U32(id);
  w.U32(static_cast<uint32_t>(payload.size()));
  w.Bytes(payload);
  return w.Take();
}

std::vector<uint8_t> EncodeU32Payload(uint32_t value) {
  ByteWriter w;
  w.U32(value);
  return w.Take();
}

std::vector<uint8_t> EncodeProfileList(const std::vector<std::string>& names) {
  ByteWriter w;
  // Worked example: an empty list is 4 size bytes plus a 2-byte count, so the patched size is 6.
  w.U32(0);  // data_size, counting itself
  w.U16(static_cast<uint16_t>(names.size()));
  for (const std::string& n : names) w.String(n);
  w.PatchU32(0, static_cast<uint32_t>(w.Size()));
  return w.Take();
}

}  // namespace orgb
