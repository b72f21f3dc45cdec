// The program's logging categories, one per area, in the way Linux programs
// log: warnings on by default, everything finer off until asked for with
// QT_LOGGING_RULES (e.g. QT_LOGGING_RULES="lumora.zone.debug=true").
#pragma once
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcZone)  // lumora.zone: the zone switches set from a zone mask (debug)
Q_DECLARE_LOGGING_CATEGORY(
    lcWindow)  // lumora.window: moving, raising, hiding and showing the window (debug)
Q_DECLARE_LOGGING_CATEGORY(lcSettings)  // lumora.settings: the settings file could not be used
Q_DECLARE_LOGGING_CATEGORY(lcLink)      // lumora.link: the pad is there but may not be opened
Q_DECLARE_LOGGING_CATEGORY(lcAudio)     // lumora.audio: the sound server went away or came back
Q_DECLARE_LOGGING_CATEGORY(lcBus)       // lumora.bus: the session bus name could not be taken
// lumora.night: what of the lock screen and sleep cannot be watched, for a preference that is
// on (info, once); a preference that could not be saved (warning)
Q_DECLARE_LOGGING_CATEGORY(lcNight)
// lumora.openrgb: the OpenRGB SDK server: where it listens (info); a client closed or refused,
// a change the window refused (warning, once per client and reason)
Q_DECLARE_LOGGING_CATEGORY(lcOpenRgb)

// Routes the plain-C++ layers' diagnostics (link, platform) into the
// categories above. Called once at start, before the link's threads run.
void InstallLogRouting();
