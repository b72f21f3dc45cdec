#include "resources/artgen/background.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>
#include <utility>

#include "resources/artgen/canvas.h"
#include "resources/artgen/control_images.h"
#include "resources/artgen/motifs.h"
#include "resources/artgen/style.h"

namespace artgen {
namespace {

// Centre of the wheel's rings in window pixels: the control draws its rings
// around wheel (183, 143) and (180, 143), radii 100 to 130; picks use (181, 142).
constexpr double kRingCx = 181.5;
constexpr double kRingCy = 181.0;

// The logo on the wheel's hub: a glowing red chevron under a light one.
const MarkStyle kHubMark{.lower = {.halfWidth = 26, .armY = -14, .tipY = 8, .thickness = 10},
                         .upper = {.halfWidth = 15, .armY = -20, .tipY = -8, .thickness = 5},
                         .lowerTop = QColor(255, 70, 80),
                         .lowerBottom = QColor(170, 12, 24),
                         .upperColor = QColor(220, 220, 226, 200),
                         .glowRings = 6};

void DrawTitleStrip(QPainter& p) {
  // Title strip, y 0..32: a slightly raised band with a hairline below.
  QLinearGradient g(0, 0, 0, 33);
  g.setColorAt(0.0, QColor(30, 30, 35));
  g.setColorAt(1.0, QColor(18, 18, 21));
  p.fillRect(QRect(0, 0, layout::kWindowWidth, 33), g);
  p.fillRect(QRect(0, 0, layout::kWindowWidth, 1), QColor(48, 48, 54));
  p.fillRect(QRect(0, 33, layout::kWindowWidth, 1), QColor(6, 6, 7));
  // Red accent under the title, fading to the right.
  QLinearGradient acc(0, 0, layout::kWindowWidth, 0);
  acc.setColorAt(0.0, QColor(226, 28, 44, 255));
  acc.setColorAt(0.33, QColor(226, 28, 44, 200));
  acc.setColorAt(0.75, QColor(226, 28, 44, 0));
  p.fillRect(QRectF(0, 32, layout::kWindowWidth, 1), acc);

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
  const QPointF lampCentre(layout::kStateLamp.left + 7.5, layout::kStateLamp.top + 7.5);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(8, 8, 9));
  p.drawEllipse(lampCentre, 10.0, 10.0);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(50, 50, 56), 1.0));
  p.drawEllipse(lampCentre, 10.0, 10.0);

  // Separator between the lamp and the window marks.
  p.fillRect(QRectF(252, 9, 1, 16), QColor(44, 44, 50));

  // Minimise mark inside its hot area (267, 8)-(283, 21).
  const QColor mark(196, 196, 202);
  const QPointF minC = QRectF(Rect(layout::kMinimizeHot)).center();  // (275, 14.5)
  p.setPen(QPen(mark, 2.0, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(QPointF(minC.x() - 5, minC.y() + 0.5), QPointF(minC.x() + 6, minC.y() + 0.5));
  // Middle mark (no function): a small square outline.
  p.setPen(QPen(QColor(120, 120, 128), 1.4));
  p.drawRect(QRectF(302.5, 8.5, 10, 10));
  // Close mark inside its hot area (335, 5)-(352, 20).
  const QPointF closeC = QRectF(Rect(layout::kCloseHot)).center();  // (343.5, 12.5)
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
  p.drawRect(QRectF(0, 34, layout::kWindowWidth, 292));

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
  for (const QRect& patch : {Rect(layout::kWheelPatchAbove, layout::kColorPicker),
                             Rect(layout::kWheelPatchBelow, layout::kColorPicker)}) {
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
  DrawMark(p, c.x(), c.y() - 22, kHubMark);
  TextAt(p, Font(16, true, 3.2), kText, c.x() + 1.5, c.y() + 17, "LUMORA", Qt::AlignHCenter);
  TextAt(p, CaptionFont(), kCaption, c.x() + 1, c.y() + 34, "RGB CONTROL", Qt::AlignHCenter);
  p.setPen(QPen(QColor(226, 28, 44, 160), 1.0));
  p.drawLine(QPointF(c.x() - 14, c.y() + 44.5), QPointF(c.x() + 16, c.y() + 44.5));

  // Corner captions of the two half rings.
  TextAt(p, CaptionFont(), kCaption, 12, 50, "SAT", Qt::AlignLeft);
  TextAt(p, CaptionFont(), kCaption, 348, 50, "HUE", Qt::AlignRight);
}

void DrawPanel(QPainter& p, const QRectF& r) { DrawFramed(p, r, kPanel, 6, kPanelEdge, 6); }

void DrawStripes(QPainter& p, const QRectF& area, double spacing, const QColor& c) {
  p.save();
  p.setClipRect(area);
  p.setPen(QPen(c, 2.0, Qt::SolidLine, Qt::FlatCap));
  DrawDiagonals(p, area, spacing);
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
    QRect rect;
    const char* text;
    void (*glyph)(QPainter&, double, double);
  };
  for (const SliderRow row :
       {SliderRow{Rect(layout::kBrightnessSlider), "brightness", DrawSunGlyph},
        SliderRow{Rect(layout::kIntervalSlider), "Interval", DrawBeatGlyph}}) {
    const double cy = row.rect.y() + 5.5;  // centre of the label's line
    TextAt(p, label, kLabel, kGroove.left(), cy, row.text);
    p.fillRect(QRectF(kGroove.left() - 6, cy - 3.5, 2, 8), kRed);  // cap height, 8 pixels
    row.glyph(p, 34.5, row.rect.y() + 25.5);
  }

  // Zone switch labels left of their switches (switches y 431..459).
  for (const auto& [box, text] :
       {std::pair{layout::kLeftSwitch, "Left LED"}, std::pair{layout::kRightSwitch, "Right LED"}})
    TextAt(p, label, kLabel, box.left - 10, box.top + 14, text, Qt::AlignRight);

  // Mode row: a panel with the five pills (y 480..506) and their names below.
  // Each pill casts a soft shadow on the panel, so that it reads as a raised
  // key whether pressed or not.
  DrawPanel(p, QRectF(4, 470, 352, 60));
  const char* names[5] = {"Bright", "Flash", "Breathe", "Auto 1", "Auto 2"};
  for (int i = 0; i < 5; ++i) {
    const QRectF pill(Rect(layout::ModeButton(i)));
    p.setPen(Qt::NoPen);
    for (int k = 3; k >= 1; --k) {
      p.setBrush(QColor(0, 0, 0, 40));
      p.drawRoundedRect(pill.adjusted(-k * 0.5, k * 0.6, k * 0.5, k * 0.9), 13 + k * 0.5,
                        13 + k * 0.5);
    }
    TextAt(p, label, kLabel, pill.center().x(), pill.bottom() + 12, names[i], Qt::AlignHCenter);
  }

  // Capture sound: its switch at (21, 550), the label to the right, the
  // group's caption above.
  const layout::Box& capture = layout::kCaptureSwitch;
  TextAt(p, label, kLabel, capture.right + 10, capture.top + 13.5, "Capture sound");
  TextAt(p, CaptionFont(), kCaption, 22, 541, "MUSIC RHYTHM");
}

void DrawBottomArea(QPainter& p) {
  // Decorative diagonal stripes in the lower left, between the capture switch
  // and the lights button, fading towards the preview.
  {
    const QRectF band(0, 592, 146, 54);
    QImage stripes = Layer(layout::kWindowWidth, layout::kWindowHeight);
    QPainter s(&stripes);
    Smooth(s);
    DrawStripes(s, band, 7.0, QColor(40, 40, 47));
    // Three red strokes at the band's left end.
    s.setClipRect(band);
    s.setPen(QPen(QColor(226, 28, 44, 190), 1.3, Qt::SolidLine, Qt::FlatCap));
    for (int i = 0; i < 3; ++i) DrawDiagonal(s, band, 12 + i * 4);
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
  TextAt(p, LabelFont(), kLabel, 43, layout::kPowerButton.top + 17.5, "Lights on / off",
         Qt::AlignLeft);

  // Stage for the pad preview: a darker bay closed on all four sides by a
  // rounded hairline frame 2 pixels inside the preview's rectangle (its
  // right and bottom sides must not merge with the window's own edge).
  const QRect preview = Rect(layout::kLed);
  QLinearGradient bay(0, preview.top(), 0, preview.bottom());
  bay.setColorAt(0.0, QColor(17, 17, 20));
  bay.setColorAt(1.0, QColor(10, 10, 12));
  p.fillRect(preview, bay);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kPanelEdge, 1.0));
  p.drawRoundedRect(QRectF(preview).adjusted(2.5, 2.5, -2.5, -2.5), 6, 6);
  // A hairline along the window's bottom edge.
  p.fillRect(QRectF(0, layout::kWindowHeight - 1, layout::kWindowWidth, 1), QColor(34, 34, 38));
}

}  // namespace

QImage DrawBackground() {
  QImage bg = Sized(layout::kWindowWidth, layout::kWindowHeight, QImage::Format_RGB32);
  QPainter p(&bg);
  Smooth(p);
  QLinearGradient base(0, 0, 0, layout::kWindowHeight);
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
  p.drawRect(QRectF(0.5, 0.5, layout::kWindowWidth - 1, layout::kWindowHeight - 1));
  p.end();
  AvoidKeys(bg);
  return bg;
}

}  // namespace artgen
