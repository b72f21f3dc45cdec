/*
 * Paints text onto an image with a painter opened for this one call: anti-aliased, opaque colour,
 * glyph gaps untouched.
 */
#include "controls/skin_text.h"

#include <QPainter>

void DrawSkinText(QImage& target, const QRect& rect, const QString& text, QRgb color,
                  const QFont& font, int alignment) {
  QPainter p(&target);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setFont(font);
  // fromRgb drops the alpha of `color`, so the text is always opaque.
  p.setPen(QColor::fromRgb(color));
  p.setBackgroundMode(Qt::TransparentMode);
  p.drawText(rect, alignment, text);
}
