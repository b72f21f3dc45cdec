#include "app/version_index.h"

#include <cstdio>
#include <cstring>

#include "platform/os_version.h"

int SystemVersionIndexFor(int major, int minor) {
  static const char* const kVersions[] = {"5.0", "5.1", "5.2", "6.0", "6.1", "6.2", "6.3", "10.0"};
  // Ten characters as before; snprintf cuts a longer text instead of
  // overflowing, and a cut text matches no entry.
  char text[10] = {};
  std::snprintf(text, sizeof text, "%d.%d", major, minor);
  for (int i = 0; i < 8; ++i) {
    if (std::strcmp(text, kVersions[i]) == 0) return i + 1;
  }
  return 0;
}

int GetSystemVersionIndex() {
  int major = 0, minor = 0;
  plat::GetOsVersion(major, minor);
  return SystemVersionIndexFor(major, minor);
}
