// The one way into the main window for code outside it: the scripting
// interface, the night watch, and whatever else drives the lighting besides
// the mouse and the keyboard. Each action does what the user's click on the
// window does (the control's own state first, then the control's own message
// into the window's handling), so the window, the preview, the pad and the
// saved record agree; where the window would refuse the click, the action
// refuses and says why. Changes, whoever made them, are announced by
// Changed(). Declared here, beside the services that use it; the window
// gives its own (CLumora20Dlg::Control()).
#pragma once
#include <QObject>
#include <QString>
#include <optional>

#include "lighting/color.h"
#include "lighting/lighting.h"

// Why an action did nothing.
enum class Refusal {
  kNone,            // done (or nothing to do: already so)
  kNotConnected,    // the pad is absent: the window's controls are disabled
  kMusicHoldsMode,  // music mode is on: the mode buttons and the lights toggle do nothing
  kDisabled,        // the Interval slider is disabled (lights off, Bright, music mode)
  kNotSupported,    // music mode is not available on this system
  kHeldOff,         // the lights are held off (screen locked, computer asleep)
};

// What the window shows besides the lighting.
struct WindowStatus {
  bool connected = false;   // the state lamp: a pad is open
  bool padReady = false;    // the pad reported its firmware version and has settled
  QString firmwareVersion;  // "major.minor" once ready, else empty
  bool windowVisible = false;
};

class WindowControl : public QObject {
  Q_OBJECT
 public:
  ~WindowControl() override = default;

  virtual Lighting CurrentLighting() const = 0;
  virtual WindowStatus Status() const = 0;

  // The clicks. A mode 1 (Bright) .. 5 (Auto 2) presses its button; 0 turns
  // the lights off.
  virtual Refusal ClickMode(int mode) = 0;
  // Places the wheel on `color` exactly (the brightness slider follows), after
  // turning the zone switches to `zoneMask` when one is given.
  virtual Refusal PickColor(Rgb color, std::optional<int> zoneMask) = 0;
  // As a user goes from one zone to the other: the new switch on first.
  virtual Refusal SetZones(int zoneMask) = 0;
  virtual Refusal MoveBrightness(int value) = 0;  // 0..100
  virtual Refusal MoveInterval(int value) = 0;    // 0..255
  virtual Refusal SetLights(bool on) = 0;
  virtual Refusal SetCaptureSound(bool on) = 0;
  // Makes `lighting` the window's, through the same roads: the stored state
  // first (zones, wheel, sliders, each zone's colour, mode and Interval),
  // then music mode or the lights as the lighting has them, by the switch,
  // the toggle or the mode button a user would use.
  virtual Refusal Apply(const Lighting& lighting) = 0;
  // Gives each zone its own colour as a user does it: the wheel on the
  // zone's colour with only that zone selected (a zone whose colour is
  // already so is skipped; both at once when they are equal), the switches
  // left as they were. The colour modes send each picked colour to its zone;
  // the others only store it. Refused with kMusicHoldsMode while Capture
  // sound is on (the music frames drive the zones).
  virtual Refusal SetZoneColors(Rgb left, Rgb right) = 0;
  // The link's writer still has the last report (a client that streams
  // colours waits for it rather than having its reports dropped).
  virtual bool PadBusy() const = 0;

  // The lights held off (the night watch): while held, every action above
  // refuses with kHeldOff, and no music frame goes out. TurnDark switches
  // Capture sound and the lights off, keeping the mode that comes back; it is
  // not refused while held (it is what holding does).
  virtual void HoldLightsOff(bool held) = 0;
  virtual void TurnDark() = 0;
  // The pad has taken the last lighting report, and it was the off report
  // (after TurnDark): the lights are out.
  virtual bool PadTookOffReport() const = 0;
  // The lighting report of what the window holds now, once more (a pad that
  // may have lost it); nothing in music mode (its frames go by themselves)
  // or without a ready pad.
  virtual void ResendLighting() = 0;

  // The start into the tray (--background): whether a hidden window can be
  // brought back through the tray icon now (a host shows it), whether the
  // window is shown, and a hidden window brought back minimised (reachable
  // from the task bar or the window list) when no host came.
  virtual bool TrayReachable() const = 0;
  virtual bool WindowShown() const = 0;
  virtual void ShowMinimisedFromHidden() = 0;

  virtual void ShowWindow() = 0;  // as the tray's "Open Interface"
  virtual void Quit() = 0;        // as the tray's "Exit": at once, nothing saved

 signals:
  // After anything that may have changed what the window shows or holds:
  // every message handled (controls, link), the end of the pad's settle,
  // showing, hiding and minimising.
  void Changed();
};
