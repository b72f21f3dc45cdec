/*
 * Reports a fixed 10.0 on Linux, never querying the running system.
 */
#include "platform/os_version.h"

namespace plat {
void GetOsVersion(int& major, int& minor) {
  major = 10;
  minor = 0;
}
}  // namespace plat
