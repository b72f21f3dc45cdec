// libFuzzer target: the sysfs texts of a hidraw node (the HID device's uevent
// and the node's "major:minor" dev file), as any driver or a forged tree may
// write them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/linux/hid_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  uint16_t vendor = 0, product = 0;
  plat::ParseHidUeventId(text, vendor, product);
  unsigned major = 0, minor = 0;
  plat::ParseDevNumber(text, major, minor);
  return 0;
}
