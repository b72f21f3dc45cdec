// The window's side of the settings store: what a close request saves and
// what the start restores. The file rules (place, format, atomic write, line
// reader) and the order in which a record's fields are read live in
// settings/; here the items are applied to the lighting state and the
// controls, in that order. Nothing here sends to the pad.
#include <QtGlobal>
#include <cerrno>
#include <cstring>

#include "app/CLumora20Dlg.h"
#include "lighting/color.h"
#include "lighting/reports.h"
#include "platform/os_version.h"
#include "platform/qt/log_categories.h"
#include "settings/settings_file.h"
#include "settings/settings_record.h"

namespace {
// The restore's first step reads fields 1 to 3: a record with fewer gives
// nothing at all.
constexpr std::size_t kDamagedBelowFields = 3;

}  // namespace

std::string CLumora20Dlg::SettingsFolder() const {
  return m_backends.publicFolder ? m_backends.publicFolder() : GetPublicFolder();
}

const char* CLumora20Dlg::SettingsFileName() const {
  return m_backends.settingsFileName.empty() ? kSettingsFileName
                                             : m_backends.settingsFileName.c_str();
}

std::optional<std::string> CLumora20Dlg::GetSettingsPath() const {
  return SettingsPathFor(plat::IsVersion6OrLater(m_osIndex), SettingsFolder(), SettingsFileName());
}

void CLumora20Dlg::SaveSettings() {
  std::optional<std::string> path = GetSettingsPath();
  if (!path) {
    // The folder is missing: the programs create their configuration folder
    // now (a file is to be written there); otherwise the save cannot happen,
    // and the log says why.
    const std::string folder = SettingsFolder();
    int error = ENOENT;
    if (!folder.empty() && m_backends.createSettingsFolder) error = CreateSettingsFolder(folder);
    if (error == 0) path = GetSettingsPath();
    if (!path) {
      qCWarning(lcSettings, "the settings could not be saved: %s",
                folder.empty() ? "no configuration folder (HOME is not set)"
                               : (folder + ": " + std::strerror(error ? error : ENOTDIR)).c_str());
      return;
    }
  }
  // The record keeps the zone switches, not m_zoneMask (the lighting's zones).
  const SavedSettings s = SavedSettingsOf(m_control.CurrentLighting());
  if (const SettingsIoError error = WriteSettingsLine(*path, FormatFullRecord(s))) {
    // The old file is still there; the close goes on to its question.
    qCWarning(lcSettings, "the settings could not be saved to %s: %s", path->c_str(),
              std::strerror(error));
  }
}

void CLumora20Dlg::WriteDefaultSettings(const std::string& path) {
  if (const SettingsIoError error =
          WriteSettingsLine(path, FormatSettingsRecord(kDefaultSettingsRecord))) {
    qCWarning(lcSettings, "the settings file %s could not be created: %s", path.c_str(),
              std::strerror(error));
  }
}

void CLumora20Dlg::RestoreSettings() {
  const std::optional<std::string> path = GetSettingsPath();
  if (!path) {
    SetDefaultSettings();
    return;
  }
  // What a save killed before its rename left behind.
  RemoveStaleSettingsTemporaries(*path);
  // The fields of the first line; `read` false when the file could not be
  // read (`error` says why: ENOENT no file, EFBIG a line over the bound).
  SettingsIoError error = 0;
  SettingsFields fields;
  auto readFile = [&] {
    std::optional<SettingsFields> got = ReadSettingsFields(*path, &error, kMaxSettingsLineBytes);
    if (got) fields = std::move(*got);
    return got.has_value();
  };
  bool read = readFile();
  // A line longer than any record, or one with fewer fields than the first
  // step of the restore reads (the wheel's red, green and blue: an empty
  // file, binary bytes, "|||"), is no record at all: applying it would leave
  // the half-initialised controls, which the next close would save. The
  // file is kept aside for whoever wants to look at it, and the start goes
  // on as a first start does. Records that give fields restore as they are.
  const bool tooLong = !read && error == EFBIG;
  if (tooLong || (read && fields.count < kDamagedBelowFields)) {
    const int asideError = SetAsideDamagedSettings(*path);
    qCWarning(lcSettings,
              "the settings file %s holds no record (%s); %s%s, starting from the defaults",
              path->c_str(), tooLong ? "its line is over 64 KiB" : "fewer than three fields",
              asideError ? "it could not be kept aside: " : "kept aside as ",
              asideError ? std::strerror(asideError) : (*path + kDamagedSettingsSuffix).c_str());
    read = false;
    error = ENOENT;
  }
  if (!read && error == ENOENT) {
    WriteDefaultSettings(*path);
    read = readFile();
  }
  if (!read || fields.count < kDamagedBelowFields) {
    // A file that exists but cannot be read (no access, a folder of that
    // name), or a missing or damaged one that could not be replaced: start
    // from the defaults rather than the half-initialised controls. Saving
    // later tries the same path again.
    qCWarning(lcSettings, "the settings file %s could not be read: %s", path->c_str(),
              read ? "it holds no record" : std::strerror(error));
    SetDefaultSettings();
    return;
  }
  // The items the record gives, in the order they are read; a damaged
  // record gives only those before its first missing field, and the file is
  // left as it is (the next close rewrites it whole).
  const RestoredSettings r = ReadSettingsRecord(fields);
  // Read into the lighting the window holds now (the record's zone mask
  // over m_zoneMask, not the switches: a mask the switches cannot show is
  // kept as the record has it), then shown item by item.
  Lighting l = m_control.CurrentLighting();
  l.zoneMask = m_zoneMask;
  ReadIntoLighting(r, l);
  m_leftColor = l.left.color;
  m_rightColor = l.right.color;
  m_leftMode = l.left.mode;
  m_rightMode = l.right.mode;
  m_leftInterval = l.left.interval;
  m_rightInterval = l.right.interval;
  if (r.interval) {
    m_intervalSlider.ShowValue(l.interval);
  }
  if (r.zoneMask) {
    m_zoneMask = l.zoneMask;
    ShowZoneSwitches(m_zoneMask);
  }
  if (r.mode) {
    m_mode = l.mode;
    ShowModeButtons(m_mode);
  }
  if (r.captureSound) ApplyCaptureSoundSetting(*r.captureSound);
  if (!r.complete) return;
  // The wheel's colour as 32-bit floats; the wheel paints first after the
  // initialisation.
  m_colorPicker.SetColor(static_cast<float>(*r.wheelRgb[0]), static_cast<float>(*r.wheelRgb[1]),
                         static_cast<float>(*r.wheelRgb[2]));
  ShowWheelBrightness();
  m_led.ShowColors(m_leftColor, m_rightColor);
  m_savedMode = m_mode;
}

void CLumora20Dlg::SetDefaultSettings() {
  constexpr Rgb kRed{255, 0, 0};
  constexpr int kInterval = 50;
  m_leftColor = kRed;
  m_rightColor = kRed;
  m_intervalSlider.ShowValue(kInterval);
  m_zoneMask = kZoneMaskBoth;
  ShowZoneSwitches(kZoneMaskBoth);
  m_captureSwitch.m_on = 0;  // only the switch: music mode itself is not touched
  m_captureSwitch.Refresh();
  m_mode = kModeBright;
  m_leftMode = kModeBright;
  m_rightMode = kModeBright;
  m_leftInterval = kInterval;
  m_rightInterval = kInterval;
  ShowModeButtons(kModeBright);
  m_colorPicker.SetColor(static_cast<float>(kRed.r), static_cast<float>(kRed.g),
                         static_cast<float>(kRed.b));
  // The brightness slider keeps the 50 of the window's initialisation.
  m_led.ShowColors(m_leftColor, m_rightColor);
  m_savedMode = m_mode;
}

void CLumora20Dlg::ApplyCaptureSoundSetting(int32_t value) {
  if (!plat::IsVersion6OrLater(m_osIndex) || value == 0) {
    m_captureSwitch.m_on = 0;
    m_captureSwitch.Refresh();
    return;
  }
  if (value != 1) return;  // the switch keeps its initial state; no timer
  m_captureSwitch.m_on = 1;
  m_captureSwitch.Refresh();
  StartMusicTimer();  // its first tick comes after the initialisation
  ShowModeButtons(kModeOff);
}
