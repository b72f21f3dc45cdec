// A small HID report-descriptor parser: just enough to learn a device's input
// report length the way the pad's host API counts it, and whether its reports
// are numbered (carry a report-id byte on the wire).
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat {

struct HidDescriptorSummary {
  // True when the descriptor declares report ids: every report then starts
  // with its id byte, also in hidraw reads.
  bool numbered = false;
  // Input report length in bytes, report-id byte included: for numbered
  // reports the largest input report + 1, for unnumbered ones the report's
  // bytes + 1; 0 when there is no input report. Capped at 65535.
  uint16_t inputReportLength = 0;
};

// False when the descriptor is malformed (an item runs past the end, a
// Pop without Push, report id 0, a push stack deeper than any real device
// uses).
bool ParseHidReportDescriptor(const uint8_t* data, std::size_t size, HidDescriptorSummary& out);

}  // namespace plat
