// The OpenRGB SDK's network protocol: the names of its wire constants, as
// OpenRGB's SDK server speaks them (protocol versions 0 to 5; version 6 is
// unreleased and still changing, so it is never served). All numbers on the
// wire are little-endian. Plain C++: no Qt, no I/O.
#pragma once
#include <cstddef>
#include <cstdint>

namespace orgb {

// ---- Framing -------------------------------------------------------------------
// A packet: a 16-byte header, then `size` payload bytes.
//   bytes 0..3   magic "ORGB"
//   bytes 4..7   u32 device index (which controller a request is for)
//   bytes 8..11  u32 packet id (PacketId below)
//   bytes 12..15 u32 payload size in bytes
inline constexpr uint8_t kMagic[4] = {'O', 'R', 'G', 'B'};  // 4F 52 47 42
inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::size_t kHeaderDeviceAt = 4;
inline constexpr std::size_t kHeaderIdAt = 8;
inline constexpr std::size_t kHeaderSizeAt = 12;

// The largest payload a client may send us. Our biggest real request is a mode
// update (a name and a few numbers, no colours: our modes carry none) or a
// profile name, well under 1 KiB; anything above this closes the client
// before a byte of its payload is kept.
inline constexpr std::size_t kMaxRequestPayload = 4096;

// ---- Packet ids (header bytes 8..11) --------------------------------------------
enum PacketId : uint32_t {
  kRequestControllerCount = 0,   // reply: u32 count
  kRequestControllerData = 1,    // request: [u32 protocol version] (absent for version 0)
  kRequestProtocolVersion = 40,  // request: u32 client's maximum; reply: u32 server's maximum
  kSetClientName = 50,           // a bare string (no length field); no reply
  kDeviceListUpdated = 100,      // server to client, empty payload (version 1+)
  kRequestRescanDevices = 140,   // empty
  kRequestProfileList = 150,     // reply: u32 size, u16 n, n strings (version 2+)
  kRequestSaveProfile = 151,     // a bare name
  kRequestLoadProfile = 152,     // a bare name
  kRequestDeleteProfile = 153,   // a bare name
  kResizeZone = 1000,            // i32 zone, i32 new size
  kUpdateLeds = 1050,            // u32 size, u16 n, n colours
  kUpdateZoneLeds = 1051,        // u32 size, u32 zone, u16 n, n colours
  kUpdateSingleLed = 1052,       // i32 LED index, colour
  kSetCustomMode = 1100,         // empty: switch to "Direct"
  kUpdateMode = 1101,            // u32 size, i32 mode index, mode block
  kSaveMode = 1102,              // the same (version 3+)
};

// ---- Versions -----------------------------------------------------------------
// 1 adds the version request, list updates and the vendor string; 2 profiles;
// 3 the modes' brightness fields and their save flags, and save mode; 4 zone
// segments; 5 zone flags, LED alternate names and controller flags.
inline constexpr uint32_t kServerProtocolVersion = 5;
inline constexpr uint32_t kVersionVendor = 1;
inline constexpr uint32_t kVersionListUpdates = 1;
inline constexpr uint32_t kVersionProfiles = 2;
inline constexpr uint32_t kVersionBrightness = 3;
inline constexpr uint32_t kVersionSegments = 4;
inline constexpr uint32_t kVersionZoneFlags = 5;
// Clients of these versions and below have known slips that OpenRGB's legacy
// option accepts (an inner size that disagrees with the packet's size).
inline constexpr uint32_t kLastLegacyVersion = 4;

// ---- Controller data --------------------------------------------------------------
inline constexpr int32_t kDeviceTypeMouseMat = 7;
inline constexpr int32_t kZoneTypeSingle = 0;

// Mode flags (u32). Bits 4, 8 and 9 came with version 3: an older client is
// never sent them (FlagsForVersion).
inline constexpr uint32_t kModeFlagHasSpeed = 1u << 0;
inline constexpr uint32_t kModeFlagHasBrightness = 1u << 4;
inline constexpr uint32_t kModeFlagHasPerLedColor = 1u << 5;
inline constexpr uint32_t kModeFlagHasModeSpecificColor = 1u << 6;
inline constexpr uint32_t kModeFlagHasRandomColor = 1u << 7;
inline constexpr uint32_t kModeFlagManualSave = 1u << 8;
inline constexpr uint32_t kModeFlagAutomaticSave = 1u << 9;
inline constexpr uint32_t kModeFlagsFromVersion3 =
    kModeFlagHasBrightness | kModeFlagManualSave | kModeFlagAutomaticSave;

// Colour modes of a mode (u32).
inline constexpr uint32_t kColorModeNone = 0;
inline constexpr uint32_t kColorModePerLed = 1;
inline constexpr uint32_t kColorModeModeSpecific = 2;
inline constexpr uint32_t kColorModeRandom = 3;

inline constexpr uint32_t kDirectionLeft = 0;

// A colour on the wire: 4 bytes R, G, B, 0.
inline constexpr std::size_t kColorSize = 4;

}  // namespace orgb
