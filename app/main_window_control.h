// The main window's way in (see desktop/window_control.h): its clicks, its
// lighting as one value, and the hold of the lights that the night watch
// asks for. Owned by the window; reaches the window's controls and handlers
// as the window's own code does.
#pragma once
#include "desktop/window_control.h"

class CLumora20Dlg;

class MainWindowControl final : public WindowControl {
  Q_OBJECT
 public:
  explicit MainWindowControl(CLumora20Dlg& window) : m_window(window) {}

  Lighting CurrentLighting() const override;
  WindowStatus Status() const override;
  Refusal ClickMode(int mode) override;
  Refusal PickColor(Rgb color, std::optional<int> zoneMask) override;
  Refusal SetZones(int zoneMask) override;
  Refusal MoveBrightness(int value) override;
  Refusal MoveInterval(int value) override;
  Refusal SetLights(bool on) override;
  Refusal SetCaptureSound(bool on) override;
  Refusal Apply(const Lighting& lighting) override;
  Refusal SetZoneColors(Rgb left, Rgb right) override;
  bool PadBusy() const override;
  void HoldLightsOff(bool held) override;
  void TurnDark() override;
  bool PadTookOffReport() const override;
  void ResendLighting() override;
  bool TrayReachable() const override;
  bool WindowShown() const override;
  void ShowMinimisedFromHidden() override;
  void ShowWindow() override;
  void Quit() override;

 private:
  // The refusal of a click on a control that `enabled` says is usable, or
  // kHeldOff while the lights are held off.
  Refusal Usable(bool enabled) const;
  // The clicks themselves, without the checks.
  void ClickZones(int zoneMask);
  void ClickLights(bool on);
  void ClickCapture(bool on);
  void ClickModeButton(int mode);
  // The off report once more, until the link takes it (bounded; blocks the
  // window meanwhile, as the link's own waits do).
  void SendOffAgain();

  CLumora20Dlg& m_window;
};
