/*
 * Loads the DejaVu Sans font files into the application font database, builds the skin's fonts
 * from that family, and measures and places text with them. LoadFonts must succeed before Font is
 * used, since g_family is empty until then.
 */
#include "resources/artgen/style.h"

#include <QFontDatabase>
#include <QImage>
#include <QRectF>
#include <cstdio>

namespace artgen {
namespace {

QString g_family;  // "DejaVu Sans", loaded from its file

}  // namespace

bool LoadFonts() {
  const char* fontFiles[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
  for (const char* file : fontFiles) {
    const int id = QFontDatabase::addApplicationFont(file);
    if (id < 0) {
      std::fprintf(stderr, "artgen: cannot load %s (install fonts-dejavu-core)\n", file);
      return false;
    }
    // Each loaded file overwrites g_family, so the family of the last file is the one kept.
    g_family = QFontDatabase::applicationFontFamilies(id).value(0);
  }
  return true;
}

QFont Font(double pixelSize, bool bold, double letterSpacing, int stretch) {
  QFont f(g_family);
  // The size is truncated, so 8.6 gives an 8-pixel font.
  f.setPixelSize(static_cast<int>(pixelSize));
  f.setBold(bold);
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setStyleStrategy(QFont::PreferAntialias);
  if (letterSpacing != 0.0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  if (stretch != 100) f.setStretch(stretch);
  return f;
}

QFont LabelFont() { return Font(11, false, 0.2); }
QFont CaptionFont() { return Font(9, true, 1.4); }

double TextWidth(const QFont& f, const QString& s) {
  // Metrics come from a painter on a throwaway 4 x 4 image; the 1000 x 100 box only has to be
  // larger than the text.
  QImage scratch(4, 4, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&scratch);
  p.setFont(f);
  return p.boundingRect(QRectF(0, 0, 1000, 100), Qt::AlignLeft | Qt::AlignTop, s).width();
}

void TextAt(QPainter& p, const QFont& f, const QColor& c, double x, double cy, const QString& s,
            Qt::Alignment h) {
  p.setFont(f);
  p.setPen(c);
  QRectF box;
  // x is the box's left edge, right edge or centre by alignment, any other alignment being
  // centred; the 40-pixel-high box centres the text vertically on cy.
  if (h == Qt::AlignLeft)
    box = QRectF(x, cy - 20, 400, 40);
  else if (h == Qt::AlignRight)
    box = QRectF(x - 400, cy - 20, 400, 40);
  else
    box = QRectF(x - 200, cy - 20, 400, 40);
  p.drawText(box, h | Qt::AlignVCenter, s);
}

}  // namespace artgen
