#include <QTest>
#include <algorithm>
#include <cmath>

#include "control_fixture.h"
#include "controls/ColorPicker.h"
#include "lighting/color.h"

namespace {

const wheel::Geometry kGeo;

// A wheel client point as the pick functions see it.
int Dx(QPoint p) { return p.x() - kGeo.centerX; }
int Dy(QPoint p) { return kGeo.centerY - p.y(); }

TEST(WheelMaths, HuePicks) {
  struct {
    QPoint at;
    float hue;
    WheelMarker marker;  // {0,0,0,0}: not checked
  } cases[] = {
      {{296, 142}, 175.04f, {281, 142, 314, 142}},  // on the horizontal
      {{296, 141}, 187.07f, {}},                    // just above: the other formula
      {{296, 143}, 173.95f, {}},
      {{262, 223}, 76.58f, {251, 212, 275, 236}},
      {{281, 82}, 253.73f, {266, 91, 295, 74}},
      {{182, 27}, 360.0f, wheel::kHueMarkerTop},    // pinned, clamped to 360
      {{182, 257}, 0.0f, wheel::kHueMarkerBottom},  // pinned, below 1 becomes 0
      {{181, 20}, 360.0f, wheel::kHueMarkerTop},    // dx = 0 above the centre
      {{181, 260}, 0.0f, wheel::kHueMarkerBottom},  // dx = 0 below
      {{181, 142}, 0.0f, wheel::kHueMarkerBottom},  // the centre itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.at.x() << "," << c.at.y());
    const wheel::HuePick pick = wheel::PickHueAt(Dx(c.at), Dy(c.at), kGeo);
    EXPECT_NEAR(pick.hue, c.hue, 0.005);
    if (c.marker != WheelMarker{}) {
      EXPECT_EQ(pick.marker, c.marker);
    }
  }
  // Every direction on the right half stays within 0..360.
  for (int y = -300; y <= 600; y += 3)
    for (int x : {181, 182, 250, 800}) {
      const float h = wheel::PickHueAt(Dx({x, y}), Dy({x, y}), kGeo).hue;
      ASSERT_TRUE(h >= 0 && h <= 360) << x << "," << y << " -> " << h;
    }
}

TEST(WheelMaths, SaturationPicks) {
  struct {
    QPoint at;
    float saturation;
    WheelMarker marker;
  } cases[] = {
      {{66, 142}, 51, {82, 142, 49, 142}},
      {{66, 141}, 51, {}},
      {{66, 143}, 49, {}},
      {{101, 62}, 78, {111, 72, 88, 49}},
      {{101, 222}, 22, {111, 212, 88, 235}},
      {{172, 12}, 100, wheel::kSatMarkerTop},
      {{170, 270}, 0, wheel::kSatMarkerBottom},
      {{181, 30}, 100, wheel::kSatMarkerTop},    // dx = 0 above: the top end
      {{181, 255}, 0, wheel::kSatMarkerBottom},  // dx = 0 below: the bottom end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.at.x() << "," << c.at.y());
    const wheel::SatPick pick = wheel::PickSaturationAt(Dx(c.at), Dy(c.at), kGeo);
    EXPECT_EQ(pick.saturation, c.saturation);
    if (c.marker != WheelMarker{}) {
      EXPECT_EQ(pick.marker, c.marker);
    }
  }
  // Every direction on the left half stays within 0..100.
  for (int y = -300; y <= 600; y += 3)
    for (int x : {-500, 0, 100, 179, 181}) {
      const float s = wheel::PickSaturationAt(Dx({x, y}), Dy({x, y}), kGeo).saturation;
      ASSERT_TRUE(s >= 0 && s <= 100) << x << "," << y << " -> " << s;
    }
}

TEST(WheelMaths, MarkersFromAColour) {
  ColorPicker picker;
  picker.SetColor(255, 0, 0);
  EXPECT_EQ(picker.m_hue, 0.0f);
  EXPECT_EQ(picker.m_saturation, 100.0f);
  EXPECT_EQ(picker.m_value, 100.0f);
  EXPECT_EQ(picker.m_hueMarker, wheel::kHueMarkerBottom);  // red at the bottom, under the patch
  EXPECT_EQ(picker.m_satMarker, (WheelMarker{168, 44, 163, 12}));

  picker.SetColor(255, 255, 255);  // saturation 0: the bottom end of the left half
  EXPECT_EQ(picker.m_satMarker, wheel::kSatMarkerBottom);

  // The 83-degree constants put a set colour a few pixels off the pick's place.
  const wheel::HuePick pick = wheel::PickHueAt(115, 0, kGeo);  // hue 175.04
  const WheelMarker set = wheel::HueMarkerForHue(pick.hue, kGeo);
  EXPECT_NE(set, pick.marker);
  EXPECT_NEAR(set[3], pick.marker[3], 8);
  EXPECT_NEAR(set[2], pick.marker[2], 2);
}

class ColorPickerTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    m_picker = new ColorPicker;
    m_picker->Create(RectLTRB(0, 38, 360, 321), &host, 241);
    host.resize(480, 720);  // room for drags beyond the controls
    ShowHost();
  }
  // Exactly one MSG_COLOR_PICKED since the last check, for the wheel's colour.
  void ExpectOnePick() {
    const auto sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    const Rgb c = HsvToRgbTruncated(m_picker->m_hue, m_picker->m_saturation, m_picker->m_value);
    EXPECT_EQ(sent[0], (SentMessage{MSG_COLOR_PICKED, 241, c.r | c.g << 8 | c.b << 16}));
  }
  ColorPicker* m_picker = nullptr;  // owned by the window
};

TEST_F(ColorPickerTest, CreationSetsRedWithoutReporting) {
  EXPECT_EQ(m_picker->m_hue, 0.0f);
  EXPECT_EQ(m_picker->m_hueMarker, (WheelMarker{196, 240, 200, 272}));
  EXPECT_EQ(m_picker->m_satMarker, (WheelMarker{168, 44, 163, 12}));
  m_picker->SetColor(0, 255, 0);
  EXPECT_TRUE(Take().empty());
}

TEST_F(ColorPickerTest, PressOnTheHueHalfPicksAndReports) {
  m_picker->m_value = 50;  // the message carries the brightness too
  Press(m_picker, {296, 142});
  EXPECT_NEAR(m_picker->m_hue, 175.04f, 0.005);
  EXPECT_EQ(m_picker->m_hueMarker, (WheelMarker{281, 142, 314, 142}));
  EXPECT_EQ(m_picker->m_hueDragging, 1);
  EXPECT_TRUE(m_picker->HasCapture());
  ExpectOnePick();
  Release(m_picker, {296, 142});
  EXPECT_EQ(m_picker->m_hueDragging, 0);
  EXPECT_FALSE(m_picker->HasCapture());
  EXPECT_TRUE(Take().empty());  // nothing at the release
}

TEST_F(ColorPickerTest, PressOnTheSaturationHalf) {
  Press(m_picker, {66, 142});
  EXPECT_EQ(m_picker->m_saturation, 51.0f);
  EXPECT_EQ(m_picker->m_satMarker, (WheelMarker{82, 142, 49, 142}));
  EXPECT_EQ(m_picker->m_satDragging, 1);
  ExpectOnePick();
  Release(m_picker, {66, 142});

  // x = 181 with the pointer in the ring: the top end.
  Press(m_picker, {181, 30});
  EXPECT_EQ(m_picker->m_saturation, 100.0f);
  EXPECT_EQ(m_picker->m_satMarker, wheel::kSatMarkerTop);
  ExpectOnePick();
  Release(m_picker, {181, 30});
}

TEST_F(ColorPickerTest, PressOutsideTheRingCapturesButPicksNothing) {
  // 132 and 99 pixels from the centre, the centre, a corner: no pick, capture kept.
  for (QPoint p : {QPoint(313, 142), QPoint(280, 142), QPoint(181, 142), QPoint(5, 5)}) {
    SCOPED_TRACE(testing::Message() << p.x() << "," << p.y());
    Press(m_picker, p);
    EXPECT_TRUE(m_picker->HasCapture());
    EXPECT_EQ(m_picker->m_hueDragging + m_picker->m_satDragging, 0);
    Move(m_picker, {296, 142});
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(m_picker->m_hue, 0.0f);
    Release(m_picker, p);
    EXPECT_FALSE(m_picker->HasCapture());
  }
}

TEST_F(ColorPickerTest, HueDragPausesLeftOfTheBoundAndResumes) {
  Press(m_picker, {296, 142});
  Take();
  Move(m_picker, {300, 142});  // same direction, same colour: still reported
  ExpectOnePick();
  const float before = m_picker->m_hue;
  for (QPoint p : {QPoint(150, 60), QPoint(180, 60), QPoint(-50, 300)}) {
    Move(m_picker, p);  // x <= 180: paused
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(m_picker->m_hue, before);
  }
  Move(m_picker, {200, 60});  // back on the right, no distance test
  EXPECT_GT(m_picker->m_hue, 300.0f);
  ExpectOnePick();
  Move(m_picker, {181, -30});  // the column x = 181 straight above the centre: top pin
  EXPECT_EQ(m_picker->m_hue, 360.0f);
  EXPECT_EQ(m_picker->m_hueMarker, wheel::kHueMarkerTop);
  ExpectOnePick();
  Move(m_picker, {450, 142});  // beyond the wheel: its direction still picks
  EXPECT_NEAR(m_picker->m_hue, 175.04f, 0.005);
  ExpectOnePick();
  Release(m_picker, {450, 142});
  Move(m_picker, {296, 100});  // no drag after the release
  EXPECT_TRUE(Take().empty());
}

TEST_F(ColorPickerTest, SaturationDragStopsAtTheBound) {
  Press(m_picker, {66, 142});
  Take();
  Move(m_picker, {180, 200});
  EXPECT_TRUE(Take().empty());
  Move(m_picker, {179, 400});
  EXPECT_EQ(m_picker->m_saturation, 0.0f);
  ExpectOnePick();
  Release(m_picker, {179, 400});
}

TEST_F(ColorPickerTest, MovesWithModifiersOrOtherButtonsDoNothing) {
  // (Qt drops a move to the point of the previous event, so each move goes somewhere new.)
  Press(m_picker, {296, 142});
  Take();
  Move(m_picker, {262, 221}, Qt::ControlModifier);
  Move(m_picker, {262, 222}, Qt::ShiftModifier);
  EXPECT_TRUE(Take().empty());
  EXPECT_NEAR(m_picker->m_hue, 175.04f, 0.005);
  Move(m_picker, {262, 223});  // Ctrl and Shift released: the drag resumes
  EXPECT_NEAR(m_picker->m_hue, 76.58f, 0.005);
  ExpectOnePick();

  Press(m_picker, {262, 223}, {}, Qt::RightButton);  // left and right held
  Move(m_picker, {281, 83});
  EXPECT_TRUE(Take().empty());
  Release(m_picker, {281, 83}, {}, Qt::RightButton);
  Move(m_picker, {281, 82});
  EXPECT_NEAR(m_picker->m_hue, 253.73f, 0.005);
  ExpectOnePick();
  Release(m_picker, {281, 82});
}

TEST_F(ColorPickerTest, DoubleClickPicksOnce) {
  DoubleClick(m_picker, {296, 142});
  ExpectOnePick();
  EXPECT_FALSE(m_picker->HasCapture());
  EXPECT_EQ(m_picker->m_hueDragging, 0);
}

TEST_F(ColorPickerTest, TopPickAndSetColourGiveTheSameRed) {
  Press(m_picker, {182, 27});
  Release(m_picker, {182, 27});
  EXPECT_EQ(m_picker->m_hue, 360.0f);
  EXPECT_EQ(m_picker->m_hueMarker, wheel::kHueMarkerTop);
  const auto sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].lParam, 0x0000FF);  // red in the lowest byte
  m_picker->SetColor(255, 0, 0);
  EXPECT_EQ(m_picker->PackedColor(), 0x0000FF);
  EXPECT_EQ(m_picker->m_hueMarker, wheel::kHueMarkerBottom);
}

// The largest channel difference of two colours.
int ChannelDistance(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                   std::abs(qBlue(a) - qBlue(b))});
}

// The pixel at clockwise angle `deg` on a ring's middle circle (radius 115).
QPoint RingPoint(int cx, int cy, double deg) {
  const double a = deg * M_PI / 180.0;
  return QPoint(int(std::lround(cx + 115 * std::cos(a))), int(std::lround(cy + 115 * std::sin(a))));
}

TEST_F(ColorPickerTest, PaintShowsRingsMarkersAndPatches) {
  Press(m_picker, {296, 142});  // hue 175.04, marker across the right half
  Release(m_picker, {296, 142});
  Press(m_picker, {66, 142});  // saturation marker across the left half
  Release(m_picker, {66, 142});
  const QImage img = m_picker->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(img.size(), QSize(360, 283));

  // The background of the first paint where nothing is drawn (wheel at y 38).
  for (QPoint p : {QPoint(2, 2), QPoint(358, 280), QPoint(181, 142), QPoint(20, 142)})
    EXPECT_EQ(img.pixel(p), BackgroundPixel(p.x(), p.y() + 38)) << p.x() << "," << p.y();
  // Patches, opaque, over the gaps.
  EXPECT_EQ(img.pixel(182, 30), kPatchHighRgb);
  EXPECT_EQ(img.pixel(182, 260), kPatchLowRgb);
  // Markers: black across each half ring.
  EXPECT_EQ(img.pixel(297, 142), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(65, 142), qRgb(0, 0, 0));
  // Hue ring around (183, 143), where no patch covers it: segment 10 (hue
  // 21.8) near the bottom, 81 (hue 176.7) on the right, 61 (hue 133.1) above
  // it, 141 (hue 307.6) near the top. Segment i shows between 82 - i and 83 - i
  // degrees clockwise (the next segment overlaps the rest).
  EXPECT_LE(ChannelDistance(img.pixel(RingPoint(183, 143, 72.5)), qRgb(255, 92, 0)), 24);
  EXPECT_LE(ChannelDistance(img.pixel(RingPoint(183, 143, 1.5)), qRgb(0, 255, 241)), 24);
  EXPECT_LE(ChannelDistance(img.pixel(RingPoint(183, 143, 21.5)), qRgb(0, 255, 56)), 24);
  EXPECT_LE(ChannelDistance(img.pixel(RingPoint(183, 143, 301.5)), qRgb(255, 0, 222)), 24);
  // Saturation ring of hue 175.04 around (180, 143): segment 10 near the top
  // is the hue lightened 11 steps, segment 150 near the bottom almost white.
  EXPECT_LE(ChannelDistance(img.pixel(RingPoint(180, 143, 252.5)), qRgb(17, 255, 251)), 24);
  EXPECT_LE(ChannelDistance(img.pixel(RingPoint(180, 143, 112.5)), qRgb(233, 255, 255)), 24);
}

TEST_F(ColorPickerTest, RingCacheGivesTheSamePixels) {
  ColorPicker* plain = new ColorPicker;
  plain->m_useRingCache = false;
  plain->Create(RectLTRB(0, 38, 360, 321), &host, 241);
  plain->lower();  // the cached wheel on top keeps receiving the mouse
  auto same = [&](const char* what) {
    plain->m_hue = m_picker->m_hue;
    plain->m_saturation = m_picker->m_saturation;
    plain->m_hueMarker = m_picker->m_hueMarker;
    plain->m_satMarker = m_picker->m_satMarker;
    EXPECT_EQ(m_picker->grab().toImage(), plain->grab().toImage()) << what;
  };
  same("red");
  for (QPoint p : {QPoint(296, 142), QPoint(262, 223), QPoint(281, 82), QPoint(182, 27)}) {
    Press(m_picker, p);
    Move(m_picker, {p.x(), p.y() + 1});
    Release(m_picker, {p.x(), p.y() + 1});
    same("picked hue");
  }
  Press(m_picker, {101, 62});
  Release(m_picker, {101, 62});
  same("picked saturation");
  m_picker->SetColor(10, 200, 90);
  same("set colour");
}

}  // namespace
