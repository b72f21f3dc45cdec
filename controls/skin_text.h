// Text on a skin surface.
#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <QRgb>
#include <QString>

// Single-line or wrapped text into `rect` with a transparent background in
// the given colour and font; `alignment` takes Qt::Alignment and
// Qt::TextFlag values (e.g. Qt::AlignCenter | Qt::TextSingleLine).
void DrawSkinText(QImage& target, const QRect& rect, const QString& text, QRgb color,
                  const QFont& font, int alignment);
