// The running system's version as (major, minor), for the version index that
// gates the music-rhythm mode and the settings file's place.
#pragma once

namespace plat {
// Linux provides everything the index gates (a sound server's peak meter, a
// shared per-user settings folder), so it reports the newest version the
// index knows, 10.0.
void GetOsVersion(int& major, int& minor);

// The version index made from it (1 for 5.0 up to 8 for 10.0, 0 for a
// version its table does not know) is asked one thing only, here: whether
// the system is version 6.0 or later (an index above 3). Such a system has
// the peak meter the music-rhythm mode needs and a per-user configuration
// folder for the settings file.
constexpr bool IsVersion6OrLater(int versionIndex) { return versionIndex > 3; }
}  // namespace plat
