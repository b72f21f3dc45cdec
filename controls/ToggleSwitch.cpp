#include "controls/ToggleSwitch.h"

#include "controls/skin_draw.h"
#include "controls/skin_images.h"

namespace {
constexpr ToggleSwitchArt SWITCH1_ART = {IMG_SWITCH1_BODY, IMG_SWITCH1_KNOB_ON, IMG_SWITCH1_KNOB_OFF,
                                         QPoint(30, 4),    QPoint(5, 4),        20,
                                         MSG_SWITCH1_TOGGLED};
constexpr ToggleSwitchArt SWITCH2_ART = {IMG_SWITCH2_BODY, IMG_SWITCH2_KNOB_ON, IMG_SWITCH2_KNOB_OFF,
                                         QPoint(28, 6),    QPoint(7, 6),        16,
                                         MSG_SWITCH2_TOGGLED};
}  // namespace

ToggleSwitch::ToggleSwitch(const ToggleSwitchArt& art, QWidget* parent)
    : SkinControl(parent), m_art(art) {}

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

void ToggleSwitch::DrawLayers(QImage& compose) {
  DrawKeyedBitmap(compose, 0, 0, width(), height(), m_art.body, SKIN_KEY_COLOR);
  const QPoint at = m_on == 1 ? m_art.onAt : m_art.offAt;
  DrawKeyedBitmap(compose, at.x(), at.y(), m_art.knobSize, m_art.knobSize,
                  m_on == 1 ? m_art.knobOn : m_art.knobOff, SKIN_KEY_COLOR);
}

std::vector<int> ToggleSwitch::Look() const { return {m_on}; }
