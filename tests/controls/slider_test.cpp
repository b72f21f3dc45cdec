#include <QTest>

#include "control_fixture.h"
#include "controls/MySlider3.h"

namespace {

TEST(SliderKnob, PlaceKnobMatchesTheIntegerFormula) {
  MySlider3 s;
  struct {
    int max, value, knobX;
  } cases[] = {{100, 50, 181},  {255, 50, 111},  {100, 51, 183}, {100, 0, 66},
               {100, 100, 296}, {255, 255, 296}, {255, 0, 66}};
  for (const auto& c : cases) {
    s.m_max = c.max;
    s.m_value = c.value;
    s.PlaceKnob();
    EXPECT_EQ(s.m_knobX, c.knobX) << c.max << "/" << c.value;
    EXPECT_EQ(s.m_knobY, 25);
  }
  // Single precision agrees with 66 + 230 x value / max for both ranges.
  for (int max : {100, 255})
    for (int v = 0; v <= max; ++v) {
      s.m_max = max;
      s.m_value = v;
      s.PlaceKnob();
      ASSERT_EQ(s.m_knobX, 66 + 230 * v / max) << max << "/" << v;
    }
}

class SliderTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    m_bright = new MySlider3;
    m_bright->Create(RectLTRB(0, 331, 360, 380), &host, 232);
    m_interval = new MySlider3;
    m_interval->Create(RectLTRB(0, 383, 360, 432), &host, 231);
    // As the main window initialises them.
    m_bright->m_max = 100;
    m_bright->m_value = 50;
    m_bright->PlaceKnob();
    m_interval->m_max = 255;
    m_interval->m_value = 50;
    m_interval->PlaceKnob();
    host.resize(480, 720);  // room for drags beyond the controls
    ShowHost();
  }
  QImage Picture(MySlider3* s) { return s->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  MySlider3* m_bright = nullptr;  // owned by the window
  MySlider3* m_interval = nullptr;
};

TEST_F(SliderTest, CreationPlacesTheKnob) {
  MySlider3* fresh = new MySlider3;
  fresh->Create(RectLTRB(0, 0, 360, 49), &host, 232);
  EXPECT_EQ(fresh->m_knobX, 66);
  EXPECT_EQ(fresh->m_knobY, 25);
  EXPECT_EQ(m_bright->m_knobX, 181);
  EXPECT_EQ(m_interval->m_knobX, 111);
}

TEST_F(SliderTest, ArrowsStepAndReportAlsoAtTheEnds) {
  Press(m_bright, {320, 8});
  EXPECT_EQ(m_bright->m_value, 51);
  EXPECT_EQ(m_bright->m_knobX, 183);
  EXPECT_EQ(m_bright->m_plusPressed, 1);
  EXPECT_EQ(Take(), (std::vector<SentMessage>{{MSG_SLIDER_MOVED, 232, 51}}));
  Release(m_bright, {320, 8});
  EXPECT_EQ(m_bright->m_plusPressed, 0);
  EXPECT_TRUE(Take().empty());

  struct {
    int start;
    QPoint at;
    int expected;
  } ends[] = {{255, {320, 16}, 255}, {0, {320, 34}, 0}, {0, {311, 48}, 0}, {255, {329, 1}, 255}};
  for (const auto& e : ends) {
    SCOPED_TRACE(testing::Message() << e.at.x() << "," << e.at.y());
    m_interval->m_value = e.start;
    m_interval->PlaceKnob();
    Press(m_interval, e.at);
    EXPECT_EQ(m_interval->m_value, e.expected);
    EXPECT_EQ(Take(), (std::vector<SentMessage>{{MSG_SLIDER_MOVED, 231, e.expected}}));
    EXPECT_EQ(m_interval->m_plusPressed + m_interval->m_minusPressed, 1);
    Release(m_interval, e.at);
  }
}

TEST_F(SliderTest, PressesOutsideTheArrowsOnlyCapture) {
  for (QPoint p : {QPoint(320, 0), QPoint(320, 17), QPoint(320, 33), QPoint(310, 8),
                   QPoint(330, 40), QPoint(200, 25)}) {
    SCOPED_TRACE(testing::Message() << p.x() << "," << p.y());
    Press(m_bright, p);
    EXPECT_TRUE(m_bright->HasCapture());
    EXPECT_EQ(m_bright->m_value, 50);
    EXPECT_EQ(m_bright->m_dragging + m_bright->m_plusPressed + m_bright->m_minusPressed, 0);
    Move(m_bright, {250, 25});
    Release(m_bright, p);
    EXPECT_FALSE(m_bright->HasCapture());
    EXPECT_TRUE(Take().empty());
  }
}

TEST_F(SliderTest, DragMapsAndClamps) {
  Press(m_bright, {190, 30});  // inside the knob's square around (181, 25)
  EXPECT_EQ(m_bright->m_dragging, 1);
  EXPECT_TRUE(Take().empty());  // grabbing sends nothing
  struct {
    int x, knobX, value;
  } moves[] = {{0, 65, 0},  {400, 295, 100}, {181, 181, 50}, {181, 181, 50},
               {66, 66, 0}, {67, 67, 0},     {68, 68, 1}};
  int y = 100;
  for (const auto& m : moves) {
    // y is ignored while dragging; it changes so that Qt never drops a move
    // to the previous point, and a move that changes nothing still reports.
    Move(m_bright, {m.x, y++});
    EXPECT_EQ(m_bright->m_knobX, m.knobX) << m.x;
    EXPECT_EQ(m_bright->m_knobY, 25);
    EXPECT_EQ(Take(), (std::vector<SentMessage>{{MSG_SLIDER_MOVED, 232, m.value}})) << m.x;
  }
  Release(m_bright, {68, y - 1});  // where the last move was
  EXPECT_EQ(m_bright->m_dragging, 0);
  Move(m_bright, {100, 25});
  EXPECT_TRUE(Take().empty());

  // The Interval slider: x 111 gives 51 although 50 places the knob at 111 too.
  Press(m_interval, {111, 25});
  Move(m_interval, {111, 26});
  EXPECT_EQ(m_interval->m_value, 51);
  EXPECT_EQ(m_interval->m_knobX, 111);
  Move(m_interval, {400, 25});
  EXPECT_EQ(m_interval->m_value, 255);
  Release(m_interval, {400, 25});
}

TEST_F(SliderTest, DragWithShiftPausesAndTheKnobStaysGrabbed) {
  Press(m_bright, {181, 25});
  Move(m_bright, {250, 24}, Qt::ShiftModifier);
  EXPECT_EQ(m_bright->m_value, 50);
  EXPECT_TRUE(Take().empty());
  Move(m_bright, {250, 25});
  EXPECT_EQ(m_bright->m_knobX, 250);
  EXPECT_EQ(m_bright->m_value, 80);  // 185 x 100 / 230 = 80.4
  EXPECT_EQ(Take().size(), 1u);
  Release(m_bright, {250, 25});
}

TEST_F(SliderTest, KnobSquareComesBeforeTheArrows) {
  m_bright->m_value = 100;
  m_bright->PlaceKnob();  // x 296: its square reaches x 311
  Press(m_bright, {311, 10});
  EXPECT_EQ(m_bright->m_dragging, 1);
  EXPECT_EQ(m_bright->m_plusPressed, 0);
  EXPECT_TRUE(Take().empty());
  Release(m_bright, {311, 10});
}

TEST_F(SliderTest, EnabledFlagClearIgnoresKnobAndArrows) {
  m_interval->m_enabled = 0;
  m_interval->update();
  for (QPoint p : {QPoint(111, 25), QPoint(320, 8), QPoint(320, 40)}) {
    Press(m_interval, p);
    EXPECT_TRUE(m_interval->HasCapture());
    Move(m_interval, {200, 25});
    Release(m_interval, {200, 25});
  }
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(m_interval->m_value, 50);
  EXPECT_EQ(m_interval->m_dragging + m_interval->m_plusPressed + m_interval->m_minusPressed, 0);

  // Grey knob; the main window can still move it.
  m_interval->m_value = 200;
  m_interval->PlaceKnob();
  EXPECT_EQ(Picture(m_interval).pixel(m_interval->m_knobX, 25), kKnobOffRgb);
  m_interval->m_enabled = 1;
  EXPECT_EQ(Picture(m_interval).pixel(m_interval->m_knobX, 25), kKnobOnRgb);
}

TEST_F(SliderTest, DoubleClickOnAnArrowStepsOnce) {
  DoubleClick(m_bright, {320, 40});
  EXPECT_EQ(m_bright->m_value, 49);
  EXPECT_EQ(Take(), (std::vector<SentMessage>{{MSG_SLIDER_MOVED, 232, 49}}));
  EXPECT_EQ(m_bright->m_minusPressed, 0);
  EXPECT_FALSE(m_bright->HasCapture());
}

TEST_F(SliderTest, PaintLayers) {
  QImage img = Picture(m_bright);
  ASSERT_EQ(img.size(), QSize(360, 49));
  // Key pixels show the background under the slider (y 331 in the window).
  EXPECT_EQ(img.pixel(10, 5), BackgroundPixel(10, 331 + 5));
  EXPECT_EQ(img.pixel(250, 29), kGrooveRgb);                // groove right of the knob
  EXPECT_EQ(img.pixel(120, 25), qRgb(255, 0, 0));           // the red fill left of it
  EXPECT_EQ(img.pixel(181, 25), kKnobOnRgb);                // the knob
  EXPECT_EQ(img.pixel(180, 8), BackgroundPixel(180, 339));  // no ring while idle
  // The value: red text in (298, 16, 341, 31).
  int red = 0;
  for (int y = 16; y < 31; ++y)
    for (int x = 298; x < 341; ++x)
      red += qRed(img.pixel(x, y)) > 200 && qGreen(img.pixel(x, y)) < 60;
  EXPECT_GT(red, 10);
  EXPECT_EQ(img.pixel(313, 7), BackgroundPixel(313, 338));  // no frame while no arrow is held

  // Dragging: the grey ring around the knob (radius 16 around (180, 24)).
  Press(m_bright, {181, 25});
  img = Picture(m_bright);
  const QRgb ring = img.pixel(180, 8);
  EXPECT_NEAR(qRed(ring), 150, 40);
  EXPECT_EQ(qRed(ring), qGreen(ring));
  Release(m_bright, {181, 25});
  EXPECT_EQ(Picture(m_bright).pixel(180, 8), BackgroundPixel(180, 339));

  // A held arrow gets a dark frame.
  Press(m_bright, {320, 40});
  img = Picture(m_bright);
  EXPECT_EQ(img.pixel(313, 40), qRgb(54, 54, 54));
  EXPECT_EQ(img.pixel(320, 33), qRgb(54, 54, 54));
  EXPECT_EQ(img.pixel(313, 7), BackgroundPixel(313, 338));
  Release(m_bright, {320, 40});
}

}  // namespace
