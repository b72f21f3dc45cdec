// The running system's version as a small index: 1 for 5.0 up to 8 for 10.0,
// 0 for any version the table does not know. Every consumer only asks
// plat::IsVersion6OrLater (platform/os_version.h).
#pragma once

int GetSystemVersionIndex();

// The table itself, for a given (major, minor): the pair is formatted with
// "%d.%d" and compared exactly with the table's texts.
int SystemVersionIndexFor(int major, int minor);
