// What stands in for the pad's firmware: its lighting state and version and
// how it answers each output report. One implementation, driven by the
// simulated pad (platform/sim) in the tests and the demo, and by the
// gadget-side pad of the kernel tests, which runs it on the kernel's USB
// device stack. Not thread-safe: its owner serialises the calls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

// Byte layout of the pad's reports (byte 0 is always the report id, 0).
inline constexpr std::size_t kSimReportSize = 65;   // report id + 64 bytes
inline constexpr uint8_t kPadReportState = 0x80;    // input byte 1: state report
inline constexpr uint8_t kPadReportVersion = 0x81;  // input byte 1: version report
inline constexpr uint8_t kPadCommandAttach = 7;     // output byte 1: asks for version + state
inline constexpr uint8_t kPadZoneBoth = 0;          // wire zone codes (output byte 2,
inline constexpr uint8_t kPadZoneRight = 1;         // state report byte 16)
inline constexpr uint8_t kPadZoneLeft = 2;

struct SimZone {
  uint8_t mode = 1;  // 0 lights off, 1..5 Bright, Flash, Breathe, Auto 1, Auto 2
  uint8_t red = 255, green = 0, blue = 0;
  uint8_t interval = 50;
  bool operator==(const SimZone&) const = default;
};

struct SimPadState {
  SimZone right;                    // state report bytes 4..8: mode, R, G, B, Interval
  SimZone left;                     // state report bytes 10..14
  uint8_t zoneCode = kPadZoneBoth;  // state report byte 16: zones of the last command
  bool operator==(const SimPadState&) const = default;
};

class PadFirmware {
 public:
  using Report = std::vector<uint8_t>;  // kSimReportSize bytes, byte 0 the report id (0)

  // Takes one output report as the pad received it (data[0] the report id,
  // then `length` - 1 report bytes): lighting commands 0..5 change the
  // zones, command 7 is answered with a version report (unless switched off)
  // and a state report, 6 and 8 are taken without an answer. Returns the
  // input reports to send, in order.
  std::vector<Report> TakeOutput(const uint8_t* data, std::size_t length);

  Report StateReport() const;
  Report VersionReport() const;

  SimPadState state;
  uint8_t versionMajor = 1, versionMinor = 5;
  bool sendsVersion = true;  // false: command 7 gets only a state report
};

}  // namespace plat
