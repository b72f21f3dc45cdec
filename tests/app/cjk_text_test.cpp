// The title strip's menu (the stand-in for the system menu) shows Chinese
// text: with the fonts the program depends on, every one of its characters
// is drawn with a real glyph, not the missing-glyph box ("tofu").
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QTimer>

#include "window_harness.h"

namespace {

// One character drawn alone in `font`, black on white, cropped to its ink.
QImage GlyphPixels(const QFont& font, const QString& text) {
  QImage image(64, 64, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, 64, 64), Qt::AlignCenter, text);
  }
  QRect ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
    }
  }
  return ink.isEmpty() ? QImage() : image.copy(ink);
}

TEST(CjkText, TheTitleStripMenuDrawsItsChineseWithRealGlyphs) {
  WindowHarness w;
  // Open the real menu with a right click on the title strip and look at it
  // while it is up.
  QString itemText;
  QFont menuFont;
  QImage shown;
  QTimer::singleShot(300, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    if (!menu->actions().isEmpty()) itemText = menu->actions().first()->text();
    menuFont = menu->font();
    shown = menu->grab().toImage();
    menu->close();
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(100, 10),
                          w.window->mapToGlobal(QPoint(100, 10)));
  QApplication::sendEvent(w.window.get(), &event);
  ASSERT_FALSE(itemText.isEmpty()) << "the menu did not open";
  ASSERT_FALSE(shown.isNull());

  QString cjk;
  for (const QChar c : itemText) {
    if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) cjk += c;
  }
  ASSERT_EQ(cjk, QStringLiteral("关于"));

  // The glyphs the menu's text uses: each from a face that has it (glyph 0
  // is the missing-glyph box).
  QTextLayout layout(cjk, menuFont);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  int glyphs = 0;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    for (const quint32 index : run.glyphIndexes()) {
      EXPECT_NE(index, 0u) << "missing glyph in " << run.rawFont().familyName().toStdString();
      ++glyphs;
    }
  }
  EXPECT_EQ(glyphs, 2);

  // And the pixels: two different characters drawn with two different
  // shapes, neither of them the box a character no face has gets.
  const QImage guan = GlyphPixels(menuFont, cjk.mid(0, 1));
  const QImage yu = GlyphPixels(menuFont, cjk.mid(1, 1));
  const QImage missing = GlyphPixels(menuFont, QString(QChar(0xE000)));  // private use: in no face
  ASSERT_FALSE(guan.isNull());
  ASSERT_FALSE(yu.isNull());
  EXPECT_NE(guan, yu) << "both characters drew the same shape: missing-glyph boxes";
  if (!missing.isNull()) {
    EXPECT_NE(guan, missing);
    EXPECT_NE(yu, missing);
  }
}

}  // namespace
