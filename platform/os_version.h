// The running system's version as (major, minor), for the version index that
// gates the music-rhythm mode and the settings file's place.
#pragma once

namespace plat {
// Linux provides everything the index gates (a sound server's peak meter, a
// shared per-user settings folder), so it reports the newest version the
// index knows, 10.0.
void GetOsVersion(int& major, int& minor);
}  // namespace plat
