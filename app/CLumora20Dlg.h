// The main window and the program's one controller: it owns every control,
// the device link, the lighting state and the version texts. A borderless,
// fixed 360 x 695 window painted from the skin's background image; the
// controls report to it with same-thread messages, the link's threads with
// blocking sends handled one at a time on this thread.
//
// What is public: the members and handlers that the program's description
// names (the controls, the link, the lighting and preview state, the
// handlers and their shared operations, the timers' procedures), which the
// application object, the tray, the session-bus interface and the tests
// reach, and the test seams (the preview's clock and refresh rate, the
// timers tests watch). What only the window itself uses is private: the
// zone views and their helpers, the tick clock's bookkeeping, the reports
// held while the pad settles, the menu's and the tray host's watches, the
// hide timer's procedure and the fixed periods. Tests reach that state
// through the handlers, as a user does.
#pragma once
#include <QDialog>
#include <QEventLoop>
#include <QIcon>
#include <QMenu>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/backends.h"
#include "app/main_window_control.h"
#include "app/product.h"
#include "controls/ColorPicker.h"
#include "controls/LED.h"
#include "controls/MyButton2.h"
#include "controls/MyFileMenu.h"
#include "controls/MySlider3.h"
#include "controls/MyState.h"
#include "controls/PressButton.h"
#include "controls/ToggleSwitch.h"
#include "lighting/animation.h"
#include "lighting/color.h"
#include "link/MyHidClass.h"
#include "lumora_version.h"
#include "platform/audio_meter.h"
#include "platform/qt/qt_link_notify.h"
#include "platform/window_messages.h"

// Control ids (the wParam of the controls' messages).
enum : int {
  IDC_COLOR_PICKER = 241,
  IDC_BRIGHTNESS_SLIDER = 232,
  IDC_INTERVAL_SLIDER = 231,
  IDC_LEFT_SWITCH = 271,
  IDC_RIGHT_SWITCH = 272,
  IDC_CAPTURE_SWITCH = 281,
  IDC_MODE_BUTTON_FIRST = 210,  // Bright; 211 Flash, 212 Breathe, 213 Auto 1, 214 Auto 2
  IDC_POWER_BUTTON = 221,
  IDC_MENU_BUTTON = 251,
  IDC_FILE_MENU = 251,
  IDC_STATE_LAMP = 0,
  IDC_LED = 241,
};

// The tray icon's message; wParam 128, lParam the mouse message.
enum : uint32_t { MSG_TRAY_ICON = 1103 };

inline constexpr const char* kWindowText = kProductName;
inline constexpr const char* kTrayTip = kProductName;
inline constexpr const char* kQuitQuestion = "Are you sure you want to quit?";
inline constexpr const char* kTrayOpenText = "Open Interface";  // tray menu command 1101
inline constexpr const char* kTrayExitText = "Exit";            // tray menu command 1102

class CLumora20Dlg : public QDialog, public MessageHandler {
  // Declared first: the link below runs on these, and the notifier must
  // outlive the link's threads (members are destroyed in reverse order).
  LumoraBackends m_backends;
  plat::QtLinkNotifier m_notifier{this};  // carries the link's blocking sends

 public:
  explicit CLumora20Dlg(const LumoraBackends& backends);
  ~CLumora20Dlg() override;

  // Creation (window text) and the initialisation in the program's start-up
  // order, without entering the run. DoModal does both, shows the window and
  // runs it until the user quits ("Exit" in the tray menu, or Yes to the quit
  // question) or the process is asked to end (EndRun); hiding, minimising and
  // showing the window never end the run. Afterwards the tray icon is gone,
  // the timers are stopped and the link's sends return at once.
  bool Initialise();
  int DoModal();
  // Ends the run of DoModal with `result` (also when asked before the run
  // started); any modal dialog open at that moment is closed first.
  void EndRun(int result);

  // The window's message procedure: the link's three messages first, then the
  // controls' messages.
  LPARAM_T HandleMessage(uint32_t message, WPARAM_T wParam, LPARAM_T lParam) override;

  // Initialisation, in this order: icons, version index, link set-up and
  // start, audio meter, size, hot areas, controls, settings, tray, preview
  // timer, controls disabled.
  bool OnInitDialog();
  // Enables or disables, together, the twelve operable controls.
  void EnableControls(bool enable);

  // The link's messages.
  void OnHidAttached();
  void OnHidDetached();
  // Handles the report in m_hid.m_inReport, or keeps a copy of it for later
  // while the pad settles after a version report (see m_settleTimer).
  void OnInputReport();

  // The controls' messages (each takes the message's wParam and lParam and
  // returns 0; an id a handler does not know does nothing).
  LPARAM_T OnModeButton(WPARAM_T id, LPARAM_T lParam);     // 200, ids 210..214
  LPARAM_T OnLightsToggle(WPARAM_T id, LPARAM_T state);    // 220, id 221
  LPARAM_T OnSliderMoved(WPARAM_T id, LPARAM_T position);  // 230, ids 231, 232
  LPARAM_T OnColorPicked(WPARAM_T id, LPARAM_T color);     // 240, id 241
  LPARAM_T OnZoneSwitch(WPARAM_T id, LPARAM_T state);      // 270, ids 271, 272
  LPARAM_T OnCaptureSound(WPARAM_T id, LPARAM_T state);    // 280, id 281

  // Shared operations of the handlers.
  void ShowModeButtons(int mode);
  void ShowZoneSwitches(int mask);
  // The wheel's colour (HsvToRgb, truncated) into the colour of every zone in
  // m_zoneMask; the preview is not touched.
  void StoreColorToZones();
  // StoreColorToZones, then an immediate preview update for zones in Bright.
  void ApplyPickedColor();
  // The brightness slider shows the wheel's value, rounded (restore, the
  // pad's state report, a script's colour).
  void ShowWheelBrightness();

  // Give m_mode and the Interval slider's position to every zone whose switch
  // is on and restart that zone's preview animation. m_mode is set first.
  void StartBright();
  void StartFlash();
  void StartBreathe();
  void StartAuto1();
  void StartAuto2();
  // The start operation of a mode 1..5; any other mode does nothing.
  void StartMode(int mode);

  // Output reports.
  void SendLightingReport(int mode);
  void SendMusicFrame(float level);

  // Timers: 1 music frames (30 ms, while Capture sound is on), 2 hiding after
  // the minimise mark (300 ms), 3 the preview's frames (see SyncPreviewTimer).
  // PreviewTimerProc is one 10 ms tick of the animation: it steps the zones'
  // shown colours and paints nothing; PreviewFrame paints them.
  void PreviewTimerProc();
  void MusicTimerProc();
  void StartMusicTimer();
  void StopMusicTimer();

  // The preview animates while a zone does (Flash, Breathe, Auto 1, Auto 2)
  // and music mode is off. A tick at any other time touches nothing (StepZone
  // leaves the other modes alone and PreviewTimerProc returns at once in
  // music mode), so those ticks are left out, and the ticks count again from
  // the change that makes a zone animate: tick for tick from that change on,
  // the states of a 10 ms timer that never stops.
  // Whether anybody can see the window: shown and not minimised.
  bool PreviewSeen() const;
  // What WindowVisible says: shown and not minimised, as far as the platform
  // tells; on Wayland (no minimised state) while the compositor shows it.
  bool WindowSeen() const;
  // While the preview animates its ticks are kept on a clock (m_previewClock):
  // tick k is due 10 k ms after the clock started, and the ticks due are run,
  // in order and unpainted, whenever somebody may look: before each message
  // the window handles and at each preview frame. A state is seen only when
  // a frame paints it, and a screen shows at most one picture per refresh,
  // so nothing wakes at every tick: timer 3 wakes for the first display
  // frame (a grid of the screen's refresh period from the clock's start) at
  // or after the next tick that steps a zone, and never twice in one frame.
  // A step is thus painted at most one frame after its tick, as the newest
  // state then. While the window is not seen nothing is painted and a
  // coarse timer runs the owed ticks once a second (kCatchUpPeriodMs, which
  // bounds the work); showing the window runs them and paints once.
  // SyncPreviewTimer brings timer 3, the catch-up timer and the clock in line
  // with that; call it after anything that may change a zone's mode,
  // Interval or counters, Capture sound, or whether the window is seen.
  void SyncPreviewTimer();
  // Timer 3: the owed ticks, one paint of the preview if its colours changed,
  // and the next frame planned.
  void PreviewFrame();
  // Milliseconds on a monotonic clock for the ticks (tests set a fake one).
  std::function<int64_t()> m_previewClock;
  // Asks the compositor for a frame (Wayland: QWindow::requestUpdate); the
  // frame it gives runs PreviewFrame. Empty: timer 3 paces the frames (X11).
  std::function<void()> m_requestFrame;
  // The display's refresh rate in frames a second (the window's screen's;
  // tests set their own). Anything not above 0 counts as 60.
  std::function<double()> m_refreshRate;
  // One display frame in microseconds (from m_refreshRate, 1..1000 a second).
  int64_t PreviewFramePeriodUs() const;

  // The one way in for code outside the window (the desktop services): its
  // clicks, its lighting as one value, the hold of the lights; its signal
  // Changed() goes out after anything that may have changed what the window
  // shows or holds: every message handled (controls, link), the end of the
  // pad's settle, showing, hiding and minimising.
  WindowControl& Control();
  // Adds items to the title strip's context menu before it opens (the
  // preferences, reachable without a tray); empty: only About.
  std::function<void(QMenu&)> m_extendContextMenu;
  // Opens the preferences (the drop-down menu's "Preferences…"); empty:
  // the item does nothing.
  std::function<void()> m_openPreferences;
  // How the run first shows the window; empty: show() (--background sets
  // its own: hidden into the tray).
  std::function<void()> m_showAtStart;

  // Menu button and menu.
  LPARAM_T OnMenuButton(WPARAM_T id, LPARAM_T lParam);
  // Where clicks in other windows never reach the menu's capture (Wayland):
  // closes the open menu when the focus goes to another window.
  void WatchFocusForMenu();
  LPARAM_T OnMenuItem(WPARAM_T id, LPARAM_T code);

  // Settings store. The path: the bare file name on systems whose version
  // index is 3 or less, else the file in the user's configuration folder;
  // nothing when that folder does not exist (saving is then skipped and
  // restoring sets the defaults in memory).
  std::optional<std::string> GetSettingsPath() const;
  std::string SettingsFolder() const;    // the folder the path is in (may not exist)
  const char* SettingsFileName() const;  // LumoraData.bin, or the demo's own
  // Writes the full record; at every close request, before the question.
  // Creates a missing configuration folder where the backends say so; a
  // save that cannot happen is logged with its reason.
  void SaveSettings();
  // Reads and applies the file once, during the initialisation; creates a
  // missing file with the default short record first. A file that holds no
  // record (fewer than three fields, a line over 64 KiB) is moved aside to
  // ".damaged" and replaced the same way. Sends nothing to the pad.
  void RestoreSettings();
  void WriteDefaultSettings(const std::string& path);
  // Field 7: 0 turns Capture sound off; 1 turns it on with timer 1 and shows
  // no mode (m_mode is kept); anything else changes nothing. Off wherever
  // the version index does not allow music mode.
  void ApplyCaptureSoundSetting(int32_t value);
  // The state without a settings file: both zones red, Bright, both switches
  // on, Interval 50, Capture sound off.
  void SetDefaultSettings();

  // Tray icon and quitting.
  void AddTrayIcon();           // icon 128 with the tip "Lumora 2.0" and its menu
  void RemoveTrayIcon();        // on the quit roads
  void OnTrayIcon(int reason);  // a QSystemTrayIcon::ActivationReason
  void ShowFromTray();          // normal size and place, in front
  void OnTrayExit();            // "Exit": no save, no question

  // Window-level mouse handling: dragging by the title strip, the hot areas,
  // the notice while no pad is open. Client coordinates.
  void OnLButtonDown(int x, int y);
  void OnMouseMove(uint32_t keyState, int x, int y);
  void OnLButtonUp(int x, int y);
  // The window menu's About item (command 16; low four bits ignored).
  void OnSysCommand(int id);
  // Ends the window: timers 1 and 3 stop; the link's sends return at once.
  void OnDestroy();

  // ---- Members, in declaration order --------------------------------------
  QIcon m_hIcon;              // icon 128: window icon and tray icon
  QPoint m_dragOffset{0, 0};  // client point at which the current drag started
  int m_dragging = 0;         // a drag of the window is under way
  ColorPicker m_colorPicker;
  MySlider3 m_brightnessSlider;
  MySlider3 m_intervalSlider;
  Switch1 m_leftSwitch;                    // "Left LED"
  Switch1 m_rightSwitch;                   // "Right LED"
  std::array<MyButton1, 5> m_modeButtons;  // Bright, Flash, Breathe, Auto 1, Auto 2
  MyButton3 m_menuButton;
  MyState m_stateLamp;
  MyFileMenu m_fileMenu;
  QRect m_minimizeRect;     // hot area of the minimise mark
  QRect m_closeRect;        // hot area of the close mark
  QString m_firmwareMinor;  // at least two digits, from the version report
  QString m_firmwareMajor;
  QString m_appVersion = QStringLiteral("App Version:V" LUMORA_VERSION);
  uint8_t m_deviceReady = 0;  // 1 once the pad reported its firmware version
  // The night watch keeps the pad dark (the lock, the sleep): no music frame
  // goes out, whatever turned Capture sound on meanwhile, and the way in
  // refuses every change (HoldLightsOff).
  bool m_lightsHeldOff = false;
  // The last lighting report was the off report, and the link took it over
  // (not dropped behind an earlier write); a music frame clears it. With the
  // link's write ended, the pad is dark.
  bool m_offReportHandedOver = false;
  // The pad's settle time after a version report: m_deviceReady becomes 1
  // when this single-shot timer ends. Reports that come meanwhile wait in
  // m_heldReports and are handled after it, in the order they came, as if
  // the window had slept through the settle (without holding the window).
  QTimer m_settleTimer;
  MyHidClass m_hid;
  int m_audioResult = 0;  // result code of the last audio call
  // The default output's peak meter: null only where the version index does
  // not allow music mode or the meter's own thread could not start.
  std::unique_ptr<plat::PeakMeter> m_audioMeter;
  int m_osIndex = 0;
  Switch2 m_captureSwitch;  // "Capture sound"
  MyButton2 m_powerButton;  // lights on/off
  LED m_led;

  // Lighting state.
  int m_mode = 0;       // 0..5, the running mode (0 lights off)
  int m_savedMode = 0;  // mode to return to after lights-on or music mode
  int m_zoneMask = 0;   // 2 x Left LED + Right LED: 1 right, 2 left, 3 both
  int m_leftMode = 0;
  int m_rightMode = 0;
  int m_leftInterval = 0;  // 0..255
  int m_rightInterval = 0;
  Rgb m_leftColor;  // 0..255 each
  Rgb m_rightColor;

  // Preview animation, per zone.
  int m_leftFlashTicks = 0, m_rightFlashTicks = 0;
  uint8_t m_leftFlashDark = 0, m_rightFlashDark = 0;
  int m_leftBreatheTicks = 0, m_rightBreatheTicks = 0;
  uint8_t m_leftBreatheFalling = 0, m_rightBreatheFalling = 0;
  int m_leftBreatheLevel = 0, m_rightBreatheLevel = 0;
  int m_leftAuto1Ticks = 0, m_rightAuto1Ticks = 0;
  int m_leftAuto1Step = 0, m_rightAuto1Step = 0;
  AutoRgb m_leftAuto1Rgb{kAutoRgbStart, kAutoRgbStart, kAutoRgbStart};
  AutoRgb m_rightAuto1Rgb{kAutoRgbStart, kAutoRgbStart, kAutoRgbStart};
  int m_leftAuto2Ticks = 0, m_rightAuto2Ticks = 0;
  int m_leftAuto2Step = 0, m_rightAuto2Step = 0;
  AutoRgb m_leftAuto2Rgb{kAutoRgbStart, kAutoRgbStart, kAutoRgbStart};
  AutoRgb m_rightAuto2Rgb{kAutoRgbStart, kAutoRgbStart, kAutoRgbStart};

  // Music-rhythm effect.
  float m_peak = 0.0f;          // last peak read, 0.0..1.0
  float m_previousPeak = 0.0f;  // the previous frame's peak, kept for the program's life

  // The tray icon and its menu ("Open Interface", "Exit").
  QMenu m_trayMenu;  // declared first: it outlives the icon that shows it
  QAction* m_trayOpenAction = nullptr;
  QAction* m_trayExitAction = nullptr;
  std::unique_ptr<QSystemTrayIcon> m_trayIcon;
  // Whether a hidden window can be brought back through the tray icon (the
  // hiding timer, the tray host's watch and the background start ask).
  bool TrayReachable() const;
  // Brings a hidden window back minimised (reachable from the task bar or the
  // window list): a tray host that went away, a background start that found
  // none.
  void ShowMinimisedFromHidden();

  // Timers 1, 2 and 3 of the window.
  QTimer m_musicTimer;
  QTimer m_hideTimer;
  QTimer m_previewTimer;  // single shot, at the next frame that has a step to show
  // The coarse timer that runs the owed ticks while the animation is unseen.
  QTimer m_catchUpTimer;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // The controls' mouse input, seen before they act on it (CatchUpPreview).
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Showing, hiding and minimising: whether the window is seen.
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Escape closes the open drop-down menu.
  void keyPressEvent(QKeyEvent* event) override;
  // The window manager's close (Alt+F4, the task bar) and the close mark:
  // save, then ask; only Yes ends the run.
  void closeEvent(QCloseEvent* event) override;
  // A dialog's own endings (Escape, accept, reject) end nothing here.
  void done(int result) override;

 private:
  // The Tab order of the operable controls and every control's accessible name.
  void SetUpKeyboardAndNames();
  // One zone's members, addressed together so that a rule about "a zone" is
  // written once for both: references into this window, made on demand and
  // never kept.
  struct ZoneView {
    bool left;            // the left zone (the lagging column of Auto 2)
    Switch1& zoneSwitch;  // "Left LED" / "Right LED": the zone is selected while on
    int& mode;            // m_leftMode / m_rightMode
    int& interval;        // m_leftInterval / m_rightInterval, 0..255
    Rgb& color;           // m_leftColor / m_rightColor
    int (&shown)[3];      // the preview's colour of the zone
    ZoneAnimationRefs animation;
  };
  ZoneView LeftZone();
  ZoneView RightZone();
  // Calls f(ZoneView&) for the left zone, then the right zone, each only while
  // its switch is on.
  template <class F>
  void ForSelectedZones(F&& f);
  // Calls f(ZoneView&) for each zone m_zoneMask names (1 right, 2 left,
  // 3 both; any other mask names none).
  template <class F>
  void ForMaskedZones(F&& f);
  // Shows `color` as the zone's preview colour (a repaint if it changed).
  void ShowZoneColor(const ZoneView& zone, Rgb color);
  // Gives m_mode and the Interval slider's position to every selected zone,
  // then calls restart(ZoneView&) for it.
  template <class F>
  void GiveModeToSelectedZones(F&& restart);
  void HideTimerProc();
  bool PreviewAnimates() const;
  // Runs the ticks the clock owes (nothing while it is stopped).
  void CatchUpPreview();
  void CloseFileMenu();                      // hides the open menu and gives up its capture
  QMetaObject::Connection m_menuFocusWatch;  // see WatchFocusForMenu
  // The tray host came or went (X11): a window hidden to a tray that is no
  // longer there comes back, minimised.
  void WatchTrayHost();
  void OnTrayHostChanged();
  // Wayland: the StatusNotifierWatcher's name on the session bus; the icon
  // is made once a host is registered with it (MakeTrayIcon).
  void MakeTrayIcon();
  void WatchNotifierHost();
  void CheckNotifierHost();
  bool m_watchesNotifierHost = false;
  bool m_notifierHost = false;  // a watcher with a host is there
  std::deque<std::array<uint8_t, MyHidClass::kReportBufferSize>> m_heldReports;
  static constexpr std::size_t kMaxHeldReports = 64;  // as many as the kernel queues per reader
  // The tick clock: running while the preview animates; its start time in
  // m_previewClock's milliseconds and the ticks run since.
  bool m_tickClockRunning = false;
  int64_t m_tickStartMs = 0;
  int64_t m_ticksRun = 0;
  // The frame (index on the refresh grid from m_tickStartMs) of the last
  // animation paint; frames before the first paint count as -1.
  int64_t m_lastPaintFrame = -1;
  // A tick stepped a zone since the last preview frame: its colours may wait
  // for a paint.
  bool m_previewStepped = false;
  bool m_frameAsked = false;      // m_requestFrame asked; its frame has not come
  bool m_previewPainted = false;  // the last preview frame painted
  // Milliseconds: timer periods and the fixed waits of the handlers.
  static constexpr int kMusicPeriodMs = 30;
  static constexpr int kHidePeriodMs = 300;
  static constexpr int kPreviewPeriodMs =
      10;  // one tick: the shortest timer period the original got
  static constexpr int kCatchUpPeriodMs = 1000;  // unseen animation: at most 100 ticks per catch-up
  static constexpr int kAttachReportDelayMs = 200;
  static constexpr int kVersionReadyDelayMs = 200;
  static constexpr int kMusicZoneGapMs = 20;
  static constexpr int kMusicOffReportDelayMs = 100;  // music off: pause before the report

  // The window procedure's dispatch (HandleMessage wraps it).
  LPARAM_T DispatchMessage(uint32_t message, WPARAM_T wParam, LPARAM_T lParam);
  void HandleInputReport(const uint8_t* in);
  // One zone's block of a state report (at byte `block`) into m_mode, the
  // Interval slider and the zone's colour, mode and Interval; returns the
  // block's colour.
  Rgb ApplyZoneBlock(const uint8_t* in, std::size_t block, const ZoneView& zone);
  void OnVersionSettled();
  void NoteStateTouched() {
    if (!m_destroyed) emit m_control.Changed();
  }
  MainWindowControl m_control{*this};
  bool m_destroyed = false;
  bool m_initialised = false;       // Initialise ran
  bool m_watchingExposure = false;  // the native window's exposure is watched
  bool m_unexposed = false;         // the window system last said it shows none of it
  QEventLoop* m_runLoop = nullptr;  // DoModal's loop while it runs
  std::optional<int> m_endResult;   // EndRun was asked, with this result
};
