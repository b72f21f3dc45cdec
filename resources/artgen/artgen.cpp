// lumora_artgen: draws every skin image of the main window and writes them as
// PNG files, and the application icon at the sizes of the desktop's hicolor
// icon theme (<theme dir>/<S>x<S>/apps/lumora.png).
//
//   QT_QPA_PLATFORM=offscreen lumora_artgen <skin dir> [<icon theme dir>]
//
// The output is deterministic: fixed geometry, fonts loaded from fixed files,
// no random numbers, no time stamps. Rerunning gives the same PNG bytes.
//
// All images but the icon are 24-bit RGB without alpha. Controls leave out the
// pixels of an image that equal the key colour, so the window background shows
// through there:
//   - key RGB(54, 54, 54) for the slider track, knobs, switches, mode pills
//     and the lights toggle;
//   - key black RGB(0, 0, 0) for the preview's pad frame (200), whose black
//     rim strip lets the ring of zone colours show.
// Every image is drawn over the piece of background that lies under it in the
// window, so anti-aliased edges blend into the real background; a pixel whose
// shape coverage is under half becomes key instead.

#include <QColor>
#include <QConicalGradient>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRect>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "resources/skin_ids.h"

namespace {

// ---------------------------------------------------------------- constants

// Key colours of the skin: kKeyGrey for the images of sliders, buttons and
// switches, kKeyBlack for the LED preview frame.
using skin::kKeyBlack;
using skin::kKeyGrey;

// Window size in pixels.
constexpr int kWinW = 360;
constexpr int kWinH = 695;

// Control rectangles in window client pixels (left, top, width, height).
const QRect kMenuButton(12, 8, 23, 23);
const QRect kLamp(122, 12, 15, 15);
const QRect kMinimizeHot(267, 8, 16, 13);
const QRect kCloseHot(335, 5, 17, 15);
const QRect kWheel(0, 38, 360, 283);
const QRect kSlider1(0, 331, 360, 49);  // brightness
const QRect kSlider2(0, 383, 360, 49);  // Interval
const QRect kLeftSwitch(112, 431, 55, 28);
const QRect kRightSwitch(268, 431, 55, 28);
const QRect kCaptureSwitch(21, 550, 49, 27);
const int kModeX[5] = {22, 88, 154, 221, 287};
constexpr int kModeY = 480;
constexpr int kModeW = 49;
constexpr int kModeH = 26;
const QRect kPower(0, 660, 35, 35);
const QRect kPreview(152, 574, 208, 121);

// Centre of the wheel's rings in window pixels: the control draws its rings
// around wheel (183, 143) and (180, 143), radii 100 to 130; picks use (181, 142).
constexpr double kRingCx = 181.5;
constexpr double kRingCy = 181.0;

// Patches the wheel copies opaque over the gaps between its half rings:
// wheel (161, 12) 43 x 36 and wheel (162, 241) 43 x 33.
const QRect kPatch193(161, 38 + 12, 43, 36);
const QRect kPatch192(162, 38 + 241, 43, 33);

// Slider track (image 149) in slider pixels.
const QRect kGroove(61, 19, 238, 13);  // x 61..298, y 19..31
constexpr int kArrowX0 = 312;          // arrows span x 312..327
constexpr int kArrowX1 = 328;

// Palette.
const QColor kBase(12, 12, 14);
const QColor kPanel(19, 19, 22);
const QColor kPanelEdge(36, 36, 41);
const QColor kHairline(46, 46, 52);
const QColor kText(222, 222, 226);
const QColor kRed(226, 28, 44);
const QColor kRedDeep(140, 14, 26);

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
const QColor kLabel(206, 206, 212);
const QColor kCaption(152, 152, 162);
const QColor kRedText(255, 92, 102);

QString g_family;  // "DejaVu Sans", loaded from its file

// Pixels per window pixel of the images being drawn: 1 for the images of
// ordinary screens, 2 for the "@2x" set that high-density screens use. All
// geometry below is in window pixels; QPainter scales it through the images'
// device pixel ratio, and the few per-pixel steps convert explicitly.
int g_scale = 1;

// An image of w x h window pixels at the current scale.
QImage Sized(int w, int h, QImage::Format format) {
  QImage img(w * g_scale, h * g_scale, format);
  img.setDevicePixelRatio(g_scale);
  return img;
}

// The part of `img` (drawn at the current scale) that covers the rectangle r
// given in window pixels.
QImage Crop(const QImage& img, const QRect& r) {
  QImage out = img.copy(r.x() * g_scale, r.y() * g_scale, r.width() * g_scale, r.height() * g_scale);
  out.setDevicePixelRatio(g_scale);
  return out;
}

// Sets the window pixel (x, y) of an image drawn at the current scale: all
// the pixels that cover it.
void SetWindowPixel(QImage& img, int x, int y, QRgb c) {
  for (int dy = 0; dy < g_scale; ++dy)
    for (int dx = 0; dx < g_scale; ++dx) img.setPixel(x * g_scale + dx, y * g_scale + dy, c);
}

// ------------------------------------------------------------------ helpers

QFont Font(double pixelSize, bool bold, double letterSpacing = 0.0, int stretch = 100) {
  QFont f(g_family);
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

QImage Layer(int w, int h) {
  QImage img = Sized(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

void Smooth(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

// Width in pixels of a text in a font.
double TextWidth(const QFont& f, const QString& s) {
  QImage scratch(4, 4, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&scratch);
  p.setFont(f);
  return p.boundingRect(QRectF(0, 0, 1000, 100), Qt::AlignLeft | Qt::AlignTop, s).width();
}

// Draws text with its left end at x and its vertical centre at cy.
void TextAt(QPainter& p, const QFont& f, const QColor& c, double x, double cy, const QString& s,
            Qt::Alignment h = Qt::AlignLeft) {
  p.setFont(f);
  p.setPen(c);
  QRectF box;
  if (h == Qt::AlignLeft) box = QRectF(x, cy - 20, 400, 40);
  else if (h == Qt::AlignRight) box = QRectF(x - 400, cy - 20, 400, 40);
  else box = QRectF(x - 200, cy - 20, 400, 40);
  p.drawText(box, h | Qt::AlignVCenter, s);
}

// Removes accidental key colours from a picture that must have none there:
// a pixel equal to a key becomes the nearest grey that is not a key.
void AvoidKeys(QImage& img, const QImage* keyMask = nullptr) {
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      if (keyMask && qAlpha(keyMask->pixel(x, y)) == 0) continue;  // an intended key pixel
      const QRgb v = row[x] | 0xFF000000u;
      if (v == (kKeyGrey | 0xFF000000u)) row[x] = qRgb(55, 55, 55);
      else if (v == (kKeyBlack | 0xFF000000u)) row[x] = qRgb(1, 1, 1);
    }
  }
}

// Composes a drawn layer over the background that lies under it. Pixels where
// the layer covers less than half become the key colour; the rest are the
// layer blended over the underlay. Returns an opaque RGB32 image.
QImage ComposeKeyed(const QImage& underlay, const QImage& layer, QRgb key, int minAlpha = 128) {
  QImage out = underlay.convertToFormat(QImage::Format_RGB32);
  {
    QPainter p(&out);
    p.drawImage(0, 0, layer);
  }
  QImage coverage = layer.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    const auto* cov = reinterpret_cast<const QRgb*>(coverage.constScanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      if (qAlpha(cov[x]) < minAlpha) {
        row[x] = key | 0xFF000000u;
      } else {
        const QRgb v = row[x] | 0xFF000000u;
        if (v == (kKeyGrey | 0xFF000000u)) row[x] = qRgb(55, 55, 55);
        else if (v == (kKeyBlack | 0xFF000000u)) row[x] = qRgb(1, 1, 1);
      }
    }
  }
  return out;
}

bool Save(const QImage& img, const QString& path, bool keepAlpha = false) {
  QImage out = keepAlpha ? img.convertToFormat(QImage::Format_ARGB32)
                         : img.convertToFormat(QImage::Format_RGB888);
  if (!out.save(path, "PNG", 9)) {
    std::fprintf(stderr, "artgen: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

QPointF Polar(double cx, double cy, double r, double degClockwise) {
  const double a = degClockwise * M_PI / 180.0;
  return {cx + r * std::cos(a), cy + r * std::sin(a)};
}

// ------------------------------------------------------------ background 199

void DrawTitleStrip(QPainter& p) {
  // Title strip, y 0..32: a slightly raised band with a hairline below.
  QLinearGradient g(0, 0, 0, 33);
  g.setColorAt(0.0, QColor(30, 30, 35));
  g.setColorAt(1.0, QColor(18, 18, 21));
  p.fillRect(QRect(0, 0, kWinW, 33), g);
  p.fillRect(QRect(0, 0, kWinW, 1), QColor(48, 48, 54));
  p.fillRect(QRect(0, 33, kWinW, 1), QColor(6, 6, 7));
  // Red accent under the title, fading to the right.
  QLinearGradient acc(0, 0, kWinW, 0);
  acc.setColorAt(0.0, QColor(226, 28, 44, 255));
  acc.setColorAt(0.33, QColor(226, 28, 44, 200));
  acc.setColorAt(0.75, QColor(226, 28, 44, 0));
  p.fillRect(QRectF(0, 32, kWinW, 1), acc);

  // Title "Lumora 2.0" between the menu button (x < 35) and the lamp (x >= 122).
  // The title must stay within x 42..115; take the largest size that fits.
  double size = 13;
  QFont brand = Font(size, true, 0.4), ver = Font(size - 2, false, 0.2);
  while (TextWidth(brand, "Lumora") + 4 + TextWidth(ver, "2.0") > 72 && size > 9) {
    size -= 1;
    brand = Font(size, true, 0.4);
    ver = Font(size - 2, false, 0.2);
  }
  const double bw = TextWidth(brand, "Lumora");
  const double x0 = 43;
  TextAt(p, brand, kText, x0, 19.5, "Lumora");
  TextAt(p, ver, kRedText, x0 + bw + 4, 20, "2.0");

  // Bezel around the connection lamp (the lamp draws a 15 x 15 disc).
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(8, 8, 9));
  p.drawEllipse(QPointF(kLamp.x() + 7.5, kLamp.y() + 7.5), 10.0, 10.0);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(50, 50, 56), 1.0));
  p.drawEllipse(QPointF(kLamp.x() + 7.5, kLamp.y() + 7.5), 10.0, 10.0);

  // Separator between the lamp and the window marks.
  p.fillRect(QRectF(252, 9, 1, 16), QColor(44, 44, 50));

  // Minimise mark inside its hot area (267, 8)-(283, 21).
  const QColor mark(196, 196, 202);
  const QPointF minC = QRectF(kMinimizeHot).center();  // (275, 14.5)
  p.setPen(QPen(mark, 2.0, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(QPointF(minC.x() - 5, minC.y() + 0.5), QPointF(minC.x() + 6, minC.y() + 0.5));
  // Middle mark (no function): a small square outline.
  p.setPen(QPen(QColor(120, 120, 128), 1.4));
  p.drawRect(QRectF(302.5, 8.5, 10, 10));
  // Close mark inside its hot area (335, 5)-(352, 20).
  const QPointF closeC = QRectF(kCloseHot).center();  // (343.5, 12.5)
  p.setPen(QPen(mark, 1.8, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(closeC + QPointF(-5, -5), closeC + QPointF(5, 5));
  p.drawLine(closeC + QPointF(5, -5), closeC + QPointF(-5, 5));
}

void DrawWheelArea(QPainter& p) {
  const QPointF c(kRingCx, kRingCy);
  // A soft lighter pool behind the wheel.
  QRadialGradient pool(c, 175);
  pool.setColorAt(0.0, QColor(26, 26, 31));
  pool.setColorAt(0.7, QColor(17, 17, 20));
  pool.setColorAt(1.0, QColor(12, 12, 14, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(pool);
  p.drawRect(QRectF(0, 34, kWinW, 292));

  // Outer tick scale, radius 139..144, every 6 degrees; longer every 30.
  for (int d = 0; d < 360; d += 6) {
    const bool major = d % 30 == 0;
    p.setPen(QPen(major ? QColor(74, 74, 82) : QColor(40, 40, 46), major ? 1.4 : 1.0));
    p.drawLine(Polar(c.x(), c.y(), 139, d), Polar(c.x(), c.y(), major ? 146 : 143, d));
  }
  // Thin red accent arcs on the outer scale, lower left and upper right.
  QPen accent(kRed, 1.6, Qt::SolidLine, Qt::FlatCap);
  p.setPen(accent);
  p.setBrush(Qt::NoBrush);
  const QRectF r150(c.x() - 150, c.y() - 150, 300, 300);
  p.drawArc(r150, -(120) * 16, -(40) * 16);  // clockwise from 120 to 160 degrees
  p.drawArc(r150, -(300) * 16, -(40) * 16);  // clockwise from 300 to 340 degrees
  p.setPen(QPen(QColor(226, 28, 44, 90), 1.0, Qt::SolidLine, Qt::FlatCap));
  p.drawArc(r150, -(160) * 16, -(30) * 16);
  p.drawArc(r150, -(340) * 16, -(30) * 16);

  // Ring track under the control's rings (radii 100..130): a dark annulus
  // with hairlines, visible in the two gaps at the top and the bottom.
  QPainterPath ring;
  ring.addEllipse(c, 134, 134);
  ring.addEllipse(c, 96, 96);
  ring.setFillRule(Qt::OddEvenFill);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(9, 9, 11));
  p.drawPath(ring);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(44, 44, 50), 1.0));
  p.drawEllipse(c, 134.5, 134.5);
  p.drawEllipse(c, 95.5, 95.5);
  // The two gaps between the half rings, under the patches the wheel copies
  // over them: there the rings' band (radii 100 to 130) goes on as a dark
  // segment with the same round edges, so each coloured ring meets the patch
  // at a seam across its band instead of being cut off by a rectangle. The
  // control draws the saturation ring round window (180.5, 181.5) and the hue
  // ring round (183.5, 181.5), in this drawing's pixel-edge coordinates; the
  // segment follows the saturation ring's circle left of x 182 and the hue
  // ring's right of it (their edges differ there by under 0.02 pixels).
  for (const QRect& patch : {kPatch193, kPatch192}) {
    p.save();
    p.setClipRect(patch);
    for (const bool left : {true, false}) {
      const QPointF centre(left ? 180.5 : 183.5, 181.5);
      QPainterPath band;
      band.addEllipse(centre, 130, 130);
      band.addEllipse(centre, 100, 100);
      band.setFillRule(Qt::OddEvenFill);
      p.save();
      p.setClipRect(left ? QRectF(patch.left(), patch.top(), 182 - patch.left(), patch.height())
                         : QRectF(182, patch.top(), patch.right() + 1 - 182, patch.height()),
                    Qt::IntersectClip);
      QLinearGradient face(0, patch.top(), 0, patch.bottom() + 1);
      const bool top = patch.top() < kRingCy;
      face.setColorAt(0.0, top ? QColor(40, 40, 46) : QColor(24, 24, 28));
      face.setColorAt(1.0, top ? QColor(24, 24, 28) : QColor(40, 40, 46));
      p.setPen(Qt::NoPen);
      p.setBrush(face);
      p.drawPath(band);
      p.restore();
    }
    p.restore();
  }
  // Gap markers: small red bars across the segments in the top and bottom gaps.
  p.setPen(QPen(kRed, 2.0, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(c.x(), c.y() - 126), QPointF(c.x(), c.y() - 104));
  p.drawLine(QPointF(c.x(), c.y() + 104), QPointF(c.x(), c.y() + 126));
  p.setPen(QPen(QColor(226, 28, 44, 60), 6.0, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(c.x(), c.y() - 124), QPointF(c.x(), c.y() - 106));
  p.drawLine(QPointF(c.x(), c.y() + 106), QPointF(c.x(), c.y() + 124));

  // Central hub, inside radius 92: a dished disc with the logo.
  QRadialGradient hub(QPointF(c.x(), c.y() - 30), 120);
  hub.setColorAt(0.0, QColor(36, 36, 42));
  hub.setColorAt(0.6, QColor(20, 20, 24));
  hub.setColorAt(1.0, QColor(13, 13, 15));
  p.setPen(Qt::NoPen);
  p.setBrush(hub);
  p.drawEllipse(c, 90, 90);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(58, 58, 66), 1.0));
  p.drawEllipse(c, 90.5, 90.5);
  p.setPen(QPen(QColor(6, 6, 7), 1.0));
  p.drawEllipse(c, 91.5, 91.5);
  p.setPen(QPen(QColor(226, 28, 44, 70), 1.0));
  p.drawEllipse(c, 82.5, 82.5);

  // Logo: a lit chevron mark over the word mark.
  {
    const double mx = c.x(), my = c.y() - 22;
    QPainterPath chevron;
    chevron.moveTo(mx - 26, my - 14);
    chevron.lineTo(mx, my + 8);
    chevron.lineTo(mx + 26, my - 14);
    chevron.lineTo(mx + 26, my - 4);
    chevron.lineTo(mx, my + 18);
    chevron.lineTo(mx - 26, my - 4);
    chevron.closeSubpath();
    // Glow under the mark.
    for (int i = 6; i >= 1; --i) {
      p.setPen(QPen(QColor(226, 28, 44, 10), i * 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      p.drawPath(chevron);
    }
    QLinearGradient fill(mx, my - 14, mx, my + 18);
    fill.setColorAt(0.0, QColor(255, 70, 80));
    fill.setColorAt(1.0, QColor(170, 12, 24));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(chevron);
    // Second, smaller chevron above: the light rising from the pad.
    QPainterPath upper;
    upper.moveTo(mx - 15, my - 20);
    upper.lineTo(mx, my - 8);
    upper.lineTo(mx + 15, my - 20);
    upper.lineTo(mx + 15, my - 15);
    upper.lineTo(mx, my - 3);
    upper.lineTo(mx - 15, my - 15);
    upper.closeSubpath();
    p.setBrush(QColor(220, 220, 226, 200));
    p.drawPath(upper);
  }
  TextAt(p, Font(16, true, 3.2), kText, c.x() + 1.5, c.y() + 17, "LUMORA", Qt::AlignHCenter);
  TextAt(p, CaptionFont(), kCaption, c.x() + 1, c.y() + 34, "RGB CONTROL", Qt::AlignHCenter);
  p.setPen(QPen(QColor(226, 28, 44, 160), 1.0));
  p.drawLine(QPointF(c.x() - 14, c.y() + 44.5), QPointF(c.x() + 16, c.y() + 44.5));

  // Corner captions of the two half rings.
  TextAt(p, CaptionFont(), kCaption, 12, 50, "SAT", Qt::AlignLeft);
  TextAt(p, CaptionFont(), kCaption, 348, 50, "HUE", Qt::AlignRight);
}

void DrawPanel(QPainter& p, const QRectF& r) {
  p.setPen(Qt::NoPen);
  p.setBrush(kPanel);
  p.drawRoundedRect(r, 6, 6);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kPanelEdge, 1.0));
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

void DrawStripes(QPainter& p, const QRectF& area, double spacing, const QColor& c) {
  p.save();
  p.setClipRect(area);
  p.setPen(QPen(c, 2.0, Qt::SolidLine, Qt::FlatCap));
  for (double x = area.left() - area.height(); x < area.right(); x += spacing)
    p.drawLine(QPointF(x, area.bottom()), QPointF(x + area.height(), area.top()));
  p.restore();
}

// Small glyphs left of the slider grooves, centred on (cx, cy): a sun for
// brightness, a metronome's beat (two ticks and a swinging arm) for Interval.
void DrawSunGlyph(QPainter& p, double cx, double cy) {
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kCaption, 1.4, Qt::SolidLine, Qt::RoundCap));
  p.drawEllipse(QPointF(cx, cy), 3.2, 3.2);
  for (int d = 0; d < 360; d += 45) p.drawLine(Polar(cx, cy, 5.6, d), Polar(cx, cy, 7.6, d));
}

void DrawBeatGlyph(QPainter& p, double cx, double cy) {
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kCaption, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPolygonF body;  // a metronome's housing, a trapezoid
  body << QPointF(cx - 6, cy + 7) << QPointF(cx - 2.5, cy - 7) << QPointF(cx + 2.5, cy - 7)
       << QPointF(cx + 6, cy + 7);
  p.drawPolygon(body);
  p.drawLine(QPointF(cx, cy + 4), QPointF(cx + 5, cy - 5));  // the arm
}

void DrawControlsArea(QPainter& p) {
  // Panel of the sliders and the zone switches, y 326..465 (flat: the slider
  // track and switch images blend against this one colour).
  DrawPanel(p, QRectF(4, 326, 352, 139));

  // Slider labels above the grooves, their left edge on the groove's left
  // edge (x 61), in the band above the knob's disc (the disc starts at slider
  // y 14; the label's glyphs span slider y about 1 to 12 with descenders).
  // A red accent mark of the label's cap height stands just left of it, and
  // a glyph names the slider left of the groove.
  const QFont label = LabelFont();
  struct SliderRow {
    const QRect& rect;
    const char* text;
    void (*glyph)(QPainter&, double, double);
  };
  for (const SliderRow row : {SliderRow{kSlider1, "brightness", DrawSunGlyph},
                              SliderRow{kSlider2, "Interval", DrawBeatGlyph}}) {
    const double cy = row.rect.y() + 5.5;  // centre of the label's line
    TextAt(p, label, kLabel, kGroove.left(), cy, row.text);
    p.fillRect(QRectF(kGroove.left() - 6, cy - 3.5, 2, 8), kRed);  // cap height, 8 pixels
    row.glyph(p, 34.5, row.rect.y() + 25.5);
  }

  // Zone switch labels left of their switches (switches y 431..459).
  TextAt(p, label, kLabel, kLeftSwitch.x() - 10, kLeftSwitch.y() + 14, "Left LED", Qt::AlignRight);
  TextAt(p, label, kLabel, kRightSwitch.x() - 10, kRightSwitch.y() + 14, "Right LED", Qt::AlignRight);

  // Mode row: a panel with the five pills (y 480..506) and their names below.
  // Each pill casts a soft shadow on the panel, so that it reads as a raised
  // key whether pressed or not.
  DrawPanel(p, QRectF(4, 470, 352, 60));
  const char* names[5] = {"Bright", "Flash", "Breathe", "Auto 1", "Auto 2"};
  for (int i = 0; i < 5; ++i) {
    const QRectF pill(kModeX[i], kModeY, kModeW, kModeH);
    p.setPen(Qt::NoPen);
    for (int k = 3; k >= 1; --k) {
      p.setBrush(QColor(0, 0, 0, 40));
      p.drawRoundedRect(pill.adjusted(-k * 0.5, k * 0.6, k * 0.5, k * 0.9), 13 + k * 0.5, 13 + k * 0.5);
    }
    TextAt(p, label, kLabel, kModeX[i] + kModeW / 2.0, kModeY + kModeH + 12, names[i], Qt::AlignHCenter);
  }

  // Capture sound: its switch at (21, 550), the label to the right, the
  // group's caption above.
  TextAt(p, label, kLabel, kCaptureSwitch.right() + 11, kCaptureSwitch.y() + 13.5, "Capture sound");
  TextAt(p, CaptionFont(), kCaption, 22, 541, "MUSIC RHYTHM");
}

void DrawBottomArea(QPainter& p) {
  // Decorative diagonal stripes in the lower left, between the capture switch
  // and the lights button, fading towards the preview.
  {
    const QRectF band(0, 592, 146, 54);
    QImage stripes = Layer(kWinW, kWinH);
    QPainter s(&stripes);
    Smooth(s);
    DrawStripes(s, band, 7.0, QColor(40, 40, 47));
    // Three red strokes at the band's left end.
    s.setClipRect(band);
    s.setPen(QPen(QColor(226, 28, 44, 190), 1.3, Qt::SolidLine, Qt::FlatCap));
    for (int i = 0; i < 3; ++i)
      s.drawLine(QPointF(12 + i * 4, band.bottom()), QPointF(12 + i * 4 + band.height(), band.top()));
    s.setClipping(false);
    s.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    QLinearGradient fade(band.left(), 0, band.right(), 0);
    fade.setColorAt(0.0, QColor(0, 0, 0, 255));
    fade.setColorAt(0.45, QColor(0, 0, 0, 150));
    fade.setColorAt(1.0, QColor(0, 0, 0, 0));
    s.fillRect(stripes.rect(), fade);
    s.end();
    p.drawImage(0, 0, stripes);
  }
  QLinearGradient edge(0, 0, 146, 0);
  edge.setColorAt(0.0, QColor(226, 28, 44, 230));
  edge.setColorAt(1.0, QColor(226, 28, 44, 0));
  p.fillRect(QRectF(0, 589, 146, 1), edge);
  QLinearGradient hair(0, 0, 146, 0);
  hair.setColorAt(0.0, QColor(44, 44, 50));
  hair.setColorAt(1.0, QColor(44, 44, 50, 0));
  p.fillRect(QRectF(0, 648, 146, 1), hair);

  // The lights button's label, on the button's middle line.
  TextAt(p, LabelFont(), kLabel, 43, kPower.y() + 17.5, "Lights on / off", Qt::AlignLeft);

  // Stage for the pad preview: a darker bay closed on all four sides by a
  // rounded hairline frame 2 pixels inside the preview's rectangle (its
  // right and bottom sides must not merge with the window's own edge).
  QLinearGradient bay(0, kPreview.top(), 0, kPreview.bottom());
  bay.setColorAt(0.0, QColor(17, 17, 20));
  bay.setColorAt(1.0, QColor(10, 10, 12));
  p.fillRect(kPreview, bay);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kPanelEdge, 1.0));
  p.drawRoundedRect(QRectF(kPreview).adjusted(2.5, 2.5, -2.5, -2.5), 6, 6);
  // Stripes at the bottom right corner, red.
  p.fillRect(QRectF(0, kWinH - 1, kWinW, 1), QColor(34, 34, 38));
}

QImage DrawBackground() {
  QImage bg = Sized(kWinW, kWinH, QImage::Format_RGB32);
  QPainter p(&bg);
  Smooth(p);
  QLinearGradient base(0, 0, 0, kWinH);
  base.setColorAt(0.0, QColor(16, 16, 19));
  base.setColorAt(1.0, kBase);
  p.fillRect(bg.rect(), base);
  DrawWheelArea(p);
  DrawTitleStrip(p);
  DrawControlsArea(p);
  DrawBottomArea(p);
  // Thin frame round the whole window.
  p.setPen(QPen(QColor(44, 44, 50), 1.0));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(0.5, 0.5, kWinW - 1, kWinH - 1));
  p.end();
  AvoidKeys(bg);
  return bg;
}

// ---------------------------------------------------------- control images


// Slider track 149 (360 x 49): groove x 61..298, y 19..31 and two arrows at
// x 312..327 (up: y 3..10, down: y 37..44). Everything else is key.
QImage SliderTrack(const QImage& bg) {
  QImage layer = Layer(360, 49);
  QPainter p(&layer);
  Smooth(p);
  const QRectF g(kGroove);
  QLinearGradient gg(0, g.top(), 0, g.bottom());
  gg.setColorAt(0.0, QColor(4, 4, 5));
  gg.setColorAt(1.0, QColor(24, 24, 28));
  p.setPen(Qt::NoPen);
  p.setBrush(gg);
  p.drawRoundedRect(g, 6.5, 6.5);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(52, 52, 58), 1.0));
  p.drawRoundedRect(g.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  // Scale dots inside the groove.
  for (int i = 1; i < 10; ++i) {
    const double x = 66 + 230.0 * i / 10.0;
    p.fillRect(QRectF(x, 24.5, 1, 1), QColor(60, 60, 66));
  }
  // Arrows: up triangle y 3..10, down triangle y 37..44.
  QPolygonF up, down;
  up << QPointF(kArrowX0, 11) << QPointF((kArrowX0 + kArrowX1) / 2.0, 3) << QPointF(kArrowX1, 11);
  down << QPointF(kArrowX0, 37) << QPointF((kArrowX0 + kArrowX1) / 2.0, 45) << QPointF(kArrowX1, 37);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(150, 150, 158));
  p.drawPolygon(up);
  p.drawPolygon(down);
  p.end();
  return ComposeKeyed(Crop(bg, kSlider1), layer, kKeyGrey);
}

// Knob 150 (enabled, red) or 174 (disabled, grey RGB(64, 56, 56)): a disc
// spanning x and y 4..26 with a dark rim; key outside the disc.
QImage Knob(bool enabled) {
  QImage layer = Layer(32, 32);
  QPainter p(&layer);
  Smooth(p);
  const QPointF c(15.5, 15.5);  // pixels 4..26 are covered (radius 11.5)
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(10, 10, 12));  // dark rim
  p.drawEllipse(c, 11.5, 11.5);
  if (enabled) {
    // Soft glow inside the rim, then the red dot with a highlight.
    QRadialGradient glow(c, 10.5);
    glow.setColorAt(0.0, QColor(255, 90, 96));
    glow.setColorAt(0.55, QColor(232, 30, 44));
    glow.setColorAt(0.8, QColor(150, 14, 26));
    glow.setColorAt(1.0, QColor(60, 8, 12));
    p.setBrush(glow);
    p.drawEllipse(c, 10.0, 10.0);
    QRadialGradient hi(QPointF(13.5, 12), 5);
    hi.setColorAt(0.0, QColor(255, 220, 220, 170));
    hi.setColorAt(1.0, QColor(255, 220, 220, 0));
    p.setBrush(hi);
    p.drawEllipse(QPointF(13.5, 12), 5, 5);
  } else {
    p.setBrush(QColor(64, 56, 56));
    p.drawEllipse(c, 10.0, 10.0);
    p.setBrush(QColor(74, 66, 66));
    p.drawEllipse(c, 4.0, 4.0);
  }
  p.end();
  // Under the knob lies mostly the groove; blend its edge against the groove.
  QImage under = Sized(32, 32, QImage::Format_RGB32);
  under.fill(QColor(16, 16, 19));
  return ComposeKeyed(under, layer, kKeyGrey);
}

// Rounded track of a switch (152: 55 x 28, 156: 49 x 27); key at the corners.
QImage SwitchBody(const QImage& under, int w, int h) {
  QImage layer = Layer(w, h);
  QPainter p(&layer);
  Smooth(p);
  const QRectF r(0, 0, w, h);
  const double rad = h / 2.0;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 40, 46));
  p.drawRoundedRect(r, rad, rad);
  QLinearGradient g(0, 1, 0, h - 1);
  g.setColorAt(0.0, QColor(5, 5, 6));
  g.setColorAt(1.0, QColor(22, 22, 26));
  p.setBrush(g);
  p.drawRoundedRect(r.adjusted(1, 1, -1, -1), rad - 1, rad - 1);
  p.end();
  return ComposeKeyed(under, layer, kKeyGrey);
}

// Round knob of a switch; red when on, grey when off; key at the corners.
QImage SwitchKnob(const QImage& under, int size, bool on, QColor offColor) {
  QImage layer = Layer(size, size);
  QPainter p(&layer);
  Smooth(p);
  const double c = size / 2.0;
  p.setPen(Qt::NoPen);
  if (on) {
    QRadialGradient g(QPointF(c - size * 0.15, c - size * 0.2), size * 0.75);
    g.setColorAt(0.0, QColor(255, 96, 104));
    g.setColorAt(0.5, QColor(228, 28, 42));
    g.setColorAt(1.0, QColor(130, 10, 20));
    p.setBrush(g);
  } else {
    QRadialGradient g(QPointF(c - size * 0.15, c - size * 0.2), size * 0.75);
    g.setColorAt(0.0, offColor.lighter(125));
    g.setColorAt(0.55, offColor);
    g.setColorAt(1.0, offColor.darker(150));
    p.setBrush(g);
  }
  p.drawEllipse(QPointF(c, c), c, c);
  p.end();
  return ComposeKeyed(under, layer, kKeyGrey);
}

// Mode pill 162 (pressed: dark, RGB(35, 35, 35), lit red bar) or 163 (not
// pressed: light, RGB(81, 81, 81)). Both have the same key corners.
QImage ModePill(const QImage& under, bool pressed) {
  QImage layer = Layer(kModeW, kModeH);
  QPainter p(&layer);
  Smooth(p);
  const QRectF r(0, 0, kModeW, kModeH);
  const double rad = kModeH / 2.0;
  p.setPen(Qt::NoPen);
  if (pressed) {
    p.setBrush(QColor(120, 16, 26));  // red outline of the chosen mode
    p.drawRoundedRect(r, rad, rad);
    p.setBrush(QColor(35, 35, 35));
    p.drawRoundedRect(r.adjusted(1.2, 1.2, -1.2, -1.2), rad - 1.2, rad - 1.2);
    // Lit bar in the middle with a glow.
    for (int i = 4; i >= 1; --i) {
      p.setPen(QPen(QColor(226, 28, 44, 28), 2.0 + i * 2.0, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(17, 13), QPointF(32, 13));
    }
    p.setPen(QPen(QColor(255, 60, 70), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(17, 13), QPointF(32, 13));
  } else {
    // A raised key, ready to be pressed: a bevelled edge, light above and
    // dark below, round the flat RGB(81, 81, 81) face, over a shadow the
    // background casts under every key. (A flat light pill read as greyed
    // out next to the pressed one.)
    QLinearGradient edge(0, 0, 0, kModeH);
    edge.setColorAt(0.0, QColor(150, 150, 156));
    edge.setColorAt(0.5, QColor(96, 96, 100));
    edge.setColorAt(1.0, QColor(46, 46, 50));
    p.setBrush(edge);
    p.drawRoundedRect(r, rad, rad);
    p.setBrush(QColor(81, 81, 81));
    p.drawRoundedRect(r.adjusted(1.2, 1.2, -1.2, -1.4), rad - 1.2, rad - 1.2);
    // The unlit lamp: a recessed slot with a light lower lip, where the
    // pressed key shows its lit red bar.
    p.setPen(QPen(QColor(128, 128, 134), 1.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(17, 14.9), QPointF(32, 14.9));
    p.setPen(QPen(QColor(30, 30, 33), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(17, 13), QPointF(32, 13));
  }
  p.end();
  return ComposeKeyed(under, layer, kKeyGrey);
}

// Lights toggle 186 (on, red power symbol) or 187 (off, grey) at (0, 660),
// 35 x 35: opaque but for three key pixels in each corner.
QImage PowerButton(const QImage& bg, bool on) {
  QImage layer = Layer(35, 35);
  QPainter p(&layer);
  Smooth(p);
  const QPointF c(17.5, 17.5);
  p.setPen(Qt::NoPen);
  QRadialGradient face(QPointF(15, 12), 20);
  face.setColorAt(0.0, QColor(40, 40, 46));
  face.setColorAt(1.0, QColor(16, 16, 19));
  p.setBrush(QColor(50, 50, 56));
  p.drawEllipse(c, 13.5, 13.5);
  p.setBrush(face);
  p.drawEllipse(c, 12.5, 12.5);
  const QColor sym = on ? QColor(236, 34, 48) : QColor(112, 112, 118);
  if (on) {
    for (int i = 3; i >= 1; --i) {
      p.setPen(QPen(QColor(226, 28, 44, 40), 2.2 + i * 2.0, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      p.drawArc(QRectF(c.x() - 7, c.y() - 7, 14, 14), (90 + 35) * 16, (360 - 70) * 16);
      p.drawLine(QPointF(c.x(), c.y() - 9), QPointF(c.x(), c.y() - 1));
    }
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(sym, 2.2, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(QRectF(c.x() - 7, c.y() - 7, 14, 14), (90 + 35) * 16, (360 - 70) * 16);
  p.drawLine(QPointF(c.x(), c.y() - 9), QPointF(c.x(), c.y() - 1));
  p.end();
  // Opaque over the background, then three key pixels per corner.
  QImage out = Crop(bg, kPower);
  {
    QPainter q(&out);
    q.drawImage(0, 0, layer);
  }
  AvoidKeys(out);
  for (int cx : {0, 34})
    for (int cy : {0, 34}) {
      const int dx = cx == 0 ? 1 : -1, dy = cy == 0 ? 1 : -1;
      SetWindowPixel(out, cx, cy, kKeyGrey);
      SetWindowPixel(out, cx + dx, cy, kKeyGrey);
      SetWindowPixel(out, cx, cy + dy, kKeyGrey);
    }
  return out;
}

// Menu button 170 (white bars) or 171 (red bars), 23 x 23, fully opaque:
// three bars inside an open ring of hue colours.
QImage MenuButton(const QImage& bg, bool pressed) {
  QImage out = Crop(bg, kMenuButton);
  QPainter p(&out);
  Smooth(p);
  const QPointF c(11.5, 11.5);
  // Open ring: a conical hue sweep, with a gap at the upper right.
  for (int d = 0; d < 300; d += 3) {
    QColor col = QColor::fromHsv((d * 360 / 300) % 360, 220, 240);
    p.setPen(QPen(col, 2.0, Qt::SolidLine, Qt::FlatCap));
    // Qt angles run counter-clockwise; start at 30 degrees above the x axis.
    p.drawArc(QRectF(c.x() - 9.5, c.y() - 9.5, 19, 19), (20 - d) * 16, -4 * 16);
  }
  const QColor bar = pressed ? QColor(236, 30, 44) : QColor(236, 236, 240);
  p.setPen(Qt::NoPen);
  p.setBrush(bar);
  for (int i = 0; i < 3; ++i) p.drawRoundedRect(QRectF(7, 7.5 + i * 3.5, 9, 1.8), 0.9, 0.9);
  p.end();
  AvoidKeys(out);
  return out;
}

// LED frame 200 (208 x 121): the pad seen from above over the background of
// the preview's place. Exact black only on the pad's rim strip, where the
// ring of zone colours shows; every other pixel is at least (1, 1, 1).
//
// The ring the preview draws is a circle round the control's centre
// (104, 60.5) with radius 120 and pen width 150, so it covers the radii 45 to
// 195: the rim must stay outside radius 45 from that centre.
QImage LedFrame(const QImage& bg) {
  QImage out = Crop(bg, kPreview);
  const QRectF outer(11.5, 8.5, 185, 104);  // pad outline incl. rim
  const double rimW = 5.0;
  const QRectF inner = outer.adjusted(rimW, rimW, -rimW, -rimW);
  const double rOuter = 16, rInner = rOuter - rimW;

  // Soft drop shadow of the pad on the stage, inside the stage's frame.
  {
    QPainter p(&out);
    Smooth(p);
    p.setClipRect(QRectF(3, 3, 202, 115));
    for (int i = 5; i >= 1; --i) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, 14));
      p.drawRoundedRect(outer.adjusted(-i, -i + 1, i, i + 1), rOuter + i, rOuter + i);
    }
  }
  // Pad surface inside the rim: dark cloth with a fine weave and a logo.
  QImage surface = Layer(208, 121);
  {
    QPainter p(&surface);
    Smooth(p);
    QLinearGradient g(0, inner.top(), 0, inner.bottom());
    g.setColorAt(0.0, QColor(26, 26, 30));
    g.setColorAt(1.0, QColor(14, 14, 17));
    QPainterPath path;
    path.addRoundedRect(inner, rInner, rInner);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(path);
    p.setClipPath(path);
    p.setPen(QPen(QColor(255, 255, 255, 6), 1.0));
    for (double x = inner.left() - inner.height(); x < inner.right(); x += 3.0)
      p.drawLine(QPointF(x, inner.bottom()), QPointF(x + inner.height(), inner.top()));
    // Inner bevel.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(60, 60, 68), 1.0));
    p.drawRoundedRect(inner.adjusted(0.5, 0.5, -0.5, -0.5), rInner - 0.5, rInner - 0.5);
    // Word mark on the mat, bottom right; a small chevron beside it.
    TextAt(p, Font(8, true, 1.8), QColor(70, 70, 78), inner.right() - 10, inner.bottom() - 11,
           "LUMORA", Qt::AlignRight);
    p.setPen(QPen(QColor(150, 24, 34), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPolygonF chev;
    chev << QPointF(inner.left() + 12, inner.bottom() - 14) << QPointF(inner.left() + 17, inner.bottom() - 10)
         << QPointF(inner.left() + 22, inner.bottom() - 14);
    p.drawPolyline(chev);
  }
  {
    QPainter p(&out);
    p.drawImage(0, 0, surface);
  }
  AvoidKeys(out);

  // Rim strip: pixels whose centres lie inside the outer rounded rectangle
  // and outside the inner one become exact black.
  QPainterPath outerPath, innerPath;
  outerPath.addRoundedRect(outer, rOuter, rOuter);
  innerPath.addRoundedRect(inner, rInner, rInner);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      const QPointF pc((x + 0.5) / g_scale, (y + 0.5) / g_scale);
      if (outerPath.contains(pc) && !innerPath.contains(pc)) out.setPixel(x, y, kKeyBlack);
    }
  return out;
}

// The application icon at `size` x `size` pixels with alpha: a rounded dark
// tile with a red rim and the chevron mark. One drawing for every size: it is
// laid out on a 64-unit grid and scaled, so icon 128 (64 x 64) is the grid
// itself; at the small theme sizes (16..24 pixels) the rim keeps at least one
// pixel and the tile fills the whole square, so the mark stays as large as
// the square allows.
QImage Icon(int size) {
  QImage img = Layer(size, size);
  QPainter p(&img);
  Smooth(p);
  const double u = size / 64.0;                         // pixels per grid unit
  const double margin = size >= 32 ? std::floor(2 * u) : 0.0;  // transparent border, pixels
  const double rim = std::max(1.0, 2.5 * u);                    // red rim width, pixels
  const QRectF r(margin, margin, size - 2 * margin, size - 2 * margin);
  QLinearGradient g(0, r.top(), 0, r.bottom());
  g.setColorAt(0.0, QColor(40, 40, 46));
  g.setColorAt(1.0, QColor(12, 12, 14));
  p.setPen(QPen(kRed, rim));
  p.setBrush(g);
  p.drawRoundedRect(r.adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2), 13 * u, 13 * u);
  p.scale(u, u);  // the mark in grid units
  if (size <= 24) {
    // Below 32 pixels the mark grows by a fifth about the tile's centre, so
    // its strokes stay at least two pixels thick.
    p.translate(32, 32);
    p.scale(1.2, 1.2);
    p.translate(-32, -32);
  }
  const double mx = 32, my = 34;
  QPainterPath chevron;
  chevron.moveTo(mx - 20, my - 8);
  chevron.lineTo(mx, my + 9);
  chevron.lineTo(mx + 20, my - 8);
  chevron.lineTo(mx + 20, my + 1);
  chevron.lineTo(mx, my + 18);
  chevron.lineTo(mx - 20, my + 1);
  chevron.closeSubpath();
  QLinearGradient fill(mx, my - 8, mx, my + 18);
  fill.setColorAt(0.0, QColor(255, 80, 90));
  fill.setColorAt(1.0, QColor(176, 12, 24));
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawPath(chevron);
  QPainterPath upper;
  upper.moveTo(mx - 12, my - 14);
  upper.lineTo(mx, my - 4);
  upper.lineTo(mx + 12, my - 14);
  upper.lineTo(mx + 12, my - 8);
  upper.lineTo(mx, my + 2);
  upper.lineTo(mx - 12, my - 8);
  upper.closeSubpath();
  p.setBrush(QColor(230, 230, 236));
  p.drawPath(upper);
  p.end();
  return img;
}

// Sizes of the icon in the freedesktop hicolor theme, in pixels.
constexpr int kIconThemeSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: lumora_artgen <skin dir> [<icon theme dir>]\n");
    return 2;
  }
  // Fonts from fixed files of Debian's fonts-dejavu-core, so the text looks
  // the same wherever the art is regenerated.
  const char* fontFiles[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
  for (const char* file : fontFiles) {
    const int id = QFontDatabase::addApplicationFont(file);
    if (id < 0) {
      std::fprintf(stderr, "artgen: cannot load %s (install fonts-dejavu-core)\n", file);
      return 1;
    }
    g_family = QFontDatabase::applicationFontFamilies(id).value(0);
  }

  const QString dir = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(dir);

  bool ok = true;
  // Every image at 1x ("<id>.png") and at 2x ("<id>@2x.png", twice the
  // pixels in each direction, drawn anew rather than enlarged).
  for (const int scale : {1, 2}) {
    g_scale = scale;
    const QString suffix = scale == 1 ? QStringLiteral(".png") : QStringLiteral("@%1x.png").arg(scale);
    const QImage bg = DrawBackground();
    std::map<int, QImage> img;
    img[skin::kBackground] = bg;
    img[skin::kSliderTrack] = SliderTrack(bg);
    img[skin::kSliderKnobEnabled] = Knob(true);
    img[skin::kSliderKnobDisabled] = Knob(false);
    img[skin::kSwitch1Body] = SwitchBody(Crop(bg, kLeftSwitch), 55, 28);
    img[skin::kSwitch2Body] = SwitchBody(Crop(bg, kCaptureSwitch), 49, 27);
    // Knobs blend against the switch body they sit on.
    img[skin::kSwitch1KnobOn] = SwitchKnob(Crop(img[skin::kSwitch1Body], QRect(30, 4, 20, 20)), 20, true, QColor(80, 72, 71));
    img[skin::kSwitch1KnobOff] = SwitchKnob(Crop(img[skin::kSwitch1Body], QRect(5, 4, 20, 20)), 20, false, QColor(80, 72, 71));
    img[skin::kSwitch2KnobOn] = SwitchKnob(Crop(img[skin::kSwitch2Body], QRect(28, 6, 16, 16)), 16, true, QColor(95, 78, 78));
    img[skin::kSwitch2KnobOff] = SwitchKnob(Crop(img[skin::kSwitch2Body], QRect(7, 6, 16, 16)), 16, false, QColor(95, 78, 78));
    const QImage pillUnder = Crop(bg, QRect(kModeX[0], kModeY, kModeW, kModeH));
    img[skin::kModePressed] = ModePill(pillUnder, true);
    img[skin::kModeReleased] = ModePill(pillUnder, false);
    img[skin::kMenuReleased] = MenuButton(bg, false);
    img[skin::kMenuPressed] = MenuButton(bg, true);
    img[skin::kPowerOn] = PowerButton(bg, true);
    img[skin::kPowerOff] = PowerButton(bg, false);
    img[skin::kWheelPatchBelow] = Crop(bg, kPatch192);
    img[skin::kWheelPatchAbove] = Crop(bg, kPatch193);
    img[skin::kLedFrame] = LedFrame(bg);

    for (const auto& [id, image] : img) ok = Save(image, QDir(dir).filePath(QString::number(id) + suffix)) && ok;
  }
  g_scale = 1;
  // Icon 128: 64 x 64, and its @2x variant of 128 x 128 from the same drawing.
  const QString icon = QString::number(skin::kIcon);
  ok = Save(Icon(64), QDir(dir).filePath(icon + ".png"), true) && ok;
  ok = Save(Icon(128), QDir(dir).filePath(icon + "@2x.png"), true) && ok;
  if (argc >= 3) {
    // <theme dir>/<S>x<S>/apps/lumora.png for every theme size.
    const QDir theme(QString::fromLocal8Bit(argv[2]));
    for (int size : kIconThemeSizes) {
      const QString sub = QStringLiteral("%1x%1/apps").arg(size);
      theme.mkpath(sub);
      ok = Save(Icon(size), theme.filePath(sub + "/lumora.png"), true) && ok;
    }
  }
  return ok ? 0 : 1;
}
