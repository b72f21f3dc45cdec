#include "link/access_help.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "link/MyHidClass.h"

std::string UdevRules(const int32_t (&ids)[6]) {
  const auto id = [&ids](int i) {
    return static_cast<unsigned>(static_cast<uint32_t>(ids[i]) & 0xFFFF);
  };
  const std::pair<unsigned, unsigned> pairs[] = {
      {id(MyHidClass::kVendorA), id(MyHidClass::kProductA1)},
      {id(MyHidClass::kVendorA), id(MyHidClass::kProductA2)},
      {id(MyHidClass::kVendorA), id(MyHidClass::kProductA3)},
      {id(MyHidClass::kVendorB), id(MyHidClass::kProductB1)},
  };
  // Only the pad's lighting interface: the interface the link opens is never
  // a keyboard or a mouse (link/MyHidClass.cpp: MayBeThePad), and a USB HID
  // interface says it is one by the boot protocol (bInterfaceSubClass 01,
  // bInterfaceProtocol 01 keyboard, 02 mouse). udev cannot read the report
  // descriptor that the link reads, but it can read that: the ids below are
  // looked at only for a HID interface without boot protocol. udev matches
  // all ATTRS of one rule on one parent device, and the three attributes sit
  // on the USB interface while the ids sit on its USB device: so one rule
  // jumps to the ids for such an interface, and every other hidraw node
  // jumps past them to the end.
  std::string rules =
      "SUBSYSTEM!=\"hidraw\", GOTO=\"lumora_end\"\n"
      "ATTRS{bInterfaceClass}==\"03\", ATTRS{bInterfaceSubClass}==\"00\", "
      "ATTRS{bInterfaceProtocol}==\"00\", GOTO=\"lumora_pad_interface\"\n"
      "SUBSYSTEM==\"hidraw\", GOTO=\"lumora_end\"\n"
      "LABEL=\"lumora_pad_interface\"\n";
  std::vector<std::pair<unsigned, unsigned>> written;
  for (const auto& pair : pairs) {
    bool seen = false;
    for (const auto& w : written) seen = seen || w == pair;
    if (seen) continue;
    written.push_back(pair);
    char line[128];
    std::snprintf(line, sizeof line,
                  "SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"%04x\", ATTRS{idProduct}==\"%04x\", "
                  "TAG+=\"uaccess\"\n",
                  pair.first, pair.second);
    rules += line;
  }
  rules += "LABEL=\"lumora_end\"\n";
  return rules;
}

std::string AccessHelpText(const int32_t (&ids)[6]) {
  return std::string(
             "The Lumora pad is plugged in, but this user may not open it. "
             "To allow it, save these lines as ") +
         kUdevRuleFile + ":\n" + UdevRules(ids) + "then run:\n" + kUdevReloadCommand +
         "\nand plug the pad in again if it is still not found.";
}
