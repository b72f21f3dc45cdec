// The SDK's wire format: the controller data of every protocol version
// against golden bytes (laid out independently from the protocol's
// description), the replies' framing, the packet reader on any cut of a
// stream, the request decoders with old clients' slips, and what the SDK's
// modes and LED colours mean for the pad's lighting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "openrgb/controller.h"
#include "openrgb/packet_reader.h"
#include "openrgb/pad_controller.h"
#include "openrgb/protocol.h"
#include "openrgb/requests.h"

namespace {
using Bytes = std::vector<uint8_t>;

// Reads two hex digits per byte and ignores a trailing odd digit: "0a0b" gives {0x0a, 0x0b}, "0a0"
// gives {0x0a}, and an empty string gives no bytes. A pair that std::stoi cannot parse throws,
// which fails the test that called it.
Bytes Hex(const std::string& hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// Interval 50, Breathe, left red, right (0, 128, 255).
Lighting SampleLighting() {
  // The golden controller data below is encoded from this lighting, so changing a field here can
  // change every expected byte string. Both zones carry the same mode and interval as the whole
  // pad.
  Lighting l;
  l.mode = kModeBreathe;
  l.interval = 50;
  l.left = {{255, 0, 0}, kModeBreathe, 50};
  l.right = {{0, 0x80, 0xff}, kModeBreathe, 50};
  return l;
}

// Pairs a protocol version with the controller data expected for it, written as hex.
struct GoldenCase {
  uint32_t version;
  const char* hex;
};

// Encodes one controller at versions 0 to 5 and compares the bytes. The expected strings for
// versions 1 and 2 are identical, while versions 3, 4 and 5 each grow in size. Versions above 5
// must produce the version-5 bytes.
TEST(OpenRgbControllerData, GoldenBytesOfEveryVersion) {
  const GoldenCase cases[] = {
      {0,
       "2a020000070000000b004c756d6f726120506164002c004c696768746564206d6f757365206d617420776974682"
       "06c65"
       "667420616e64207269676874207a6f6e6573000d004c756d6f726120322e302e34000b006c756d6f72612d70616"
       "40012"
       "004c756d6f72612053444b207365727665720007000300000007004469726563740001000000200000000000000"
       "00000"
       "00000000000000000000000000000000000001000000000004004f6666000000000000000000000000000000000"
       "00000"
       "0000000000000000000000000000000000000000070053746174696300010000002000000000000000000000000"
       "00000"
       "000000000000000000000000000100000000000a00427265617468696e67000300000021000000ff00000000000"
       "00000"
       "0000000000000032000000000000000100000000000900466c617368696e67000200000021000000ff000000000"
       "00000"
       "000000000000000032000000000000000100000000000f00537065637472756d204379636c65000400000001000"
       "000ff"
       "00000000000000000000000000000032000000000000000000000000000d005261696e626f77205761766500050"
       "00000"
       "01000000ff0000000000000000000000000000003200000000000000000000000000020005004c6566740000000"
       "00001"
       "000000010000000100000000000600526967687400000000000100000001000000010000000000020005004c656"
       "67400"
       "000000000600526967687400010000000200ff0000000080ff00"},
      {1,
       "33020000070000000b004c756d6f7261205061640007004c756d6f7261002c004c696768746564206d6f7573652"
       "06d61"
       "742077697468206c65667420616e64207269676874207a6f6e6573000d004c756d6f726120322e302e34000b006"
       "c756d"
       "6f72612d7061640012004c756d6f72612053444b207365727665720007000300000007004469726563740001000"
       "00020"
       "00000000000000000000000000000000000000000000000000000001000000000004004f6666000000000000000"
       "00000"
       "0000000000000000000000000000000000000000000000000000000000070053746174696300010000002000000"
       "00000"
       "000000000000000000000000000000000000000000000100000000000a00427265617468696e670003000000210"
       "00000"
       "ff00000000000000000000000000000032000000000000000100000000000900466c617368696e6700020000002"
       "10000"
       "00ff00000000000000000000000000000032000000000000000100000000000f00537065637472756d204379636"
       "c6500"
       "0400000001000000ff00000000000000000000000000000032000000000000000000000000000d005261696e626"
       "f7720"
       "57617665000500000001000000ff000000000000000000000000000000320000000000000000000000000002000"
       "5004c"
       "6566740000000000010000000100000001000000000006005269676874000000000001000000010000000100000"
       "00000"
       "020005004c65667400000000000600526967687400010000000200ff0000000080ff00"},
      {2,
       "33020000070000000b004c756d6f7261205061640007004c756d6f7261002c004c696768746564206d6f7573652"
       "06d61"
       "742077697468206c65667420616e64207269676874207a6f6e6573000d004c756d6f726120322e302e34000b006"
       "c756d"
       "6f72612d7061640012004c756d6f72612053444b207365727665720007000300000007004469726563740001000"
       "00020"
       "00000000000000000000000000000000000000000000000000000001000000000004004f6666000000000000000"
       "00000"
       "0000000000000000000000000000000000000000000000000000000000070053746174696300010000002000000"
       "00000"
       "000000000000000000000000000000000000000000000100000000000a00427265617468696e670003000000210"
       "00000"
       "ff00000000000000000000000000000032000000000000000100000000000900466c617368696e6700020000002"
       "10000"
       "00ff00000000000000000000000000000032000000000000000100000000000f00537065637472756d204379636"
       "c6500"
       "0400000001000000ff00000000000000000000000000000032000000000000000000000000000d005261696e626"
       "f7720"
       "57617665000500000001000000ff000000000000000000000000000000320000000000000000000000000002000"
       "5004c"
       "6566740000000000010000000100000001000000000006005269676874000000000001000000010000000100000"
       "00000"
       "020005004c65667400000000000600526967687400010000000200ff0000000080ff00"},
      {3,
       "87020000070000000b004c756d6f7261205061640007004c756d6f7261002c004c696768746564206d6f7573652"
       "06d61"
       "742077697468206c65667420616e64207269676874207a6f6e6573000d004c756d6f726120322e302e34000b006"
       "c756d"
       "6f72612d7061640012004c756d6f72612053444b207365727665720007000300000007004469726563740001000"
       "00020"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000100000000000"
       "4004f"
       "6666000000000000020000000000000000000000000000000000000000000000000000000000000000000000000"
       "00000"
       "0000000000070053746174696300010000002002000000000000000000000000000000000000000000000000000"
       "00000"
       "000000000000000000000100000000000a00427265617468696e67000300000021020000ff00000000000000000"
       "00000"
       "0000000000000000000000003200000000000000000000000100000000000900466c617368696e6700020000002"
       "10200"
       "00ff00000000000000000000000000000000000000000000003200000000000000000000000100000000000f005"
       "37065"
       "637472756d204379636c65000400000001020000ff0000000000000000000000000000000000000000000000320"
       "00000"
       "00000000000000000000000000000d005261696e626f772057617665000500000001020000ff000000000000000"
       "00000"
       "00000000000000000000000000320000000000000000000000000000000000020005004c6566740000000000010"
       "00000"
       "010000000100000000000600526967687400000000000100000001000000010000000000020005004c656674000"
       "00000"
       "000600526967687400010000000200ff0000000080ff00"},
      {4,
       "8b020000070000000b004c756d6f7261205061640007004c756d6f7261002c004c696768746564206d6f7573652"
       "06d61"
       "742077697468206c65667420616e64207269676874207a6f6e6573000d004c756d6f726120322e302e34000b006"
       "c756d"
       "6f72612d7061640012004c756d6f72612053444b207365727665720007000300000007004469726563740001000"
       "00020"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000100000000000"
       "4004f"
       "6666000000000000020000000000000000000000000000000000000000000000000000000000000000000000000"
       "00000"
       "0000000000070053746174696300010000002002000000000000000000000000000000000000000000000000000"
       "00000"
       "000000000000000000000100000000000a00427265617468696e67000300000021020000ff00000000000000000"
       "00000"
       "0000000000000000000000003200000000000000000000000100000000000900466c617368696e6700020000002"
       "10200"
       "00ff00000000000000000000000000000000000000000000003200000000000000000000000100000000000f005"
       "37065"
       "637472756d204379636c65000400000001020000ff0000000000000000000000000000000000000000000000320"
       "00000"
       "00000000000000000000000000000d005261696e626f772057617665000500000001020000ff000000000000000"
       "00000"
       "00000000000000000000000000320000000000000000000000000000000000020005004c6566740000000000010"
       "00000"
       "01000000010000000000000006005269676874000000000001000000010000000100000000000000020005004c6"
       "56674"
       "00000000000600526967687400010000000200ff0000000080ff00"},
      {5,
       "99020000070000000b004c756d6f7261205061640007004c756d6f7261002c004c696768746564206d6f7573652"
       "06d61"
       "742077697468206c65667420616e64207269676874207a6f6e6573000d004c756d6f726120322e302e34000b006"
       "c756d"
       "6f72612d7061640012004c756d6f72612053444b207365727665720007000300000007004469726563740001000"
       "00020"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000100000000000"
       "4004f"
       "6666000000000000020000000000000000000000000000000000000000000000000000000000000000000000000"
       "00000"
       "0000000000070053746174696300010000002002000000000000000000000000000000000000000000000000000"
       "00000"
       "000000000000000000000100000000000a00427265617468696e67000300000021020000ff00000000000000000"
       "00000"
       "0000000000000000000000003200000000000000000000000100000000000900466c617368696e6700020000002"
       "10200"
       "00ff00000000000000000000000000000000000000000000003200000000000000000000000100000000000f005"
       "37065"
       "637472756d204379636c65000400000001020000ff0000000000000000000000000000000000000000000000320"
       "00000"
       "00000000000000000000000000000d005261696e626f772057617665000500000001020000ff000000000000000"
       "00000"
       "00000000000000000000000000320000000000000000000000000000000000020005004c6566740000000000010"
       "00000"
       "0100000001000000000000000000000006005269676874000000000001000000010000000100000000000000000"
       "00000"
       "020005004c65667400000000000600526967687400010000000200ff0000000080ff00000000000000"},
  };
  // The controller is built once and encoded at every version, so any difference between cases
  // comes from the encoder alone.
  const orgb::Controller pad = orgb::PadController(SampleLighting(), false, "Lumora 2.0.4");
  for (const GoldenCase& c : cases) {
    // The streamed version names the failing case, because the byte vectors alone do not say which
    // one it was.
    EXPECT_EQ(orgb::EncodeControllerData(pad, c.version), Hex(c.hex)) << "version " << c.version;
  }
  // A client that asks for an unreleased version gets ours.
  EXPECT_EQ(orgb::EncodeControllerData(pad, 6), Hex(cases[5].hex));
}

TEST(OpenRgbControllerData, FlagsStayWithinTheVersion) {
  // The sample lighting's kModeBreathe is expected to appear as the SDK's Breathing index.
  const orgb::Controller pad = orgb::PadController(SampleLighting(), true, "x");
  EXPECT_EQ(pad.activeMode, orgb::kPadModeBreathing);
  for (const orgb::Mode& m : pad.modes) {
    // Masking with the version-3 flags must leave nothing, so a version-2 client is never shown a
    // flag that exists only from version 3.
    EXPECT_EQ(orgb::FlagsForVersion(m.flags, 2) & orgb::kModeFlagsFromVersion3, 0u) << m.name;
    // Clients parse a mode's colours by its colour flags.
    if (m.colorMode == orgb::kColorModePerLed) {
      // A per-LED colour mode must also set the has-per-LED-colour flag, because clients decide
      // how to parse a mode's colours from its flags.
      EXPECT_TRUE(m.flags & orgb::kModeFlagHasPerLedColor) << m.name;
    }
    // No mode of this pad carries its own colour list.
    EXPECT_TRUE(m.colors.empty()) << m.name;
  }
}

TEST(OpenRgbReplies, Framing) {
  // Header: "ORGB", device 0, id 40, size 4; payload 5.
  EXPECT_EQ(orgb::EncodePacket(0, orgb::kRequestProtocolVersion, orgb::EncodeU32Payload(5)),
            Hex("4f52474200000000280000000400000005000000"));
  // An empty payload yields the header alone.
  EXPECT_EQ(orgb::EncodePacket(0, orgb::kDeviceListUpdated, {}),
            Hex("4f524742000000006400000000000000"));
  // Profile list: size 18 (itself included), 2 names: "a", "night".
  EXPECT_EQ(orgb::EncodeProfileList({"a", "night"}), Hex("12000000"
                                                         "0200"
                                                         "02006100"
                                                         "06006e6967687400"));
  // The size counts itself (4 bytes) and the 2-byte name count. With no names that is 4 + 2 = 6.
  // In the case above, "a" takes 2 + 2 bytes and "night" takes 2 + 6, so the size is 4 + 2 + 4 + 8
  // = 18.
  EXPECT_EQ(orgb::EncodeProfileList({}), Hex("060000000000"));
}

// Takes the id first and the device last, with device 0 by default. This is a different order from
// EncodePacket's, so the arguments are reordered when passed on.
Bytes Packet(uint32_t id, const Bytes& payload, uint32_t device = 0) {
  return orgb::EncodePacket(device, id, payload);
}

// Feeds `stream` to the reader in pieces of `chunk` bytes; the last piece is clamped to the bytes
// that remain. After each feed it drains every complete packet. For example, 56 bytes at chunk 17
// are fed as 17, 17, 17 and 5. `last` holds the final status, so the caller can tell "waiting for
// more" from an error.
std::vector<orgb::Packet> ReadAll(orgb::PacketReader& r, const Bytes& stream, std::size_t chunk,
                                  orgb::PacketReader::Status& last) {
  std::vector<orgb::Packet> got;
  for (std::size_t at = 0; at < stream.size(); at += chunk) {
    const std::size_t n = std::min(chunk, stream.size() - at);
    r.Feed({stream.data() + at, n});
    orgb::Packet p;
    while ((last = r.Next(p)) == orgb::PacketReader::Status::kPacket) got.push_back(p);
    // Any status other than kNeedMore ends the feeding, so bytes after a broken packet never reach
    // the reader.
    if (last != orgb::PacketReader::Status::kNeedMore) break;
  }
  return got;
}

TEST(OpenRgbPacketReader, AnyCutOfAStream) {
  // Builds three packets back to back: a 4-byte payload, one addressed to device 7, and one with
  // no payload. This lets a misplaced boundary show up as a wrong id, device or payload.
  Bytes stream = Packet(orgb::kRequestProtocolVersion, {5, 0, 0, 0});
  const Bytes second = Packet(orgb::kRequestControllerData, {3, 0, 0, 0}, 7);
  stream.insert(stream.end(), second.begin(), second.end());
  const Bytes empty = Packet(orgb::kRequestControllerCount, {});
  stream.insert(stream.end(), empty.begin(), empty.end());
  // The header has four 4-byte fields, so chunk 16 cuts exactly at header ends of packets without
  // payload. Chunks 1, 3 and 17 cut headers and payloads at other points, and the last size feeds
  // everything at once.
  for (std::size_t chunk :
       {std::size_t{1}, std::size_t{3}, std::size_t{16}, std::size_t{17}, stream.size()}) {
    orgb::PacketReader r;
    orgb::PacketReader::Status last{};
    const auto got = ReadAll(r, stream, chunk, last);
    ASSERT_EQ(got.size(), 3u) << "chunk " << chunk;
    // A stream that ends on a packet boundary leaves the reader waiting, not in error.
    EXPECT_EQ(last, orgb::PacketReader::Status::kNeedMore);
    EXPECT_EQ(got[0].id, orgb::kRequestProtocolVersion);
    EXPECT_EQ(got[1].deviceIndex, 7u);
    EXPECT_EQ(got[1].payload, (Bytes{3, 0, 0, 0}));
    EXPECT_TRUE(got[2].payload.empty());
    // Nothing may stay buffered once the three packets are out.
    EXPECT_EQ(r.Buffered(), 0u);
  }
}

TEST(OpenRgbPacketReader, BrokenStreamsFailAtOnce) {
  struct Case {
    const char* name;
    Bytes stream;
    orgb::PacketReader::Status want;
    std::size_t packetsBefore;
  };
  // A single stray byte after a complete packet has to fail even though the packet before it was
  // delivered.
  Bytes garbageAfterPacket = Packet(orgb::kRequestControllerCount, {});
  garbageAfterPacket.push_back('X');
  Bytes tooLarge = Packet(orgb::kUpdateLeds, {});
  // The size field is read low byte first, so these two writes make 0x1001. The comment above
  // calls this the bound plus one.
  tooLarge[orgb::kHeaderSizeAt + 1] = 0x10;  // 4096 bytes
  tooLarge[orgb::kHeaderSizeAt] = 0x01;      // + 1
  // The cases check how soon each broken stream fails. Three bytes that agree with the magic so
  // far cannot be rejected yet, so that case ends in kNeedMore rather than an error.
  const Case cases[] = {
      {"garbage", {'G', 'E', 'T', ' ', '/'}, orgb::PacketReader::Status::kBadMagic, 0},
      {"one wrong byte of the magic", {'O', 'R', 'G'}, orgb::PacketReader::Status::kNeedMore, 0},
      {"after a packet", garbageAfterPacket, orgb::PacketReader::Status::kBadMagic, 1},
      {"payload over the bound", tooLarge, orgb::PacketReader::Status::kTooLarge, 0},
      {"size 4 GiB", Hex("4f52474200000000320000ffffffffff"), orgb::PacketReader::Status::kTooLarge,
       0},
  };
  for (const Case& c : cases) {
    orgb::PacketReader r;
    orgb::PacketReader::Status last{};
    // Feeding one byte at a time shows that the error comes as soon as it can be seen, and
    // packetsBefore counts the good packets delivered before it.
    EXPECT_EQ(ReadAll(r, c.stream, 1, last).size(), c.packetsBefore) << c.name;
    EXPECT_EQ(last, c.want) << c.name;
  }
  // A payload of exactly the bound is a packet.
  orgb::PacketReader r;
  orgb::PacketReader::Status last{};
  // The boundary case: a payload of exactly kMaxRequestPayload bytes is accepted, in contrast to
  // the oversized case above.
  EXPECT_EQ(
      ReadAll(r, Packet(orgb::kSetClientName, Bytes(orgb::kMaxRequestPayload, 'a')), 4096, last)
          .size(),
      1u);
}

// Each payload is a 4-byte inner size, a 2-byte colour count, and 4 bytes per colour (three
// channels plus one more byte). Two colours give 4 + 2 + 8 = 14 = 0x0e. The slip writes 2 + 4n =
// 10 instead, which is accepted only when decoding as version 0.
TEST(OpenRgbRequests, LedUpdatesAndOldClientsSlips) {
  struct Case {
    const char* name;
    std::string hex;
    uint32_t version;
    bool zone;
    std::optional<std::vector<Rgb>> want;
  };
  const std::vector<Rgb> two{{1, 2, 3}, {250, 251, 252}};
  // The other sizes follow the same pattern. A count of 3 needs 12 colour bytes where only 8
  // follow. No colours gives 4 + 2 = 6. A zone update adds a 4-byte zone index, making 14, so 15
  // is wrong.
  const Case cases[] = {
      {"update LEDs",
       "0e000000"
       "0200"
       "01020300"
       "fafbfc00",
       5, false, two},
      {"inner size 2+4n from version 0 (npm openrgb 0.1.2)",
       "0a000000"
       "0200"
       "01020300"
       "fafbfc00",
       0, false, two},
      {"the same slip from version 5",
       "0a000000"
       "0200"
       "01020300"
       "fafbfc00",
       5, false, std::nullopt},
      {"count beyond the payload",
       "0e000000"
       "0300"
       "01020300"
       "fafbfc00",
       0, false, std::nullopt},
      {"cut in the count",
       "0e000000"
       "02",
       5, false, std::nullopt},
      {"no colours",
       "06000000"
       "0000",
       5, false, std::vector<Rgb>{}},
      {"zone 1, one colour",
       "0e000000"
       "01000000"
       "0100"
       "01020300",
       5, true, std::vector<Rgb>{{1, 2, 3}}},
      {"zone, inner size wrong",
       "0f000000"
       "01000000"
       "0100"
       "01020300",
       5, true, std::nullopt},
  };
  for (const Case& c : cases) {
    const Bytes payload = Hex(c.hex);
    // Zone cases go to the zone decoder with the same version. Presence is compared first so that
    // a wrongly accepted or wrongly rejected payload fails before its colours are read.
    const auto got = c.zone ? orgb::DecodeUpdateZoneLeds(payload, c.version)
                            : orgb::DecodeUpdateLeds(payload, c.version);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
    if (got) {
      EXPECT_EQ(got->colors, *c.want) << c.name;
    }
  }
  // The zone index is the four bytes after the inner size.
  EXPECT_EQ(orgb::DecodeUpdateZoneLeds(Hex("0e000000"
                                           "01000000"
                                           "0100"
                                           "01020300"),
                                       5)
                ->zone,
            1u);
  // A single-LED update is a 4-byte LED index followed by one 4-byte colour. The payload below
  // lacks the last colour byte and must be rejected.
  const auto single =
      orgb::DecodeUpdateSingleLed(Hex("01000000"
                                      "0a0b0c00"));
  ASSERT_TRUE(single);
  EXPECT_EQ(single->led, 1);
  EXPECT_EQ(single->color, (Rgb{10, 11, 12}));
  EXPECT_FALSE(
      orgb::DecodeUpdateSingleLed(Hex("01000000"
                                      "0a0b0c")));
}

TEST(OpenRgbRequests, NamesAndVersions) {
  // Decoding stops at the first NUL, so "a", NUL, "b" gives "a". A missing NUL is accepted, and an
  // overlong name is cut to kMaxNameBytes.
  EXPECT_EQ(orgb::DecodeBareString(Hex("6865726f00")), "hero");
  EXPECT_EQ(orgb::DecodeBareString(Hex("6865726f")), "hero");  // no NUL (npm openrgb 0.1.2)
  EXPECT_EQ(orgb::DecodeBareString(Hex("610062")), "a");
  EXPECT_EQ(orgb::DecodeBareString(Bytes(1000, 'x')).size(), orgb::kMaxNameBytes);
  // An empty payload counts as version 0, while a payload of two bytes is rejected.
  EXPECT_EQ(orgb::DecodeVersion({}), 0u);
  EXPECT_EQ(orgb::DecodeVersion(Hex("05000000")), 5u);
  EXPECT_FALSE(orgb::DecodeVersion(Hex("0500")));
}

// A mode block as a client of `version` sends it back: the mode of index 3
// (Breathing) with speed 200 and no colours.
Bytes ModeUpdatePayload(uint32_t version, uint32_t speed, int32_t index = 3, int innerDelta = 0) {
  // Builds a controller holding only mode 3, with the given speed. Its encoded data is cut down to
  // the mode block, and that block is prefixed with a 4-byte inner size and a 4-byte mode index.
  const orgb::Controller pad = orgb::PadController(SampleLighting(), false, "x");
  orgb::Mode m = pad.modes[3];
  m.speed = speed;
  orgb::Controller one;
  one.modes = {m};
  // The mode block is the same in the controller data: cut it out of a
  // controller of one mode (after size, type, 5 or 6 empty strings, count, active).
  const Bytes whole = orgb::EncodeControllerData(one, version);
  // The block starts after the 4-byte size and 4-byte type, then 5 or 6 empty strings of 3 bytes
  // each (a 2-byte length and a NUL), the 2-byte mode count and the 4-byte active mode. That is 29
  // bytes at version 0 and 32 from version 1.
  const std::size_t from = 4 + 4 + (version >= 1 ? 6 : 5) * 3 + 2 + 4;
  // Cuts off the trailing zone, LED and colour counts, 2 bytes each, plus the 6 further bytes that
  // version 5 appends.
  const std::size_t blockEnd =
      whole.size() - 2 /*zones*/ - 2 /*leds*/ - 2 /*colours*/ - (version >= 5 ? 6 : 0);
  // The first 8 bytes are placeholders for the inner size and index, which are written once the
  // block's length is known.
  Bytes payload(8, 0);
  payload.insert(payload.end(), whole.begin() + static_cast<std::ptrdiff_t>(from),
                 whole.begin() + static_cast<std::ptrdiff_t>(blockEnd));
  // The size counts the whole payload, placeholders included. A nonzero innerDelta deliberately
  // makes the size wrong, for the slip cases.
  const uint32_t inner = static_cast<uint32_t>(static_cast<int>(payload.size()) + innerDelta);
  // Both fields are written low byte first.
  for (int i = 0; i < 4; ++i)
    payload[static_cast<std::size_t>(i)] = static_cast<uint8_t>(inner >> (8 * i));
  for (int i = 0; i < 4; ++i)
    payload[static_cast<std::size_t>(4 + i)] =
        static_cast<uint8_t>(static_cast<uint32_t>(index) >> (8 * i));
  return payload;
}

TEST(OpenRgbRequests, ModeUpdateByVersion) {
  // Each version's own block must decode back to index 3, speed 200 and the per-LED colour mode.
  for (uint32_t version : {0u, 2u, 3u, 5u}) {
    const auto got = orgb::DecodeUpdateMode(ModeUpdatePayload(version, 200), version);
    ASSERT_TRUE(got) << "version " << version;
    EXPECT_EQ(got->index, 3);
    EXPECT_EQ(got->speed, 200u) << "version " << version;
    EXPECT_EQ(got->colorMode, orgb::kColorModePerLed);
  }
  // A version-2 block read as version 5 runs out of bytes.
  EXPECT_FALSE(orgb::DecodeUpdateMode(ModeUpdatePayload(2, 200), 5));
  // An inner size one too large is rejected at version 5, but the same slip is tolerated at
  // version 2.
  EXPECT_FALSE(orgb::DecodeUpdateMode(ModeUpdatePayload(5, 200, 3, 1), 5));
  EXPECT_TRUE(orgb::DecodeUpdateMode(ModeUpdatePayload(2, 200, 3, 1), 2));  // legacy slip
  Bytes cut = ModeUpdatePayload(5, 200);
  // Dropping the last 3 bytes leaves the block short, so decoding must fail.
  cut.resize(cut.size() - 3);
  EXPECT_FALSE(orgb::DecodeUpdateMode(cut, 5));
}

// Maps each SDK mode index and speed to the pad's lighting, starting from a left-only zone mask.
// Speeds are clamped to 255: for example, 70000 becomes 255, while 0 and 255 pass through
// unchanged.
TEST(OpenRgbPad, ModesBecomeLightings) {
  struct Case {
    int32_t index;
    uint32_t speed;
    int mode;
    int interval;  // the Interval after it
  };
  // Modes without a speed keep the Interval (50).
  const Case cases[] = {
      {orgb::kPadModeDirect, 9, kModeBright, 50},
      {orgb::kPadModeOff, 9, kModeOff, 50},
      {orgb::kPadModeStatic, 9, kModeBright, 50},
      {orgb::kPadModeBreathing, 9, kModeBreathe, 9},
      {orgb::kPadModeFlashing, 255, kModeFlash, 255},
      {orgb::kPadModeSpectrumCycle, 0, kModeAuto1, 0},
      {orgb::kPadModeRainbowWave, 70000, kModeAuto2, 255},
  };
  Lighting now = SampleLighting();
  // Starting from the left zone alone shows that every result is widened to both zones.
  now.zoneMask = kZoneMaskLeft;
  for (const Case& c : cases) {
    orgb::ModeUpdate u;
    u.index = c.index;
    u.speed = c.speed;
    const std::optional<Lighting> l = orgb::LightingForMode(now, u);
    ASSERT_TRUE(l) << c.index;
    EXPECT_EQ(l->mode, c.mode) << c.index;
    EXPECT_EQ(l->interval, c.interval) << c.index;
    EXPECT_EQ(l->zoneMask, kZoneMaskBoth) << c.index;  // an SDK mode is the whole pad's
    EXPECT_EQ(l->left.mode, c.mode);
    EXPECT_EQ(l->right.interval, c.interval);
    // Direct and Static both become kModeBright, so the flag is what tells them apart when the
    // lighting is turned back into an SDK mode index.
    EXPECT_EQ(orgb::PadActiveMode(*l, c.index == orgb::kPadModeDirect), c.index);
  }
  // Off keeps the running mode for the lights toggle.
  orgb::ModeUpdate off;
  off.index = orgb::kPadModeOff;
  // Off must remember the mode that was running, here the sample's kModeBreathe.
  EXPECT_EQ(orgb::LightingForMode(now, off)->savedMode, kModeBreathe);
  // Indices -1 and kPadModeCount lie just outside the valid range and must give no lighting.
  for (int32_t bad : {int32_t{-1}, int32_t{orgb::kPadModeCount}}) {
    orgb::ModeUpdate u;
    u.index = bad;
    EXPECT_FALSE(orgb::LightingForMode(now, u)) << bad;
  }
}

// Colours are written from the given LED index onward, with left as LED 0 and right as LED 1.
// Colours past the last LED are ignored, and a start of 2 leaves both zones as they were.
TEST(OpenRgbPad, LedColoursByIndex) {
  const orgb::ZoneColors now{{1, 1, 1}, {2, 2, 2}};
  const Rgb a{10, 0, 0}, b{0, 10, 0}, c{0, 0, 10};
  EXPECT_EQ(orgb::ColorsAfter(now, 0, {a, b}), (orgb::ZoneColors{a, b}));
  EXPECT_EQ(orgb::ColorsAfter(now, 0, {a, b, c}), (orgb::ZoneColors{a, b}));
  EXPECT_EQ(orgb::ColorsAfter(now, 1, {a, b}), (orgb::ZoneColors{now.left, a}));
  EXPECT_EQ(orgb::ColorsAfter(now, 0, {a}), (orgb::ZoneColors{a, now.right}));
  EXPECT_EQ(orgb::ColorsAfter(now, 2, {a}), now);
}
}  // namespace
