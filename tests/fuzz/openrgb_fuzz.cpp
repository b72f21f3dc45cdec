// A client's bytes to the OpenRGB SDK server as untrusted input: the packet
// reader cuts the stream the same way whatever the chunks it arrives in,
// never hands out a payload over its bound, stays failed once failed, and
// every request decoder of every client version takes any payload without
// reading past it; what a decoder accepts stays within the payload's size.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "openrgb/packet_reader.h"
#include "openrgb/pad_controller.h"
#include "openrgb/protocol.h"
#include "openrgb/requests.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}

struct Cut {
  std::vector<orgb::Packet> packets;
  orgb::PacketReader::Status end;
};

// The stream fed in chunks of `chunk` bytes (0: all at once).
Cut Read(std::span<const uint8_t> stream, std::size_t chunk) {
  orgb::PacketReader reader;
  Cut cut{{}, orgb::PacketReader::Status::kNeedMore};
  const std::size_t step = chunk == 0 ? stream.size() + 1 : chunk;
  for (std::size_t at = 0; at < stream.size() || at == 0; at += step) {
    reader.Feed(stream.subspan(at, std::min(step, stream.size() - at)));
    orgb::Packet p;
    while ((cut.end = reader.Next(p)) == orgb::PacketReader::Status::kPacket) {
      Check(p.payload.size() <= orgb::kMaxRequestPayload);
      cut.packets.push_back(p);
    }
    if (cut.end != orgb::PacketReader::Status::kNeedMore) {
      orgb::Packet again;
      Check(reader.Next(again) == cut.end);  // failed stays failed
      break;
    }
    if (stream.empty()) break;
  }
  return cut;
}

void Decode(const orgb::Packet& p) {
  const std::span<const uint8_t> payload(p.payload);
  Check(orgb::DecodeBareString(payload).size() <= orgb::kMaxNameBytes);
  if (const auto v = orgb::DecodeVersion(payload)) Check(payload.empty() || payload.size() == 4);
  if (const auto s = orgb::DecodeUpdateSingleLed(payload)) Check(payload.size() >= 8);
  for (uint32_t version = 0; version <= orgb::kServerProtocolVersion + 1; ++version) {
    if (const auto leds = orgb::DecodeUpdateLeds(payload, version)) {
      Check(6 + leds->colors.size() * orgb::kColorSize <= payload.size());
      const orgb::ZoneColors after = orgb::ColorsAfter({}, 0, leds->colors);
      (void)after;
    }
    if (const auto zone = orgb::DecodeUpdateZoneLeds(payload, version)) {
      Check(10 + zone->colors.size() * orgb::kColorSize <= payload.size());
    }
    if (const auto mode = orgb::DecodeUpdateMode(payload, version)) {
      Check(mode->colors.size() * orgb::kColorSize <= payload.size());
      orgb::LightingForMode(Lighting{}, *mode);
    }
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> stream(data, size);
  const Cut whole = Read(stream, 0);
  // The same packets and the same end, byte by byte and in odd chunks.
  for (std::size_t chunk : {std::size_t{1}, std::size_t{7}}) {
    const Cut cut = Read(stream, chunk);
    Check(cut.end == whole.end && cut.packets.size() == whole.packets.size());
    for (std::size_t i = 0; i < cut.packets.size(); ++i) {
      Check(cut.packets[i].id == whole.packets[i].id &&
            cut.packets[i].deviceIndex == whole.packets[i].deviceIndex &&
            cut.packets[i].payload == whole.packets[i].payload);
    }
  }
  for (const orgb::Packet& p : whole.packets) Decode(p);
  return 0;
}
