#include "app/CLumora20Dlg.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "app/dialogs.h"
#include "app/out_buffer.h"
#include "app/version_index.h"
#include "app/window_system.h"
#include "controls/mouse_delivery.h"
#include "controls/mouse_keys.h"
#include "controls/skin_control.h"
#include "controls/skin_draw.h"
#include "controls/skin_images.h"
#include "lighting/input_report.h"
#include "lighting/music.h"
#include "lighting/reports.h"
#include "link/access_help.h"
#include "platform/os_version.h"
#include "platform/qt/log_categories.h"
#include "resources/window_layout.h"

namespace {
// The About item that the window's menu offers in place of a system menu:
// command 16 with the text of string 101.
constexpr int kSysCommandAbout = 16;
const char* const kAboutMenuText = "关于 " LUMORA_PRODUCT_NAME "(&A)...";

// Title strip: a press at y < 25 and x < 260 starts a drag; below y = 33 a
// press while no pad is open shows the notice.
constexpr int kDragStripBottom = 25;
constexpr int kDragStripRight = 260;
constexpr int kNoticeBelowY = 33;

}  // namespace

CLumora20Dlg::CLumora20Dlg(const LumoraBackends& backends)
    : QDialog(nullptr), m_backends(backends), m_hid(*backends.hid) {
  // A borderless popup: no caption, no frame; everything is skin.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_hIcon = QIcon(QStringLiteral(":/skin/128.png"));
  m_musicTimer.setTimerType(Qt::PreciseTimer);
  m_previewTimer.setTimerType(Qt::PreciseTimer);
  connect(&m_musicTimer, &QTimer::timeout, this, [this] { MusicTimerProc(); });
  connect(&m_hideTimer, &QTimer::timeout, this, [this] { HideTimerProc(); });
  m_previewTimer.setSingleShot(true);
  // With the compositor pacing the frames, timer 3 only waits for a tick
  // that steps a zone and then asks for a frame (SyncPreviewTimer).
  connect(&m_previewTimer, &QTimer::timeout, this, [this] {
    if (!m_requestFrame) return PreviewFrame();
    CatchUpPreview();
    SyncPreviewTimer();
  });
  m_catchUpTimer.setTimerType(Qt::CoarseTimer);
  connect(&m_catchUpTimer, &QTimer::timeout, this, [this] { CatchUpPreview(); });
  m_previewClock = [] {
    return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count());
  };
  // On Wayland the compositor says when a frame is wanted (frame callbacks)
  // and sends none while nothing of the window is shown (minimised, another
  // workspace), so the preview spends nothing there.
  if (CompositorPlacesWindows()) {
    m_requestFrame = [this] {
      if (QWindow* handle = windowHandle()) handle->requestUpdate();
    };
  }
  m_refreshRate = [this]() -> double {
    const QWindow* window = windowHandle();
    const QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->refreshRate() : 0.0;
  };
  m_settleTimer.setSingleShot(true);
  m_settleTimer.setTimerType(Qt::PreciseTimer);
  connect(&m_settleTimer, &QTimer::timeout, this, [this] { OnVersionSettled(); });
}

CLumora20Dlg::~CLumora20Dlg() {
  // The window goes before the link: after this the link's sends return at
  // once, so the link's teardown (its destructor joins its threads) cannot
  // wait for a window that no longer handles messages.
  OnDestroy();
}

bool CLumora20Dlg::Initialise() {
  // Once per window: a second initialisation would start a second monitor
  // on the same link and make every control a second time.
  if (m_initialised) return true;
  m_initialised = true;
  setWindowTitle(QString::fromUtf8(kWindowText));  // creation: the window text
  return OnInitDialog();
}

bool CLumora20Dlg::OnInitDialog() {
  // The system menu's About item: this window has no system menu; a right
  // click on the title strip opens a small menu with the same item instead
  // (contextMenuEvent).
  setWindowIcon(m_hIcon);
  m_osIndex = m_backends.versionIndex ? m_backends.versionIndex() : GetSystemVersionIndex();

  // Prepare the link: its messages come to this window and the accepted
  // identities are set before the monitor starts (its buffers, path and open
  // flag start zeroed by its own member initialisers).
  m_hid.m_notifyWnd = &m_notifier;
  FillAcceptedIds(m_hid);
  m_hid.Start();  // from here the monitor thread runs beside us

  // The default output's peak meter, only where the version index allows the
  // music-rhythm mode. It exists even while no sound server runs: it connects
  // and follows the default output by itself.
  if (plat::IsVersion6OrLater(m_osIndex) && m_backends.createMeter) {
    m_audioMeter = m_backends.createMeter(m_audioResult);
  }

  setFixedSize(layout::kWindowWidth, layout::kWindowHeight);
  m_minimizeRect = layout::kMinimizeHot.As<QRect>();
  m_closeRect = layout::kCloseHot.As<QRect>();

  // The controls, in creation order (later ones lie on top of earlier ones).
  m_colorPicker.Create(layout::kColorPicker.As<QRect>(), this, IDC_COLOR_PICKER);
  m_brightnessSlider.Create(layout::kBrightnessSlider.As<QRect>(), this, IDC_BRIGHTNESS_SLIDER);
  m_brightnessSlider.m_max = 100;
  m_brightnessSlider.ShowValue(50);
  m_intervalSlider.Create(layout::kIntervalSlider.As<QRect>(), this, IDC_INTERVAL_SLIDER);
  m_intervalSlider.m_max = 255;
  m_intervalSlider.ShowValue(50);
  m_leftSwitch.Create(layout::kLeftSwitch.As<QRect>(), this, IDC_LEFT_SWITCH);
  m_rightSwitch.Create(layout::kRightSwitch.As<QRect>(), this, IDC_RIGHT_SWITCH);
  m_captureSwitch.Create(layout::kCaptureSwitch.As<QRect>(), this, IDC_CAPTURE_SWITCH);
  m_captureSwitch.m_on = 1;
  m_captureSwitch.Refresh();
  for (int i = 0; i < 5; ++i) {
    m_modeButtons[i].Create(layout::ModeButton(i).As<QRect>(), this, IDC_MODE_BUTTON_FIRST + i);
  }
  m_powerButton.Create(layout::kPowerButton.As<QRect>(), this, IDC_POWER_BUTTON);
  m_menuButton.Create(layout::kMenuButton.As<QRect>(), this, IDC_MENU_BUTTON);
  m_fileMenu.Create(layout::kFileMenu.As<QRect>(), this, IDC_FILE_MENU);
  m_fileMenu.hide();
  m_stateLamp.Create(layout::kStateLamp.As<QRect>(), this, IDC_STATE_LAMP);
  m_led.Create(layout::kLed.As<QRect>(), this, IDC_LED);
  // Every control reports to this window. Input reaches the controls before
  // any message of theirs reaches this window, and they change their own
  // state first (a switch flips at the press): an unseen animation (a
  // minimised window stays clickable where no window manager unmaps it)
  // catches up before that.
  for (SkinControl* control : findChildren<SkinControl*>(Qt::FindDirectChildrenOnly)) {
    ReportTo(*control, *this);
    control->installEventFilter(this);
  }

  SetUpKeyboardAndNames();

  RestoreSettings();
  AddTrayIcon();
  SyncPreviewTimer();  // runs only if the restored zones animate
  EnableControls(false);
  return true;
}

void CLumora20Dlg::SetUpKeyboardAndNames() {
  // Tab goes through the operable controls in reading order (top to bottom,
  // left to right), not in their creation order, which fixes how they stack.
  const std::vector<SkinControl*> order = {
      &m_menuButton,     &m_colorPicker,    &m_brightnessSlider, &m_intervalSlider,
      &m_leftSwitch,     &m_rightSwitch,    &m_modeButtons[0],   &m_modeButtons[1],
      &m_modeButtons[2], &m_modeButtons[3], &m_modeButtons[4],   &m_captureSwitch,
      &m_powerButton};
  for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
  // What a screen reader says: the labels the skin paints beside the controls.
  static constexpr const char* kModeNames[5] = {"Bright", "Flash", "Breathe", "Auto 1", "Auto 2"};
  const std::pair<QWidget*, const char*> names[] = {
      {&m_menuButton, "Menu"},
      {&m_fileMenu, "Menu"},
      {&m_stateLamp, "Pad"},
      {&m_colorPicker, "Colour"},
      {&m_brightnessSlider, "brightness"},
      {&m_intervalSlider, "Interval"},
      {&m_leftSwitch, "Left LED"},
      {&m_rightSwitch, "Right LED"},
      {&m_captureSwitch, "Capture sound"},
      {&m_powerButton, "Lights on / off"},
      {&m_led, "Pad preview"},
  };
  for (const auto& [widget, name] : names) widget->setAccessibleName(QString::fromUtf8(name));
  for (int i = 0; i < 5; ++i) m_modeButtons[i].setAccessibleName(QString::fromUtf8(kModeNames[i]));
}

void CLumora20Dlg::EnableControls(bool enable) {
  m_colorPicker.setEnabled(enable);
  m_brightnessSlider.setEnabled(enable);
  m_intervalSlider.setEnabled(enable);
  m_leftSwitch.setEnabled(enable);
  m_rightSwitch.setEnabled(enable);
  for (MyButton1& button : m_modeButtons) button.setEnabled(enable);
  m_captureSwitch.setEnabled(enable);
  m_powerButton.setEnabled(enable);
}

LPARAM_T CLumora20Dlg::HandleMessage(uint32_t message, WPARAM_T wParam, LPARAM_T lParam) {
  // An animation that ran unseen first catches up to this moment, in the
  // state it had until now; what the message changes applies from here on.
  CatchUpPreview();
  const LPARAM_T result = DispatchMessage(message, wParam, lParam);
  SyncPreviewTimer();
  NoteStateTouched();
  return result;
}

LPARAM_T CLumora20Dlg::DispatchMessage(uint32_t message, WPARAM_T wParam, LPARAM_T lParam) {
  switch (message) {
    case MSG_HID_ATTACHED:
      OnHidAttached();
      return 0;
    case MSG_HID_DETACHED:
      OnHidDetached();
      return 0;
    case MSG_HID_INPUT_READY:
      OnInputReport();
      return 0;
    default:
      break;
  }
  // The controls' messages: each handler takes wParam (the control's id)
  // and lParam.
  using Handler = LPARAM_T (CLumora20Dlg::*)(WPARAM_T, LPARAM_T);
  static constexpr std::pair<uint32_t, Handler> kControlMessages[] = {
      {MSG_BUTTON1_CLICKED, &CLumora20Dlg::OnModeButton},
      {MSG_BUTTON2_TOGGLED, &CLumora20Dlg::OnLightsToggle},
      {MSG_SLIDER_MOVED, &CLumora20Dlg::OnSliderMoved},
      {MSG_COLOR_PICKED, &CLumora20Dlg::OnColorPicked},
      {MSG_BUTTON3_CLICKED, &CLumora20Dlg::OnMenuButton},
      {MSG_MENU_ITEM_CHOSEN, &CLumora20Dlg::OnMenuItem},
      {MSG_SWITCH1_TOGGLED, &CLumora20Dlg::OnZoneSwitch},
      {MSG_SWITCH2_TOGGLED, &CLumora20Dlg::OnCaptureSound},
  };
  for (const auto& [controlMessage, handler] : kControlMessages) {
    if (controlMessage == message) return (this->*handler)(wParam, lParam);
  }
  return 0;
}

// ---- The link's messages ---------------------------------------------------

void CLumora20Dlg::OnHidAttached() {
  // The monitor wrote the ids before it sent this message, and waits.
  qCDebug(lcWindow, "the pad %04x:%04x arrived", static_cast<unsigned>(m_hid.m_vendorId),
          static_cast<unsigned>(m_hid.m_productId));
  m_stateLamp.m_on = 1;
  m_stateLamp.Refresh();
  // The pad needs a moment after its arrival before it takes commands; this
  // blocks the window (and the monitor, which waits for us) for that time.
  QThread::msleep(kAttachReportDelayMs);
  EncodeAttachReport(OutBuffer(m_hid));  // 00 07 00: asks for version and state
  m_hid.SendOutputReport();
  EnableControls(true);
}

void CLumora20Dlg::OnHidDetached() {
  // Reports read before the removal are handled first, as they would have
  // been after the settle; the pad is gone, so nothing waits any more.
  while (m_settleTimer.isActive()) {
    m_settleTimer.stop();
    OnVersionSettled();
  }
  m_deviceReady = 0;
  m_stateLamp.m_on = 0;
  m_stateLamp.setAccessibleDescription(QString());
  m_stateLamp.Refresh();
  EnableControls(false);
}

void CLumora20Dlg::OnInputReport() {
  if (m_settleTimer.isActive()) {
    // The reader goes on at once; the report is handled after the settle.
    // A pad that floods the window loses the newest reports beyond the
    // limit, as the kernel's own queue does.
    if (m_heldReports.size() < kMaxHeldReports) {
      m_heldReports.emplace_back();
      std::memcpy(m_heldReports.back().data(), m_hid.m_inReport, MyHidClass::kReportBufferSize);
    }
    return;
  }
  HandleInputReport(m_hid.m_inReport);
}

void CLumora20Dlg::OnVersionSettled() {
  CatchUpPreview();  // the held reports below may change the zones' modes
  m_deviceReady = 1;
  qCDebug(lcWindow, "the pad is ready");
  // Held reports in order, until one of them is a version report again.
  while (!m_settleTimer.isActive() && !m_heldReports.empty()) {
    const auto report = m_heldReports.front();
    m_heldReports.pop_front();
    HandleInputReport(report.data());
  }
  SyncPreviewTimer();
  NoteStateTouched();
}

void CLumora20Dlg::HandleInputReport(const uint8_t* in) {
  const uint8_t kind = in[kInputByteKind];
  if (kind == kInputKindState) {
    const uint8_t z = in[kStateByteZone];
    std::optional<Rgb> reportColor;
    if (z == kWireZoneBoth || z == kWireZoneLeft) {
      reportColor = ApplyZoneBlock(in, kStateByteLeft, LeftZone());
      // The right zone's mode and Interval follow its own block too: the
      // pad reports both blocks, and the preview and the settings keep them
      // per zone (its colour stays).
      m_rightMode = in[kStateByteRight + kStateBlockMode];
      m_rightInterval = in[kStateByteRight + kStateBlockInterval];
    } else if (z == kWireZoneRight) {
      reportColor = ApplyZoneBlock(in, kStateByteRight, RightZone());
    }
    if (!m_captureSwitch.m_on) {
      if (reportColor) {
        m_colorPicker.SetColor(static_cast<float>(reportColor->r),
                               static_cast<float>(reportColor->g),
                               static_cast<float>(reportColor->b));
        ShowWheelBrightness();
        m_colorPicker.Refresh();
      }
      ShowModeButtons(m_mode);
    } else {
      ShowModeButtons(0);
    }
    m_led.ShowColors(m_leftColor, m_rightColor);
    m_zoneMask = (z == kWireZoneRight)  ? kZoneMaskRight
                 : (z == kWireZoneLeft) ? kZoneMaskLeft
                                        : kZoneMaskBoth;
    ShowZoneSwitches(m_zoneMask);
    EncodeAcknowledgeReport(OutBuffer(m_hid));  // 00 08 00
    m_hid.SendOutputReport();
  } else if (kind == kInputKindVersion) {
    m_firmwareMajor = QString::number(in[kVersionByteMajor]);
    const int minor = in[kVersionByteMinor];
    m_firmwareMinor = (minor < 10 ? QStringLiteral("0") : QString()) + QString::number(minor);
    // The lamp tells a screen reader the version, as the About box shows it.
    m_stateLamp.setAccessibleDescription(
        QStringLiteral("Firmware Version:V%1.%2").arg(m_firmwareMajor, m_firmwareMinor));
    // Give the pad time to settle before music frames may start; the window
    // goes on meanwhile (OnVersionSettled sets the flag).
    m_settleTimer.start(kVersionReadyDelayMs);
  }
  m_savedMode = m_mode;
  SyncPreviewTimer();  // a state report may start or end a zone's animation
}

Rgb CLumora20Dlg::ApplyZoneBlock(const uint8_t* in, std::size_t block, const ZoneView& zone) {
  const Rgb color{in[block + kStateBlockRed], in[block + kStateBlockGreen],
                  in[block + kStateBlockBlue]};
  const int interval = in[block + kStateBlockInterval];
  m_mode = in[block + kStateBlockMode];
  m_intervalSlider.ShowValue(interval);
  zone.color = color;
  zone.mode = m_mode;
  zone.interval = interval;
  return color;
}

void CLumora20Dlg::ShowWheelBrightness() {
  // The wheel's value rounded to the nearest integer: trunc(value + 0.5) in
  // 32-bit floating point.
  m_brightnessSlider.ShowValue(static_cast<int>(m_colorPicker.m_value + 0.5f));
}

// ---- Shared operations -------------------------------------------------------

void CLumora20Dlg::ShowModeButtons(int mode) {
  const bool known = mode >= 0 && mode <= 5;
  for (int i = 0; i < 5; ++i) {
    m_modeButtons[i].m_pressed = (mode == i + 1) ? 1 : 0;
    m_modeButtons[i].Refresh();
  }
  m_powerButton.m_on = (mode >= 1 && mode <= 5) ? 1 : 0;
  m_powerButton.Refresh();
  if (known) {
    // Lights off and Bright have no speed; a mode outside the table leaves
    // the Interval slider as it is.
    m_intervalSlider.m_enabled = mode >= 2 ? 1 : 0;
    m_intervalSlider.Refresh();
  }
}

void CLumora20Dlg::ShowZoneSwitches(int mask) {
  // The program's one debugger line: off unless lumora.zone.debug is on.
  qCDebug(lcZone, "Channel=%d", mask);
  if (mask < 1 || mask > 3) return;
  m_leftSwitch.m_on = (mask & kZoneMaskLeft) ? 1 : 0;
  m_rightSwitch.m_on = (mask & kZoneMaskRight) ? 1 : 0;
  m_leftSwitch.Refresh();
  m_rightSwitch.Refresh();
}

void CLumora20Dlg::SendLightingReport(int mode) {
  if (!EncodeLightingReport(OutBuffer(m_hid), mode, m_zoneMask, m_colorPicker.m_hue,
                            m_colorPicker.m_saturation, m_colorPicker.m_value,
                            m_intervalSlider.m_value)) {
    return;  // not a lighting mode: nothing is sent
  }
  const uint32_t drops = m_hid.m_droppedWrites.load(std::memory_order_relaxed);
  m_hid.SendOutputReport();
  m_offReportHandedOver = mode == kModeOff && m_hid.m_open &&
                          m_hid.m_droppedWrites.load(std::memory_order_relaxed) == drops;
}

WindowControl& CLumora20Dlg::Control() { return m_control; }

// ---- Timers ------------------------------------------------------------------

void CLumora20Dlg::PreviewTimerProc() {
  // While music-rhythm mode is on, the music frames drive the preview.
  if (m_captureSwitch.m_on) return;
  // Left, then right. Painted by the next frame (PreviewFrame), both zones at
  // once.
  for (const ZoneView& zone : {LeftZone(), RightZone()}) {
    Rgb shown;
    if (StepZone(zone.mode, zone.interval, zone.color, zone.left, zone.animation, shown)) {
      LED::SetShown(zone.shown, shown);
      m_previewStepped = true;
    }
  }
}

bool CLumora20Dlg::PreviewAnimates() const {
  return !m_captureSwitch.m_on && (ZoneAnimates(m_leftMode) || ZoneAnimates(m_rightMode));
}

bool CLumora20Dlg::PreviewSeen() const {
  // What the window system shows: a window it reported unexposed (unmapped
  // by a window manager, on a workspace not shown) is not painted. A
  // minimised window counts as unseen too, for the animation only: its
  // ticks are caught up at the next input or exposure.
  return isVisible() && !m_unexposed && !isMinimized();
}

bool CLumora20Dlg::WindowSeen() const {
  // Wayland never tells a client that it is minimised (Qt drops the state
  // as soon as it asks), but the compositor stops its frame callbacks, and
  // Qt then reports the window unexposed (after 100 ms without one). On X11
  // the window manager's minimised state is told; unexposure there also
  // means another workspace, where the window still counts as shown.
  if (CompositorPlacesWindows() && m_unexposed) return false;
  return isVisible() && !isMinimized();
}

namespace {
// Ticks from now until a zone in `mode` takes its next step: a tick adds 1
// to the effect's count and the step comes when the count reaches the
// threshold (at once when it is already past a lowered one). 0 for a zone
// that never steps.
int64_t TicksToStep(int mode, int interval, const ZoneAnimationRefs& a) {
  const auto remaining = [](int count, int threshold) {
    return std::max<int64_t>(1, int64_t{threshold} - count);
  };
  switch (mode) {
    case kModeFlash:
      return remaining(a.flashTicks, FlashThreshold(interval));
    case kModeBreathe:
      return remaining(a.breatheTicks, SlowThreshold(interval));
    case kModeAuto1:
      return remaining(a.auto1Ticks, SlowThreshold(interval));
    case kModeAuto2:
      return remaining(a.auto2Ticks, SlowThreshold(interval));
    default:
      return 0;
  }
}
}  // namespace

void CLumora20Dlg::SyncPreviewTimer() {
  if (m_destroyed) return;
  if (!PreviewAnimates()) {
    m_previewTimer.stop();
    m_catchUpTimer.stop();
    m_tickClockRunning = false;
    return;
  }
  const int64_t now = m_previewClock();
  if (!m_tickClockRunning) {
    // The ticks count from here, as timer 3's would from its start; a
    // running clock keeps its phase (a change between two animating modes
    // must not delay the next tick).
    m_tickClockRunning = true;
    m_tickStartMs = now;
    m_ticksRun = 0;
    m_lastPaintFrame = -1;
    m_previewStepped = false;
  }
  // Unseen, or a frame asked of the compositor that has not come (it sends
  // none while the window is not shown): nothing wakes but the coarse
  // catch-up; the frame, when it comes, plans the next.
  if (!PreviewSeen() || m_frameAsked) {
    m_previewTimer.stop();
    if (!m_catchUpTimer.isActive()) m_catchUpTimer.start(kCatchUpPeriodMs);
    return;
  }
  // The tick to show: the last one run when it stepped a zone since the
  // last frame (a message ran it before its frame came), else the next tick
  // that steps a zone (counted from the ticks run so far; the owed ones step
  // the same counters whenever they run).
  int64_t toStep = 0;
  if (!m_previewStepped) {
    for (const ZoneView& zone : {LeftZone(), RightZone()}) {
      const int64_t n = TicksToStep(zone.mode, zone.interval, zone.animation);
      if (n > 0 && (toStep == 0 || n < toStep)) toStep = n;
    }
  }
  const int64_t periodUs = PreviewFramePeriodUs();
  if (m_requestFrame) {
    // The compositor's frames. Right after a paint it holds the next frame
    // for its next refresh, so a frame is asked at once when that tick is
    // due within a refresh (it comes at or after the tick, a refresh at most
    // later). A frame that painted nothing sent the compositor nothing to
    // hold back, and the next would come at once: then, as for a tick
    // further off, timer 3 waits for the tick and asks then.
    const int64_t stepMs = m_tickStartMs + (m_ticksRun + toStep) * kPreviewPeriodMs;
    const int64_t leadUs = m_previewPainted ? periodUs : 1;
    if ((stepMs - now) * 1000 < leadUs) {
      m_previewTimer.stop();
      m_frameAsked = true;
      if (!m_catchUpTimer.isActive()) m_catchUpTimer.start(kCatchUpPeriodMs);
      m_requestFrame();
    } else {
      m_catchUpTimer.stop();
      m_previewTimer.start(
          static_cast<int>(std::min<int64_t>(stepMs - now, kCatchUpPeriodMs * 60)));
    }
    return;
  }
  m_catchUpTimer.stop();
  // The frame grid in microseconds from the clock's start: the first frame
  // at or after that tick, and never the frame already painted.
  const int64_t tickUs = (m_ticksRun + toStep) * kPreviewPeriodMs * 1000;
  const int64_t frame = std::max((tickUs + periodUs - 1) / periodUs, m_lastPaintFrame + 1);
  // Whole milliseconds, rounded up: inside the frame (a frame is longer
  // than 1 ms), and the tick, at or before the frame's start, is due by then.
  const int64_t dueMs = m_tickStartMs + (frame * periodUs + 999) / 1000;
  m_previewTimer.start(
      static_cast<int>(std::clamp<int64_t>(dueMs - now, 0, kCatchUpPeriodMs * 60)));
}

int64_t CLumora20Dlg::PreviewFramePeriodUs() const {
  double rate = m_refreshRate ? m_refreshRate() : 0.0;
  if (!(rate > 0.0)) rate = 60.0;  // also NaN
  rate = std::clamp(rate, 1.0, 1000.0);
  return std::max<int64_t>(1, std::llround(1e6 / rate));
}

void CLumora20Dlg::CatchUpPreview() {
  if (!m_tickClockRunning) return;
  const int64_t due = (m_previewClock() - m_tickStartMs) / kPreviewPeriodMs;
  while (m_ticksRun < due) {
    ++m_ticksRun;
    PreviewTimerProc();
  }
}

void CLumora20Dlg::PreviewFrame() {
  m_frameAsked = false;
  m_previewPainted = false;
  if (m_destroyed || !m_tickClockRunning) return;
  CatchUpPreview();
  if (PreviewSeen()) {
    // The frame this paint belongs to (the planned one, or a later one when
    // the timer came late).
    const int64_t frame = (m_previewClock() - m_tickStartMs) * 1000 / PreviewFramePeriodUs();
    // The whole control: its rim alone as a region has a rectangle every
    // few scanlines (the rounded corners) and costs the X server more.
    const int paints = m_led.PaintCount();
    m_led.RefreshNow();  // nothing when the colours stayed
    m_previewPainted = m_led.PaintCount() != paints;
    if (m_previewPainted) m_lastPaintFrame = frame;
    m_previewStepped = false;
  }
  SyncPreviewTimer();
}

void CLumora20Dlg::MusicTimerProc() {
  if (!m_deviceReady || !m_audioMeter || m_lightsHeldOff) return;
  m_audioResult = m_audioMeter->GetPeakValue(m_peak);
  SendMusicFrame(MusicLevel(m_peak, m_previousPeak));
}

void CLumora20Dlg::SendMusicFrame(float level) {
  m_offReportHandedOver = false;
  const float wheelValue = m_colorPicker.m_value;
  const int interval = m_intervalSlider.m_value;
  const Rgb left = MusicFrameColor(level, wheelValue, m_leftColor);
  EncodeMusicFrameReport(OutBuffer(m_hid), kWireZoneLeft, left, interval);
  m_hid.SendOutputReport();
  const Rgb right = MusicFrameColor(level, wheelValue, m_rightColor);
  // The pad takes the second zone's report only after a short pause.
  QThread::msleep(kMusicZoneGapMs);
  m_led.ShowColors(left, right);
  EncodeMusicFrameReport(OutBuffer(m_hid), kWireZoneRight, right, interval);
  m_hid.SendOutputReport();
}

void CLumora20Dlg::StartMusicTimer() {
  // The meter costs nothing while music mode is off; it runs with timer 1.
  if (m_audioMeter) m_audioMeter->SetActive(true);
  m_musicTimer.start(kMusicPeriodMs);
}

void CLumora20Dlg::StopMusicTimer() {
  m_musicTimer.stop();
  if (m_audioMeter) m_audioMeter->SetActive(false);
}

void CLumora20Dlg::HideTimerProc() {
  // Without a tray to bring it back from, the window stays minimised: a
  // hidden window would be out of the user's reach.
  if (isVisible() && TrayReachable()) {
    hide();
    qCDebug(lcWindow, "hidden to the tray");
  } else {
    if (isVisible()) qCDebug(lcWindow, "minimised: no tray to hide to");
    m_hideTimer.stop();
  }
}

// ---- Menu --------------------------------------------------------------------

LPARAM_T CLumora20Dlg::OnMenuButton(WPARAM_T id, LPARAM_T) {
  if (id != static_cast<WPARAM_T>(IDC_MENU_BUTTON)) return 0;
  m_fileMenu.show();
  m_fileMenu.raise();
  m_fileMenu.SetCapture();  // the menu sees the next click wherever it lands
  // On Wayland no capture reaches beyond our own window: a click in another
  // window is never seen. Losing the focus to it closes the menu instead,
  // as that click would have.
  if (CompositorPlacesWindows()) WatchFocusForMenu();
  return 0;
}

void CLumora20Dlg::WatchFocusForMenu() {
  // One watch at a time: a menu opened again while the focus stayed here
  // replaces the watch of its earlier opening.
  disconnect(m_menuFocusWatch);
  m_menuFocusWatch =
      connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        if (focus == windowHandle()) return;
        disconnect(m_menuFocusWatch);
        CloseFileMenu();
      });
}

void CLumora20Dlg::CloseFileMenu() {
  if (!m_fileMenu.isVisible()) return;
  m_fileMenu.releaseMouse();
  m_fileMenu.hide();
}

// OnMenuItem is with the other control-event handlers (handlers.cpp).

// ---- Window-level input and painting -----------------------------------------

void CLumora20Dlg::OnLButtonDown(int x, int y) {
  if (y < kDragStripBottom && x < kDragStripRight) {
    // Where the compositor places windows (Wayland), it moves this one too:
    // it follows the pointer until the release, and no move() of ours is
    // needed (nor would have any effect).
    if (CompositorPlacesWindows() && StartCompositorMove(this)) return;
    m_dragging = 1;
    m_dragOffset = QPoint(x, y);
    grabMouse();
  } else if (y > kNoticeBelowY && !m_hid.m_open.load()) {
    // Disabled controls pass their clicks on to this window, so a click on
    // any of them lands here while no pad is open. When the pad is there but
    // this user may not open it, the notice says how to allow it.
    Tip tip(this, m_hid.m_accessDenied.load()
                      ? QString::fromStdString(AccessHelpText(m_hid.m_acceptedIds))
                      : QString());
    tip.exec();
  }
}

void CLumora20Dlg::OnMouseMove(uint32_t keyState, int x, int y) {
  if (IsExactlyLeftButton(keyState) && m_dragging) {
    move(mapToGlobal(QPoint(x, y)) - m_dragOffset);
  }
}

void CLumora20Dlg::OnLButtonUp(int x, int y) {
  m_dragging = 0;
  releaseMouse();
  if (m_minimizeRect.contains(x, y)) {
    showMinimized();
    m_hideTimer.start(kHidePeriodMs);
  }
  if (m_closeRect.contains(x, y)) close();
}

void CLumora20Dlg::OnSysCommand(int id) {
  if ((id & ~0xF) == kSysCommandAbout) {
    CAboutDlg about(this);
    about.exec();
  }
}

void CLumora20Dlg::paintEvent(QPaintEvent*) {
  // The whole skin, labels included, in one copy; nothing when it is missing.
  // At the scale of the screen's device pixel ratio: 2x pictures on
  // high-density screens.
  const QImage& background = LoadSkinImage(skin::kBackground, SkinScaleFor(devicePixelRatioF()));
  if (!background.isNull()) PresentSkinSurface(this, background);
}

void CLumora20Dlg::mousePressEvent(QMouseEvent* event) {
  SkinControl::SetKeyboardInUse(this, false);  // the mouse again: focus marks hide
  if (event->button() == Qt::LeftButton) {
    const QPoint p = event->position().toPoint();
    OnLButtonDown(p.x(), p.y());
  }
  QDialog::mousePressEvent(event);
}

void CLumora20Dlg::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  OnMouseMove(KeyStateOf(event), p.x(), p.y());
  QDialog::mouseMoveEvent(event);
}

void CLumora20Dlg::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the widget that got the press (this window)
  // wherever it lands; unless the window holds the capture for a drag, a
  // release over a control belongs to that control (the lights toggle flips
  // at any release over it).
  if (!m_dragging && DeliverToWidgetUnderPointer(this, event)) return;
  if (event->button() == Qt::LeftButton) {
    const QPoint p = event->position().toPoint();
    OnLButtonUp(p.x(), p.y());
  }
  QDialog::mouseReleaseEvent(event);
}

void CLumora20Dlg::contextMenuEvent(QContextMenuEvent* event) {
  // Stands in for the system menu's About item (this window has none).
  if (event->pos().y() > kNoticeBelowY) return;
  QMenu menu(this);
  QAction* about = menu.addAction(QString::fromUtf8(kAboutMenuText));
  if (m_extendContextMenu) m_extendContextMenu(menu);
  if (menu.exec(event->globalPos()) == about) OnSysCommand(kSysCommandAbout);
}

bool CLumora20Dlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::Expose) {
    // The window has its new exposure already (Qt sets it before it sends
    // the event); the preview follows once the window has handled it.
    m_unexposed = !windowHandle()->isExposed();
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Exposed anew: a frame asked before may never come.
          if (!m_unexposed) {
            m_frameAsked = false;
            CatchUpPreview();
          }
          SyncPreviewTimer();
          NoteStateTouched();  // WindowSeen follows the exposure on Wayland
        },
        Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
  }
  // The compositor's frame for the preview (asked with requestUpdate).
  // Taken here: the widget window would answer it by repainting the whole
  // window with every control (4 times the floor's CPU on Weston), while
  // the frame needs the preview's paint alone. Qt's own repaints of widgets
  // come as events to the widgets, not through the window's requestUpdate.
  if (watched == windowHandle() && event->type() == QEvent::UpdateRequest && m_frameAsked) {
    PreviewFrame();
    return true;
  }
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      CatchUpPreview();
      break;
    default:
      break;
  }
  return QDialog::eventFilter(watched, event);
}

void CLumora20Dlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Exposure comes to the native window, not to this widget.
  if (QWindow* handle = windowHandle(); handle && !m_watchingExposure) {
    handle->installEventFilter(this);
    m_watchingExposure = true;
  }
  // Seen from here until the window system says otherwise; a new surface
  // answers no frame asked of the old one.
  m_unexposed = false;
  m_frameAsked = false;
  CatchUpPreview();
  SyncPreviewTimer();
  NoteStateTouched();
}

void CLumora20Dlg::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  SyncPreviewTimer();
  NoteStateTouched();
}

void CLumora20Dlg::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  if (!isMinimized()) CatchUpPreview();
  // Wayland never reports a minimised window (Qt drops the state at once).
  // A paint after the request commits after it too: the compositor holds
  // that commit's frame callback while the window is not shown, and Qt then
  // reports the window unexposed (WindowSeen), as it does for any callback
  // that does not come within 100 ms.
  if (isMinimized() && CompositorPlacesWindows()) update();
  // Painting itself is left to the window system's exposure: Qt paints no
  // window that is not exposed, and a minimised one that stays mapped
  // (no window manager) goes on being painted, the quit question's picture
  // included.
  SyncPreviewTimer();
  NoteStateTouched();
}

void CLumora20Dlg::keyPressEvent(QKeyEvent* event) {
  // Escape closes the open drop-down menu, as it closes any menu; otherwise
  // it does nothing (done() ends nothing).
  if (event->key() == Qt::Key_Escape && m_fileMenu.isVisible()) {
    disconnect(m_menuFocusWatch);
    CloseFileMenu();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CLumora20Dlg::done(int) {
  // Escape (a dialog's reject) and accept would hide the window and end
  // nothing useful: the run ends only on the quit roads (tray.cpp).
}

void CLumora20Dlg::OnDestroy() {
  if (m_destroyed) return;
  m_destroyed = true;
  StopMusicTimer();
  m_previewTimer.stop();
  m_catchUpTimer.stop();
  m_tickClockRunning = false;
  m_notifier.Close();
}
