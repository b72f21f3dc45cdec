/*
 * Turns a client's request payload into plain values by reading it field by field with ByteReader.
 * A decoder reads every field first and checks Ok() only once at the end, because a failed read
 * keeps failing and returns zeros. Each colour list goes through Colors, which checks that its
 * count fits the bytes left. Where a block carries its own size, InnerSizeAccepted compares that
 * size with the payload's length.
 */
#include "openrgb/requests.h"

#include <algorithm>

#include "openrgb/protocol.h"
#include "openrgb/wire.h"

namespace orgb {
namespace {
// The inner size (a block's first u32, counting itself) must be the packet's
// payload size, except from an old client (the legacy slip).
bool InnerSizeAccepted(uint32_t inner, std::size_t payloadSize, uint32_t clientVersion) {
  // When the payload is shorter than four bytes, `inner` is 0, but the reader's failed state
  // rejects the request anyway.
  return inner == payloadSize || clientVersion <= kLastLegacyVersion;
}

std::optional<std::vector<Rgb>> Colors(ByteReader& r) {
  const uint16_t n = r.U16();
  // Checked before reserve() so that a large count backed by few bytes never allocates; n = 3
  // needs 3 * kColorSize bytes left. After an earlier failed read, Left() is 0 and n is 0, so the
  // decoder's Ok() check is what rejects it.
  if (r.Left() < std::size_t{n} * kColorSize) return std::nullopt;
  std::vector<Rgb> colors;
  colors.reserve(n);
  for (uint16_t i = 0; i < n; ++i) colors.push_back(r.Color());
  return colors;
}
}  // namespace

std::string DecodeBareString(std::span<const uint8_t> payload) {
  // With no NUL, `end` is payload.end() and the whole payload is kept.
  const auto end = std::find(payload.begin(), payload.end(), uint8_t{0});
  std::string s(payload.begin(), end);
  if (s.size() > kMaxNameBytes) s.resize(kMaxNameBytes);
  return s;
}

std::optional<uint32_t> DecodeVersion(std::span<const uint8_t> payload) {
  if (payload.empty()) return 0;
  // Any other length, such as 5 bytes, is malformed.
  if (payload.size() != 4) return std::nullopt;
  return ReadU32At(payload, 0);
}

std::optional<LedColors> DecodeUpdateLeds(std::span<const uint8_t> payload,
                                          uint32_t clientVersion) {
  ByteReader r(payload);
  const uint32_t inner = r.U32();
  std::optional<std::vector<Rgb>> colors = Colors(r);
  if (!r.Ok() || !colors || !InnerSizeAccepted(inner, payload.size(), clientVersion)) {
    return std::nullopt;
  }
  // Zone 0: this request names no zone.
  return LedColors{0, std::move(*colors)};
}

std::optional<LedColors> DecodeUpdateZoneLeds(std::span<const uint8_t> payload,
                                              uint32_t clientVersion) {
  ByteReader r(payload);
  const uint32_t inner = r.U32();
  const uint32_t zone = r.U32();
  std::optional<std::vector<Rgb>> colors = Colors(r);
  if (!r.Ok() || !colors || !InnerSizeAccepted(inner, payload.size(), clientVersion)) {
    return std::nullopt;
  }
  return LedColors{zone, std::move(*colors)};
}

std::optional<SingleLed> DecodeUpdateSingleLed(std::span<const uint8_t> payload) {
  ByteReader r(payload);
  SingleLed s;
  // No size prefix and no version dependence; bytes after the colour are not checked.
  s.led = r.I32();
  s.color = r.Color();
  if (!r.Ok()) return std::nullopt;
  return s;
}

std::optional<ModeUpdate> DecodeUpdateMode(std::span<const uint8_t> payload,
                                           uint32_t clientVersion) {
  ByteReader r(payload);
  const uint32_t inner = r.U32();
  ModeUpdate m;
  m.index = r.I32();
  (void)r.String();  // the name: the index says which mode
  (void)r.I32();     // value
  m.flags = r.U32();
  r.Skip(8);                                           // speed min, max
  // Clients below kVersionBrightness have no brightness range or value, so `brightness` stays 0
  // for them.
  if (clientVersion >= kVersionBrightness) r.Skip(8);  // brightness min, max
  r.Skip(8);                                           // colours min, max
  m.speed = r.U32();
  if (clientVersion >= kVersionBrightness) m.brightness = r.U32();
  (void)r.U32();  // direction
  m.colorMode = r.U32();
  std::optional<std::vector<Rgb>> colors = Colors(r);
  if (!r.Ok() || !colors || !InnerSizeAccepted(inner, payload.size(), clientVersion)) {
    return std::nullopt;
  }
  m.colors = std::move(*colors);
  return m;
}

}  // namespace orgb
