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
  std::vector<std::pair<unsigned, unsigned>> written;
  std::string rules;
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
  return rules;
}

std::string AccessHelpText(const int32_t (&ids)[6]) {
  return std::string(
             "The Lumora pad is plugged in, but this user may not open it. "
             "To allow it, save these lines as ") +
         kUdevRuleFile + ":\n" + UdevRules(ids) + "then run:\n" + kUdevReloadCommand +
         "\nand plug the pad in again if it is still not found.";
}
