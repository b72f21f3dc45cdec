// The main window's handlers of its controls' messages, and the operations
// they share with the input-report handling and the settings restore. Every
// control has already changed its own look before its message arrives (a mode
// button shows pressed, the toggle and the switches have flipped); several
// handlers undo that. All of this runs on the window's thread.
#include <QMessageBox>
#include <QProcess>
#include <QString>
#include <QThread>

#include "app/CLumora20Dlg.h"
#include "app/dialogs.h"
#include "app/out_buffer.h"
#include "app/window_system.h"
#include "lighting/reports.h"
#include "platform/os_version.h"

namespace {

// Mode button ids 210..214 carry the modes Bright (1) to Auto 2 (5).
constexpr int kModeButtonCount = 5;
constexpr int kModeButtonToMode =
    static_cast<int>(IDC_MODE_BUTTON_FIRST) - static_cast<int>(kModeBright);  // mode = id - 209

// The message box of a refused music-rhythm mode: the application's name as
// caption, one OK button.
constexpr const char* kAppCaption = kProductName;
constexpr const char* kNotSupportedText = "Current system is not supported!";

bool IsLightingMode(int mode) { return mode >= kModeBright && mode <= kModeAuto2; }

constexpr Rgb kDark{0, 0, 0};

}  // namespace

// ---- Zones -------------------------------------------------------------------

CLumora20Dlg::ZoneView CLumora20Dlg::LeftZone() {
  return {.left = true,
          .zoneSwitch = m_leftSwitch,
          .mode = m_leftMode,
          .interval = m_leftInterval,
          .color = m_leftColor,
          .shown = m_led.m_leftShown,
          .animation = {.flashTicks = m_leftFlashTicks,
                        .flashDark = m_leftFlashDark,
                        .breatheTicks = m_leftBreatheTicks,
                        .breatheFalling = m_leftBreatheFalling,
                        .breatheLevel = m_leftBreatheLevel,
                        .auto1Ticks = m_leftAuto1Ticks,
                        .auto1Step = m_leftAuto1Step,
                        .auto1Rgb = m_leftAuto1Rgb,
                        .auto2Ticks = m_leftAuto2Ticks,
                        .auto2Step = m_leftAuto2Step,
                        .auto2Rgb = m_leftAuto2Rgb}};
}

CLumora20Dlg::ZoneView CLumora20Dlg::RightZone() {
  return {.left = false,
          .zoneSwitch = m_rightSwitch,
          .mode = m_rightMode,
          .interval = m_rightInterval,
          .color = m_rightColor,
          .shown = m_led.m_rightShown,
          .animation = {.flashTicks = m_rightFlashTicks,
                        .flashDark = m_rightFlashDark,
                        .breatheTicks = m_rightBreatheTicks,
                        .breatheFalling = m_rightBreatheFalling,
                        .breatheLevel = m_rightBreatheLevel,
                        .auto1Ticks = m_rightAuto1Ticks,
                        .auto1Step = m_rightAuto1Step,
                        .auto1Rgb = m_rightAuto1Rgb,
                        .auto2Ticks = m_rightAuto2Ticks,
                        .auto2Step = m_rightAuto2Step,
                        .auto2Rgb = m_rightAuto2Rgb}};
}

template <class F>
void CLumora20Dlg::ForSelectedZones(F&& f) {
  for (ZoneView zone : {LeftZone(), RightZone()}) {
    if (zone.zoneSwitch.m_on) f(zone);
  }
}

template <class F>
void CLumora20Dlg::ForMaskedZones(F&& f) {
  // Compared as whole masks, not bit by bit: a mask outside 1..3 names no zone.
  if (m_zoneMask == kZoneMaskLeft || m_zoneMask == kZoneMaskBoth) {
    ZoneView zone = LeftZone();
    f(zone);
  }
  if (m_zoneMask == kZoneMaskRight || m_zoneMask == kZoneMaskBoth) {
    ZoneView zone = RightZone();
    f(zone);
  }
}

void CLumora20Dlg::ShowZoneColor(const ZoneView& zone, Rgb color) {
  if (zone.left) {
    m_led.SetLeftColor(color.r, color.g, color.b);
  } else {
    m_led.SetRightColor(color.r, color.g, color.b);
  }
}

template <class F>
void CLumora20Dlg::GiveModeToSelectedZones(F&& restart) {
  const int interval = m_intervalSlider.m_value;
  ForSelectedZones([&](ZoneView& zone) {
    zone.mode = m_mode;
    zone.interval = interval;
    restart(zone);
  });
}

// ---- Handlers ----------------------------------------------------------------

LPARAM_T CLumora20Dlg::OnModeButton(WPARAM_T id, LPARAM_T) {
  constexpr WPARAM_T kFirst = IDC_MODE_BUTTON_FIRST;
  if (id < kFirst || id >= kFirst + kModeButtonCount) return 0;
  const int index = static_cast<int>(id - kFirst);
  MyButton1& button = m_modeButtons[static_cast<std::size_t>(index)];
  if (m_captureSwitch.m_on) {
    // Music-rhythm mode freezes the mode: the button does nothing.
    button.m_pressed = 0;
    button.Refresh();
    return 0;
  }
  const int mode = static_cast<int>(id) - kModeButtonToMode;
  if (m_mode == mode) {
    SendLightingReport(mode);  // sent again; nothing else changes
    return 0;
  }
  // Also switches the lights on when they were off; m_savedMode stays.
  m_mode = mode;
  StartMode(m_mode);
  ShowModeButtons(m_mode);
  SendLightingReport(m_mode);
  return 0;
}

LPARAM_T CLumora20Dlg::OnLightsToggle(WPARAM_T id, LPARAM_T state) {
  if (id != static_cast<WPARAM_T>(IDC_POWER_BUTTON)) return 0;
  if (m_captureSwitch.m_on) {
    m_powerButton.m_on = 0;
    m_powerButton.Refresh();
    return 0;
  }
  if (state == 1) {
    if (m_savedMode == kModeOff) m_savedMode = kModeBright;
    m_mode = m_savedMode;
    ShowModeButtons(m_mode);
    SendLightingReport(m_mode);
    // The zones get their mode and colour back; their animations carry on
    // from where they were.
    ForSelectedZones([&](ZoneView& zone) {
      zone.mode = m_mode;
      ShowZoneColor(zone, zone.color);
    });
  } else if (state == 0) {
    m_savedMode = m_mode;
    m_mode = kModeOff;
    ShowModeButtons(kModeOff);
    SendLightingReport(kModeOff);
    // Only the selected zones go dark; an unselected one keeps its mode and
    // goes on animating.
    ForSelectedZones([&](ZoneView& zone) {
      zone.mode = kModeOff;
      ShowZoneColor(zone, kDark);
    });
  }
  SyncPreviewTimer();
  return 0;
}

LPARAM_T CLumora20Dlg::OnSliderMoved(WPARAM_T id, LPARAM_T position) {
  if (id == static_cast<WPARAM_T>(IDC_INTERVAL_SLIDER)) {
    // The preview picks the new speed up at its next tick, without a restart.
    const int interval = m_intervalSlider.m_value;
    ForMaskedZones([&](ZoneView& zone) { zone.interval = interval; });
    SendLightingReport(m_mode);
  } else if (id == static_cast<WPARAM_T>(IDC_BRIGHTNESS_SLIDER)) {
    // Sent in every mode, also in Auto (whose report has no brightness) and
    // in music-rhythm mode (the next frame overrides it).
    m_colorPicker.m_value = static_cast<float>(position);
    ApplyPickedColor();
    SendLightingReport(m_mode);
  }
  return 0;
}

LPARAM_T CLumora20Dlg::OnColorPicked(WPARAM_T id, LPARAM_T) {
  if (id != static_cast<WPARAM_T>(IDC_COLOR_PICKER)) return 0;
  ApplyPickedColor();
  // Only the colour modes carry a colour; in the others it is only stored.
  if (m_mode == kModeBright || m_mode == kModeFlash || m_mode == kModeBreathe) {
    SendLightingReport(m_mode);
  }
  return 0;
}

LPARAM_T CLumora20Dlg::OnMenuItem(WPARAM_T, LPARAM_T code) {
  switch (code) {
    case MENU_ITEM_SAVE_COLOR:
      EncodeSaveColorReport(OutBuffer(m_hid));  // 00 06 01; bytes 3.. untouched
      m_hid.SendOutputReport();
      break;
    case MENU_ITEM_FIRMWARE_UPGRADE:
      // The separate upgrade helper, from the program's own installed
      // folder (UpgradeProgramPath), never from the current directory;
      // started with no arguments and not waited for. Fire and forget: a
      // missing helper is not reported.
      (void)QProcess::startDetached(UpgradeProgramPath(), QStringList());
      break;
    case MENU_ITEM_ABOUT: {
      AboutDialog about(*this);
      about.exec();
      break;
    }
    case MENU_ITEM_PREFERENCES:
      if (m_openPreferences) m_openPreferences();
      break;
    default:
      break;
  }
  return 0;
}

LPARAM_T CLumora20Dlg::OnZoneSwitch(WPARAM_T id, LPARAM_T) {
  const bool left = id == static_cast<WPARAM_T>(IDC_LEFT_SWITCH);
  if (!left && id != static_cast<WPARAM_T>(IDC_RIGHT_SWITCH)) return 0;
  const ZoneView zone = left ? LeftZone() : RightZone();
  Switch1& toggled = zone.zoneSwitch;
  int mask = kZoneMaskLeft * m_leftSwitch.m_on + m_rightSwitch.m_on;
  if (mask == 0) {
    // The user switched off the only selected zone: it stays selected.
    toggled.m_on = 1;
    toggled.Refresh();
    mask = left ? kZoneMaskLeft : kZoneMaskRight;
  }
  m_zoneMask = mask;
  if (toggled.m_on && IsLightingMode(m_mode)) {
    // Re-applies mode, Interval (and colour) to every selected zone.
    StartMode(m_mode);
  }
  if (!toggled.m_on && m_captureSwitch.m_on) {
    zone.mode = kModeBright;
  }
  if (m_mode != kModeAuto2) SendLightingReport(m_mode);  // Auto 2: nothing is sent
  SyncPreviewTimer();
  return 0;
}

LPARAM_T CLumora20Dlg::OnCaptureSound(WPARAM_T id, LPARAM_T state) {
  if (id != static_cast<WPARAM_T>(IDC_CAPTURE_SWITCH)) return 0;
  if (!plat::IsVersion6OrLater(m_osIndex)) {
    // No peak meter before version 6.0: refuse, and say so.
    m_captureSwitch.m_on = 0;
    m_captureSwitch.Refresh();
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kAppCaption),
                    QString::fromUtf8(kNotSupportedText), QMessageBox::Ok, this);
    box.exec();
    return 0;
  }
  if (state == 1) {
    // The music frames drive the pad from the timer's first tick; no report
    // here. m_mode stays; m_savedMode keeps the mode to return to.
    StartMusicTimer();
    ShowModeButtons(kModeOff);
    m_savedMode = m_mode;
    ForSelectedZones([&](ZoneView& zone) { ShowZoneColor(zone, kDark); });
  } else if (state == 0) {
    StopMusicTimer();
    m_mode = m_savedMode;
    ShowModeButtons(m_mode);
    // Gives the pad time after the last music frame; blocks the window.
    QThread::msleep(kMusicOffReportDelayMs);
    SendLightingReport(m_mode);
    // Lights off and Bright are shown here; the other modes' colours come
    // from the animation.
    ForSelectedZones([&](ZoneView& zone) {
      zone.mode = m_mode;
      if (m_mode == kModeOff) ShowZoneColor(zone, kDark);
      if (m_mode == kModeBright) ShowZoneColor(zone, zone.color);
    });
  }
  SyncPreviewTimer();  // timer 3 rests while the music frames drive the preview
  return 0;
}

// ---- Shared operations ---------------------------------------------------------

void CLumora20Dlg::StoreColorToZones() {
  const Rgb color =
      HsvToRgbTruncated(m_colorPicker.m_hue, m_colorPicker.m_saturation, m_colorPicker.m_value);
  ForMaskedZones([&](ZoneView& zone) { zone.color = color; });
}

void CLumora20Dlg::ApplyPickedColor() {
  StoreColorToZones();
  if (!m_powerButton.m_on && !m_captureSwitch.m_on) return;
  // Zones in Bright show the new colour at once; Flash and Breathe pick it up
  // at their next step.
  if (m_zoneMask == kZoneMaskBoth) {
    // Both zones are redrawn even when only one of them is in Bright.
    if (m_leftMode == kModeBright || m_rightMode == kModeBright) {
      for (const ZoneView& zone : {LeftZone(), RightZone()}) ShowZoneColor(zone, zone.color);
    }
    return;
  }
  ForMaskedZones([&](ZoneView& zone) {
    if (zone.mode == kModeBright) ShowZoneColor(zone, zone.color);
  });
}

void CLumora20Dlg::StartBright() {
  StoreColorToZones();  // first: the zones show their new colour at once
  GiveModeToSelectedZones([&](ZoneView& zone) { ShowZoneColor(zone, zone.color); });
}

void CLumora20Dlg::StartFlash() {
  GiveModeToSelectedZones([](ZoneView& zone) {
    zone.animation.flashTicks = 0;
    zone.animation.flashDark = 0;
  });
  StoreColorToZones();
}

void CLumora20Dlg::StartBreathe() {
  GiveModeToSelectedZones([](ZoneView& zone) {
    zone.animation.breatheTicks = 0;
    zone.animation.breatheFalling = 0;  // rising
    zone.animation.breatheLevel = 0;
  });
  StoreColorToZones();
}

void CLumora20Dlg::StartAuto1() {
  // The Auto cycles make their own colours: the wheel's is not stored.
  GiveModeToSelectedZones([](ZoneView& zone) {
    zone.animation.auto1Ticks = 0;
    zone.animation.auto1Step = 0;
  });
}

void CLumora20Dlg::StartAuto2() {
  GiveModeToSelectedZones([](ZoneView& zone) {
    zone.animation.auto2Ticks = 0;
    zone.animation.auto2Step = 0;
  });
}

void CLumora20Dlg::StartMode(int mode) {
  switch (mode) {
    case kModeBright:
      StartBright();
      break;
    case kModeFlash:
      StartFlash();
      break;
    case kModeBreathe:
      StartBreathe();
      break;
    case kModeAuto1:
      StartAuto1();
      break;
    case kModeAuto2:
      StartAuto2();
      break;
    default:
      break;
  }
  SyncPreviewTimer();  // the first tick of a new animation comes one period from now
}
