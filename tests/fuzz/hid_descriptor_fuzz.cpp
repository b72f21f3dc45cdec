// libFuzzer target: the report-descriptor parser with any bytes a device (or
// a forged sysfs file) can hand over. Checks what callers rely on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/linux/hid_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  plat::HidDescriptorSummary s;
  if (plat::ParseHidReportDescriptor(data, size, s)) {
    if (s.keyboardOrMouseCollections > s.topLevelCollections) std::abort();
    if (s.inputReportLength == 1 || s.outputReportLength == 1) std::abort();  // a report has a byte
  }
  return 0;
}
