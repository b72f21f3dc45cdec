/*
 * Implements both press buttons through one class whose PressButtonArt picks the pictures, the
 * message and whether the click is reported at the press or at the release. The mouse hooks set
 * m_pressed, call Refresh and notify the main window. Look returns {m_pressed}, so Refresh
 * repaints only after it has changed, and DrawLayers paints the matching image.
 */
#include "controls/PressButton.h"

#include <QPainterPath>

#include "controls/skin_draw.h"
#include "controls/skin_images.h"

namespace {
constexpr PressButtonArt BUTTON1_ART = {
    skin::kModePressed, skin::kModeReleased, MSG_BUTTON1_CLICKED, true, 2, true};
constexpr PressButtonArt BUTTON3_ART = {
    skin::kMenuPressed, skin::kMenuReleased, MSG_BUTTON3_CLICKED, false, 1, false};
}  // namespace

PressButton::PressButton(const PressButtonArt& art, QWidget* parent)
    : SkinControl(parent), m_art(art) {
  setFocusPolicy(Qt::TabFocus);
}

MyButton1::MyButton1(QWidget* parent) : PressButton(BUTTON1_ART, parent) {}
MyButton3::MyButton3(QWidget* parent) : PressButton(BUTTON3_ART, parent) {}

bool PressButton::Create(const QRect& rect, QWidget* parent, int id) {
  // Resetting m_pressed here makes a newly created button start released.
  m_pressed = 0;
  return SkinControl::Create(rect, parent, id);
}

void PressButton::OnLButtonDown(uint32_t, QPoint) {
  m_pressed = 1;
  Refresh();
  if (m_art.clickAtPress) NotifyMainWindow(m_art.message, 0);
}

void PressButton::OnLButtonUp(uint32_t, QPoint) {
  // With clickAtPress the release is ignored, so the button stays pressed until the main window
  // writes m_pressed.
  if (m_art.clickAtPress) return;
  m_pressed = 0;
  Refresh();
  NotifyMainWindow(m_art.message, 0);
}

bool PressButton::OnKeyDown(int key, Qt::KeyboardModifiers, bool autoRepeat) {
  if (!IsActivationKey(key)) return false;
  if (!autoRepeat) ClickByKeyboard();  // a held key clicks once
  return true;
}

QPainterPath PressButton::FocusMarkPath() const {
  const qreal inset = m_art.focusMarkInset;
  const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  // For the pill shape the radius is half the inset box's height, so the short ends become
  // semicircles; otherwise the corners use a fixed 4-pixel radius.
  const qreal radius = m_art.focusMarkPill ? box.height() / 2 : 4;
  QPainterPath path;
  path.addRoundedRect(box, radius, radius);
  return path;
}

void PressButton::DrawLayers(QImage& compose) {
  DrawKeyedBitmap(compose, 0, 0, width(), height(),
                  m_pressed == 1 ? m_art.pressedImage : m_art.releasedImage, skin::kKeyGrey);
}

std::vector<int> PressButton::Look() const { return {m_pressed}; }
