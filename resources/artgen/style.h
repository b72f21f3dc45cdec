// The skin's palette and type: the colours every image shares, the fonts
// (loaded from fixed files, so the text is the same wherever the art is
// regenerated) and how text is placed.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QString>

namespace artgen {

// Palette.
inline const QColor kBase(12, 12, 14);
inline const QColor kPanel(19, 19, 22);
inline const QColor kPanelEdge(36, 36, 41);
inline const QColor kText(222, 222, 226);
inline const QColor kRed(226, 28, 44);

// Type: one scale of three sizes and one style per role, each colour at a
// contrast (WCAG 2 ratio) of at least 4.5:1 against every background it sits
// on, from the window's base RGB(12, 12, 14) to the lightest, the wheel's hub
// RGB(36, 36, 42):
//   - labels naming a control ("brightness", "Left LED", "Bright", ...):
//     11 pixels, regular, kLabel (9.8:1 on the hub, 11.8:1 on the panels);
//   - captions over a group ("MUSIC RHYTHM", "SAT", "HUE", "RGB CONTROL"):
//     9 pixels, bold capitals spaced 1.4 pixels, kCaption (5.4:1 to 6.6:1);
//   - the title: 13 pixels bold, its version in kRedText (5.5:1 on the
//     title strip).
// Red is kept for marks and lit parts; red text uses the lighter kRedText,
// because kRed itself reaches only 3.3:1 to 4.0:1 on these backgrounds.
inline const QColor kLabel(206, 206, 212);
inline const QColor kCaption(152, 152, 162);
inline const QColor kRedText(255, 92, 102);

// Loads the fonts from Debian's fonts-dejavu-core. False, with a message on
// stderr, if a file is missing.
bool LoadFonts();

// The loaded family at a pixel size (whole pixels), unhinted and smoothed.
QFont Font(double pixelSize, bool bold, double letterSpacing = 0.0, int stretch = 100);
QFont LabelFont();
QFont CaptionFont();

// Width in pixels of a text in a font.
double TextWidth(const QFont& f, const QString& s);

// Draws text with its vertical centre at cy and, as `h` says, its left end,
// right end or middle at x.
void TextAt(QPainter& p, const QFont& f, const QColor& c, double x, double cy, const QString& s,
            Qt::Alignment h = Qt::AlignLeft);

}  // namespace artgen
