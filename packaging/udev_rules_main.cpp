// Writes the udev rule file of the accepted ids to standard output: the same
// lines the program prints and shows when the pad may not be opened, from the
// ids this build was configured with.
#include <cstdint>
#include <cstdio>

#include "accepted_ids.h"
#include "link/MyHidClass.h"
#include "link/access_help.h"

int main() {
  int32_t ids[MyHidClass::kAcceptedIdCount] = {};
  ids[MyHidClass::kVendorA] = static_cast<int32_t>(lumora::config::kVendorA);
  ids[MyHidClass::kProductA1] = static_cast<int32_t>(lumora::config::kProductA1);
  ids[MyHidClass::kProductA2] = static_cast<int32_t>(lumora::config::kProductA2);
  ids[MyHidClass::kProductA3] = static_cast<int32_t>(lumora::config::kProductA3);
  ids[MyHidClass::kVendorB] = static_cast<int32_t>(lumora::config::kVendorB);
  ids[MyHidClass::kProductB1] = static_cast<int32_t>(lumora::config::kProductB1);
  std::printf(
      "# Lets the user logged in at the seat open the lighted mouse pad's lighting\n"
      "# interface (uaccess, applied by 73-seat-late.rules), and nothing else.\n"
      "# The pad's interface is told apart by its USB interface: HID (class 03)\n"
      "# without boot protocol (subclass 00, protocol 00). A composite pad's boot\n"
      "# keyboard or mouse interface (subclass 01, protocol 01 or 02) is never\n"
      "# the one Lumora opens (it never opens a keyboard or a mouse) and is not\n"
      "# given; neither are the USB device itself and its other nodes.\n"
      "# Generated from the accepted USB ids at build time.\n"
      "%s",
      UdevRules(ids).c_str());
  return 0;
}
