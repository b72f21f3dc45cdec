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
      "# Lets the user logged in at the seat open the lighted mouse pad's hidraw\n"
      "# nodes (uaccess, applied by 73-seat-late.rules), and nothing else.\n"
      "# Generated from the accepted USB ids at build time.\n"
      "%s",
      UdevRules(ids).c_str());
  return 0;
}
