// Small parsers for what sysfs tells about a hidraw node: the report
// descriptor (input and output report lengths the way the pad's host API
// counts them, numbered reports, and what the top-level collections are),
// the uevent's HID_ID line and the node's "major:minor" dev file. All of it
// is outside input and has a fuzz target (tests/fuzz).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plat {

struct HidDescriptorSummary {
  // True when the descriptor declares report ids: every report then starts
  // with its id byte, also in hidraw reads.
  bool numbered = false;
  // Report lengths in bytes, report-id byte included: for numbered reports
  // the largest report of that direction + 1, for unnumbered ones the
  // report's bytes + 1; 0 when there is no such report. Capped at 65535.
  uint16_t inputReportLength = 0;
  uint16_t outputReportLength = 0;
  // Top-level collections: how many there are, and how many of them are a
  // keyboard (Generic Desktop 0x01, usage 0x06) or a mouse (usage 0x02).
  uint32_t topLevelCollections = 0;
  uint32_t keyboardOrMouseCollections = 0;

  // Every top-level collection is a keyboard or a mouse: the node belongs to
  // the system's input and is never opened. A node that also has another
  // collection (vendor-defined, say) is not one: on Linux that collection is
  // reachable through this node only.
  bool KeyboardOrMouseOnly() const {
    return topLevelCollections > 0 && keyboardOrMouseCollections == topLevelCollections;
  }
};

// False when the descriptor is malformed (an item runs past the end, a
// Pop without Push, report id 0, a push stack or collection nesting deeper
// than any real device uses, an End Collection without a Collection).
bool ParseHidReportDescriptor(const uint8_t* data, std::size_t size, HidDescriptorSummary& out);

// The line "HID_ID=BBBB:VVVVVVVV:PPPPPPPP" of a HID device's uevent text
// (bus, vendor, product in hex); false when it is missing or malformed or an
// id does not fit 16 bits.
bool ParseHidUeventId(std::string_view uevent, uint16_t& vendor, uint16_t& product);

// The text of a sysfs "dev" file: "<major>:<minor>" in decimal, optionally
// followed by a newline; false for anything else.
bool ParseDevNumber(std::string_view text, unsigned& major, unsigned& minor);

}  // namespace plat
