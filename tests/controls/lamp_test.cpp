// The connection lamp.
#include "control_fixture.h"
#include "controls/MyState.h"

TEST_F(ControlTest, LampIsRedWhenOnGreyWhenOffWithTheSameOutline) {
  MyState lamp;
  lamp.Create(RectLTRB(122, 12, 137, 27), &host, 0);
  ShowHost();
  for (uint8_t on : {0, 1}) {
    lamp.m_on = on;
    lamp.repaint();
    EXPECT_EQ(PixelOf(lamp, QPoint(7, 7)), on ? qRgb(200, 0, 0) : qRgb(90, 90, 90)) << int(on);
    EXPECT_EQ(PixelOf(lamp, QPoint(7, 0)), qRgb(20, 20, 20));          // top of the outline
    EXPECT_EQ(PixelOf(lamp, QPoint(14, 7)), qRgb(20, 20, 20));         // right of the outline
    EXPECT_EQ(PixelOf(lamp, QPoint(0, 0)), BackgroundPixel(122, 12));  // corner: window
    EXPECT_EQ(lamp.m_rect, QRect(0, 0, 15, 15));
  }
}
