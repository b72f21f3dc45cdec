/*
 * Implements both switches through one class whose ToggleSwitchArt gives the track and knob
 * images, the knob boxes for on and off, and the message. A press, or an activation key through
 * ClickByKeyboard, flips m_on. Refresh then repaints only when Look's {m_on} changed, and the main
 * window receives the message with the new state. DrawLayers paints the track first, then the knob
 * over it.
 */
#include "controls/ToggleSwitch.h"

#include "controls/skin_draw.h"
#include "controls/skin_images.h"

namespace {
constexpr ToggleSwitchArt SWITCH1_ART = {skin::kSwitch1Body,      skin::kSwitch1KnobOn,
                                         skin::kSwitch1KnobOff,   layout::kSwitch1KnobOn,
                                         layout::kSwitch1KnobOff, MSG_SWITCH1_TOGGLED};
constexpr ToggleSwitchArt SWITCH2_ART = {skin::kSwitch2Body,      skin::kSwitch2KnobOn,
                                         skin::kSwitch2KnobOff,   layout::kSwitch2KnobOn,
                                         layout::kSwitch2KnobOff, MSG_SWITCH2_TOGGLED};
}  // namespace

ToggleSwitch::ToggleSwitch(const ToggleSwitchArt& art, QWidget* parent)
    : SkinControl(parent), m_art(art) {
  setFocusPolicy(Qt::TabFocus);
}

Switch1::Switch1(QWidget* parent) : ToggleSwitch(SWITCH1_ART, parent) {}
Switch2::Switch2(QWidget* parent) : ToggleSwitch(SWITCH2_ART, parent) {}

bool ToggleSwitch::Create(const QRect& rect, QWidget* parent, int id) {
  m_on = 0;
  return SkinControl::Create(rect, parent, id);
}

void ToggleSwitch::OnLButtonDown(uint32_t, QPoint) {
  m_on = (m_on == 0) ? 1 : 0;
  Refresh();
  NotifyMainWindow(m_art.message, m_on);
}

bool ToggleSwitch::OnKeyDown(int key, Qt::KeyboardModifiers, bool autoRepeat) {
  if (!IsActivationKey(key)) return false;
  if (!autoRepeat) ClickByKeyboard();  // a held key flips once
  return true;
}

void ToggleSwitch::DrawLayers(QImage& compose) {
  DrawKeyedBitmap(compose, 0, 0, width(), height(), m_art.body, skin::kKeyGrey);
  // Only m_on == 1 selects the on box and the on knob; any other value selects both off ones, so
  // the box and the image always agree.
  const layout::Box& at = m_on == 1 ? m_art.onAt : m_art.offAt;
  DrawKeyedBitmap(compose, at.left, at.top, at.Width(), at.Height(),
                  m_on == 1 ? m_art.knobOn : m_art.knobOff, skin::kKeyGrey);
}

std::vector<int> ToggleSwitch::Look() const { return {m_on}; }
