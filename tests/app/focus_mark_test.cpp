// The focus mark: nothing at rest, nothing on the mouse's roads; from the
// first key on, a mark on the focused control only, within its rectangle and
// in a colour that stands out (contrast of at least 3:1) against the pixels it
// covers; gone again at the next mouse press. Run at device pixel ratio 1 and
// 2 (QT_SCALE_FACTOR=2).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <vector>

#include "window_harness.h"

namespace {

double Luminance(QRgb c) {
  const auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double Contrast(QRgb a, QRgb b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Diff {
  int changed = 0;         // pixels that differ from the picture at rest
  int outside = 0;         // of them, outside `inside`
  int mark = 0;            // pixels painted fully in the mark's colour
  int markContrasted = 0;  // of them, at least 3:1 against the pixel at rest
};

constexpr QRgb kMarkColor = 0xFFFF00;  // RGB(255, 255, 0)

Diff Compare(const QImage& rest, const QImage& now, const QRect& inside) {
  Diff d;
  for (int y = 0; y < rest.height(); ++y) {
    for (int x = 0; x < rest.width(); ++x) {
      const QRgb a = rest.pixel(x, y) & 0xFFFFFF, b = now.pixel(x, y) & 0xFFFFFF;
      if (a == b) continue;
      ++d.changed;
      if (!inside.contains(x, y)) ++d.outside;
      if (b == kMarkColor) {
        ++d.mark;
        if (Contrast(a, b) >= 3.0) ++d.markContrasted;
      }
    }
  }
  return d;
}

}  // namespace

TEST(FocusMark, OnlyWhileTheKeyboardIsUsedOnlyOnTheFocusedControl) {
  WindowHarness w;
  ASSERT_TRUE(w.WaitReady());
  ASSERT_TRUE(w.WaitActive());
  CLumora20Dlg& d = *w.window;
  const qreal scale = d.devicePixelRatioF();
  const auto grab = [&] {
    QApplication::processEvents();  // the repaints the focus change asked for
    return w.Grab();
  };
  const QImage rest = grab();
  ASSERT_EQ(rest.width(), qRound(360 * scale));

  // Mouse roads show no mark: a click on a switch and on the background.
  w.Click(d.m_leftSwitch.geometry().center().x(), d.m_leftSwitch.geometry().center().y());
  w.Click(d.m_leftSwitch.geometry().center().x(), d.m_leftSwitch.geometry().center().y());
  EXPECT_EQ(grab(), rest) << "a mouse road painted something other than before";
  // A key no control acts on (Escape, which the window ignores) shows nothing.
  w.Key(Qt::Key_Escape);
  EXPECT_EQ(grab(), rest) << "Escape showed the mark";

  const std::vector<SkinControl*> order = {
      &d.m_menuButton,     &d.m_colorPicker,    &d.m_brightnessSlider, &d.m_intervalSlider,
      &d.m_leftSwitch,     &d.m_rightSwitch,    &d.m_modeButtons[0],   &d.m_modeButtons[1],
      &d.m_modeButtons[2], &d.m_modeButtons[3], &d.m_modeButtons[4],   &d.m_captureSwitch,
      &d.m_powerButton};
  for (std::size_t i = 0; i < order.size(); ++i) {
    SkinControl* control = order[i];
    SCOPED_TRACE(control->accessibleName().toStdString());
    w.Key(Qt::Key_Tab);  // the first one shows the mark where the focus is
    ASSERT_EQ(QApplication::focusWidget(), control);
    const QRect g = control->geometry();
    const QRect inside(QPoint(qRound(g.left() * scale), qRound(g.top() * scale)),
                       QSize(qRound(g.width() * scale), qRound(g.height() * scale)));
    const Diff diff = Compare(rest, grab(), inside);
    EXPECT_EQ(diff.outside, 0) << "the mark reaches beyond its control";
    // Visible: at least a 2-pixel line along a quarter of the smaller side.
    EXPECT_GE(diff.mark, std::min(g.width(), g.height()) / 2 * scale * scale);
    // Nearly all of it stands out against what it covers (the rest crosses
    // the control's own bright parts: a knob's glow, the menu button's ring).
    EXPECT_GE(diff.markContrasted, diff.mark * 9 / 10)
        << diff.markContrasted << " of " << diff.mark << " mark pixels at 3:1";
  }

  // A mouse press hides it: the window looks as at rest again.
  w.Click(100, 620);  // the decoration left of the preview: nothing there
  EXPECT_EQ(grab(), rest);
  w.Key(Qt::Key_Tab);  // shows it again where the focus stayed
  EXPECT_EQ(QApplication::focusWidget(), &d.m_powerButton);
  EXPECT_NE(grab(), rest);
}
