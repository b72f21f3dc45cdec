/*
 * Defines the program's Qt logging categories and routes the platform layer's warnings into them:
 * link warnings to lcLink, all others to lcAudio.
 */
#include "platform/qt/log_categories.h"

#include "platform/log.h"

// Debug lines are off unless QT_LOGGING_RULES turns them on; warnings are on.
Q_LOGGING_CATEGORY(lcZone, "lumora.zone", QtWarningMsg)
Q_LOGGING_CATEGORY(lcWindow, "lumora.window", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSettings, "lumora.settings", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLink, "lumora.link", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAudio, "lumora.audio", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBus, "lumora.bus", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNight, "lumora.night", QtInfoMsg)
Q_LOGGING_CATEGORY(lcOpenRgb, "lumora.openrgb", QtInfoMsg)

namespace {
void ToQtCategory(plat::LogArea area, const char* text) {
  if (area == plat::LogArea::kLink) {
    // The text goes through a %s format, so any percent signs in it print literally.
    qCWarning(lcLink, "%s", text);
  } else {
    qCWarning(lcAudio, "%s", text);
  }
}
}  // namespace

void InstallLogRouting() { plat::SetLogSink(&ToQtCategory); }
