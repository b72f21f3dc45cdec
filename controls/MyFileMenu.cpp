#include "controls/MyFileMenu.h"

#include <QKeyEvent>
#include <QPainter>
#include <array>
#include <vector>

#include "controls/skin_draw.h"
#include "controls/skin_text.h"
#include "controls/stroke_painter.h"

namespace {

constexpr QRgb MENU_BACKGROUND = 0xFF140000;  // RGB(20, 0, 0)
constexpr uint32_t MENU_LINE = 0xFF500000;    // ARGB(255, 80, 0, 0): frame and separators
constexpr QRgb MENU_TEXT = 0xFFFFFFFF;        // RGB(255, 255, 255)
constexpr QRgb MENU_TEXT_HOVER = 0xFFFFFF00;  // RGB(255, 255, 0)
constexpr float MENU_LINE_WIDTH = 1.0f;       // pixels
constexpr int MENU_TEXT_LEFT = 5;             // text rectangle: x 5 .. width + 5

struct MenuItem {
  const char* text;
  int code;  // lParam of MSG_MENU_ITEM_CHOSEN
};
constexpr MenuItem MENU_ITEMS[MyFileMenu::kRows] = {
    {"Save Current Color", MENU_ITEM_SAVE_COLOR},
    {"Firmware Upgrade", MENU_ITEM_FIRMWARE_UPGRADE},
    {"About", MENU_ITEM_ABOUT},
    {"Preferences…", MENU_ITEM_PREFERENCES},
};

}  // namespace

QFont MenuFont() {
  QFont font;
  font.setFamilies({QStringLiteral("微软雅黑"), QStringLiteral("DejaVu Sans"),
                    QStringLiteral("Noto Sans"), QStringLiteral("Liberation Sans")});
  font.setStyleHint(QFont::SansSerif);
  // 8.5 points at the 96 dots per inch the window's pixel layout assumes:
  // 85 tenths x 96 / 720 = 11.3, an em height of 11 pixels. Set in pixels so
  // the menu does not grow or shrink with the screen's reported resolution.
  font.setPixelSize(11);
  return font;
}

bool MyFileMenu::Create(const QRect& rect, QWidget* parent, int id) {
  const bool created = SkinControl::Create(rect, parent, id);
  hide();
  return created;
}

int MyFileMenu::HitTestRow(int y) const {
  const int h = height();
  // A row's height as a 32-bit float: 29.0 for the menu's 116 pixels, so the
  // rows are y 1..28, 30..57, 59..86 and 88..115; y 0 and the boundaries
  // 29, 58 and 87 (the separators) are no row.
  const float t = static_cast<float>(h) / static_cast<float>(kRows);
  if (y <= 0 || y >= h) return 0;
  const float fy = static_cast<float>(y);
  for (int row = 1; row <= kRows; ++row) {
    const float top = t * static_cast<float>(row - 1);
    if (fy > top && (row == kRows || fy < top + t)) return row;
  }
  return 0;
}

void MyFileMenu::OnMouseMove(uint32_t, QPoint point) {
  // Any key state; under the capture moves outside the menu count too, by y.
  const int row = HitTestRow(point.y());
  if (row != m_hoverRow) {
    m_hoverRow = row;
    Refresh();
  }
}

void MyFileMenu::OnLButtonUp(uint32_t, QPoint point) {
  if (!rect().contains(point)) {
    // Outside the menu: close and choose nothing. A release beside the menu,
    // level with a row, also only closes it: the user let go away from the
    // items, and starting an item (a firmware upgrade, say) from there would
    // surprise.
    ReleaseCapture();
    hide();
    return;
  }
  const int row = HitTestRow(point.y());
  if (row == 0) return;  // the top line: stay open, keep the capture
  hide();
  ReleaseCapture();
  NotifyMainWindow(MSG_MENU_ITEM_CHOSEN, MENU_ITEMS[row - 1].code);
}

QString MyFileMenu::ItemText(int row) {
  return row >= 1 && row <= kRows ? QString::fromUtf8(MENU_ITEMS[row - 1].text) : QString();
}

QPoint MyFileMenu::RowCentre(int row) const {
  // The middle of the row: y 14, 43, 72, 101 for 116 pixels.
  return QPoint(width() / 2, (2 * row - 1) * height() / (2 * kRows));
}

void MyFileMenu::ChooseRow(int row) {
  if (row < 1 || row > kRows || !isVisible()) return;
  OnLButtonUp(0, RowCentre(row));
}

void MyFileMenu::Close() {
  if (isVisible()) OnLButtonUp(0, QPoint(-1, -1));
}

bool MyFileMenu::OnKeyDown(int key, Qt::KeyboardModifiers, bool autoRepeat) {
  switch (key) {
    case Qt::Key_Down:
    case Qt::Key_Up: {
      const int step = key == Qt::Key_Down ? 1 : kRows - 1;  // +1 or -1 modulo kRows
      m_hoverRow =
          m_hoverRow == 0 ? (key == Qt::Key_Down ? 1 : kRows) : (m_hoverRow - 1 + step) % kRows + 1;
      Refresh();
      return true;
    }
    case Qt::Key_Home:
    case Qt::Key_End:
      m_hoverRow = key == Qt::Key_Home ? 1 : kRows;
      Refresh();
      return true;
    case Qt::Key_Escape:
      Close();
      return true;
    default:
      if (!IsActivationKey(key)) return false;
      if (!autoRepeat) ChooseRow(m_hoverRow);
      return true;
  }
}

bool MyFileMenu::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
      // Leaving the menu by Tab closes it; the focus goes back to where it was.
      SetKeyboardInUse(this, true);
      Close();
      event->accept();
      return true;
    }
  }
  return SkinControl::event(event);
}

void MyFileMenu::showEvent(QShowEvent* event) {
  SkinControl::showEvent(event);
  if (!window()->isVisible()) return;  // created hidden with the window: not opened
  QWidget* focus = window()->focusWidget();
  m_returnFocus = focus != this ? focus : nullptr;
  if (KeyboardInUse(this) && m_hoverRow == 0) m_hoverRow = 1;
  setFocus(Qt::OtherFocusReason);
}

void MyFileMenu::hideEvent(QHideEvent* event) {
  // Before Qt moves the focus of a hidden widget on to the next control.
  if (hasFocus() || window()->focusWidget() == this) {
    if (m_returnFocus && m_returnFocus->isVisible() && m_returnFocus->isEnabled())
      m_returnFocus->setFocus(Qt::OtherFocusReason);
  }
  SkinControl::hideEvent(event);
}

void MyFileMenu::OnPaint() {
  const int w = width(), h = height();
  QImage compose = MakeSkinSurface(size(), ArtScale());
  compose.fill(MENU_BACKGROUND);
  const int r = h / kRows;  // text row height, 29 for 116 (integer division)
  // The lines, each its own drawing step: top, the separators between rows,
  // bottom, left, right.
  std::vector<std::array<int, 4>> lines = {{0, 0, w, 0}};
  for (int i = 1; i < kRows; ++i) lines.push_back({0, i * r, w, i * r});
  lines.push_back({0, h - 1, w, h - 1});
  lines.push_back({0, 0, 0, h});
  lines.push_back({w - 1, 0, w - 1, h});
  for (const auto& l : lines) {
    StrokePainter strokes(compose);
    strokes.DrawLine(MENU_LINE, MENU_LINE_WIDTH, l[0], l[1], l[2], l[3]);
  }
  const QFont font = MenuFont();
  for (int i = 1; i <= kRows; ++i) {
    const QRect textRect = RectLTRB(MENU_TEXT_LEFT, (i - 1) * r, w + MENU_TEXT_LEFT, i * r);
    DrawSkinText(compose, textRect, QString::fromUtf8(MENU_ITEMS[i - 1].text),
                 m_hoverRow == i ? MENU_TEXT_HOVER : MENU_TEXT, font,
                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
  }
  PresentSkinSurface(this, compose);
}

std::vector<int> MyFileMenu::Look() const { return {m_hoverRow}; }
