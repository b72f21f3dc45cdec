// The drop-down menu: rows, highlight, choosing and closing under the capture
// the main window gives it.
#include <QFontMetrics>

#include "control_fixture.h"
#include "controls/MyFileMenu.h"
#include "controls/PressButton.h"
#include "controls/ToggleSwitch.h"

namespace {

// Places a menu button at window (12,8)-(35,31), the 140 x 116 menu at (10,41)-(150,157) and a
// switch below it at (20,170), so window points map to menu rows by subtracting (10,41).
class MenuTest : public ControlTest {
 protected:
  // The base set-up runs first; the controls are created before ShowHost, and the message hook is
  // installed last, so it stands in for the main window only for what the tests do.
  void SetUp() override {
    ControlTest::SetUp();
    menuButton.Create(RectLTRB(12, 8, 35, 31), &host, 251);
    menu.Create(RectLTRB(10, 41, 150, 157), &host, 251);
    below.Create(RectLTRB(20, 170, 75, 198), &host, 271);
    ShowHost();
    // What the main window does at the menu button's click.
    main.onMessage = [this](const SentMessage& m) {
      // Records visibility and capture at the moment of the choice report, so tests can check that
      // the menu hid and let go of the capture before reporting.
      if (m.message == MSG_BUTTON3_CLICKED) Open();
      if (m.message == MSG_MENU_ITEM_CHOSEN) {
        visibleAtChoice = menu.isVisible();
        capturedAtChoice = menu.HasCapture();
      }
    };
  }
  // Shows then captures, as the main window's handler does; a test wanting a menu without capture
  // calls show() alone.
  void Open() {
    menu.show();
    menu.SetCapture();
  }
  QPoint InMenu(int x, int y) { return menu.mapTo(&host, QPoint(x, y)); }
  // Yellow text pixels in a band of the menu's rows.
  int YellowPixels(int top, int bottom) {
    // Grabs only the menu's rectangle, so `top` (inclusive) and `bottom` (exclusive) are menu
    // rows; red and green above 200 with blue below 60 counts highlighted text pixels.
    const QImage img = host.grab(menu.geometry()).toImage();
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb p = img.pixel(x, y);
        if (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 60) ++n;
      }
    return n;
  }
  // Keeps only choice reports, so other messages the window receives don't disturb the
  // comparisons.
  std::vector<SentMessage> Chosen() {
    std::vector<SentMessage> out;
    for (const auto& m : main.sent)
      if (m.message == MSG_MENU_ITEM_CHOSEN) out.push_back(m);
    return out;
  }

  MyButton3 menuButton;
  MyFileMenu menu;
  Switch1 below;  // a control under the menu's area
  // Both flags start true, so a false value shows that the hook ran while the menu was hidden and
  // uncaptured.
  bool visibleAtChoice = true, capturedAtChoice = true;
};

}  // namespace

// Row r spans y from (r-1)*29+1 to r*29-1, e.g. 30..57 is row 2; anything at or below 0 or from
// 116 on gives 0.
TEST_F(MenuTest, HitTestRowUsesQuartersOfTheHeightAndIgnoresX) {
  // Rows of 29.0 pixels: the separators 29, 58 and 87 and the top line are no row.
  const std::pair<int, int> cases[] = {{-1, 0}, {0, 0},  {1, 1},   {28, 1},  {29, 0},
                                       {30, 2}, {57, 2}, {58, 0},  {59, 3},  {86, 3},
                                       {87, 0}, {88, 4}, {115, 4}, {116, 0}, {500, 0}};
  for (auto [y, row] : cases) EXPECT_EQ(menu.HitTestRow(y), row) << y;
}

TEST_F(MenuTest, StartsHiddenOpensFromTheButtonAndHighlightsTheRowUnderThePointer) {
  EXPECT_FALSE(menu.isVisible());
  Click(menuButton.geometry().center());
  ASSERT_TRUE(menu.isVisible());
  ASSERT_TRUE(menu.HasCapture());
  EXPECT_EQ(YellowPixels(0, 116), 0);
  // Look: background and frame.
  EXPECT_EQ(PixelOf(menu, QPoint(100, 15)), qRgb(20, 0, 0));
  EXPECT_EQ(PixelOf(menu, QPoint(100, 0)), qRgb(80, 0, 0));
  for (int y : {29, 58, 87, 115}) EXPECT_EQ(PixelOf(menu, QPoint(100, y)), qRgb(80, 0, 0)) << y;
  EXPECT_EQ(PixelOf(menu, QPoint(0, 40)), qRgb(80, 0, 0));
  EXPECT_EQ(PixelOf(menu, QPoint(139, 40)), qRgb(80, 0, 0));

  // Index 0 is a placeholder so indexes match row numbers; each pair is a row's first y and the y
  // just past it.
  const int bands[5][2] = {{0, 0}, {1, 29}, {30, 58}, {59, 87}, {88, 115}};
  for (int row = 1; row <= 4; ++row) {
    Move(InMenu(60, bands[row][0] + 14));
    EXPECT_EQ(menu.m_hoverRow, row);
    for (int other = 1; other <= 4; ++other) {
      const int yellow = YellowPixels(bands[other][0], bands[other][1]);
      if (other == row)
        EXPECT_GT(yellow, 20) << row;
      else
        EXPECT_EQ(yellow, 0) << row << " " << other;
    }
  }
  Move(InMenu(300, 45));  // under the capture, outside: only y counts
  // y 45 lies in 30..57, so row 2 stays highlighted even though x 300 is outside the menu.
  EXPECT_EQ(menu.m_hoverRow, 2);
}

TEST_F(MenuTest, ReleaseOnARowHidesReleasesCaptureThenReports) {
  Open();
  // y 70 lies in 59..86, row 3, whose code is the third in the list.
  Move(InMenu(40, 70));
  Click(InMenu(40, 70));
  EXPECT_FALSE(menu.isVisible());
  EXPECT_FALSE(menu.HasCapture());
  EXPECT_EQ(Chosen(), (std::vector<SentMessage>{{MSG_MENU_ITEM_CHOSEN, 251, MENU_ITEM_ABOUT}}));
  EXPECT_FALSE(visibleAtChoice);
  EXPECT_FALSE(capturedAtChoice);

  // Reopened, the last highlight shows until the pointer moves.
  Open();
  // The highlight of row 3 is kept from the earlier choice.
  EXPECT_EQ(menu.m_hoverRow, 3);
  EXPECT_GT(YellowPixels(59, 87), 20);
}

TEST_F(MenuTest, EachRowSendsItsCode) {
  const int codes[] = {MENU_ITEM_SAVE_COLOR, MENU_ITEM_FIRMWARE_UPGRADE, MENU_ITEM_ABOUT,
                       MENU_ITEM_PREFERENCES};
  for (int row = 1; row <= MyFileMenu::kRows; ++row) {
    main.sent.clear();
    Open();
    // Aims 14 pixels below each row's top, e.g. row 2 at y 43.
    Click(InMenu(40, (row - 1) * 29 + 14));
    EXPECT_EQ(Chosen(), (std::vector<SentMessage>{{MSG_MENU_ITEM_CHOSEN, 251, codes[row - 1]}}))
        << row;
  }
  EXPECT_EQ(MyFileMenu::ItemText(4), QStringLiteral("Preferences…"));
}

TEST_F(MenuTest, TopLineKeepsItOpenTheNextReleaseOnARowChooses) {
  Open();
  // y 0 is the top line, row 0, so this release neither closes nor chooses.
  Click(InMenu(40, 0));
  EXPECT_TRUE(menu.isVisible());
  EXPECT_TRUE(menu.HasCapture());
  EXPECT_TRUE(Chosen().empty());
  // y 45 falls in row 2.
  Click(InMenu(40, 45));
  EXPECT_FALSE(menu.isVisible());
  EXPECT_EQ(Chosen(),
            (std::vector<SentMessage>{{MSG_MENU_ITEM_CHOSEN, 251, MENU_ITEM_FIRMWARE_UPGRADE}}));
}

TEST_F(MenuTest, ReleasesOutsideCloseWithoutChoosing) {
  struct Case {
    const char* name;
    QPoint press, release;  // in the window
  } cases[] = {
      {"click on a control below", below.geometry().center(), below.geometry().center()},
      {"press inside, release below", QPoint(60, 60), QPoint(60, 300)},
      {"click above, on the menu button", menuButton.geometry().center(),
       menuButton.geometry().center()},
      // Level with row 2 but right of the menu: only closes (our choice).
      {"release beside a row", QPoint(200, 41 + 45), QPoint(200, 41 + 45)},
  };
  for (const Case& c : cases) {
    // Open() shows the menu directly, so clearing first leaves nothing in `sent` except what the
    // press and release cause.
    main.sent.clear();
    Open();
    Press(c.press);
    Release(c.release);
    EXPECT_FALSE(menu.isVisible()) << c.name;
    EXPECT_FALSE(menu.HasCapture()) << c.name;
    EXPECT_TRUE(main.sent.empty()) << c.name;  // nothing chosen, no control reached
    // The switch and the menu button staying unchanged show the release was not handed on to them.
    EXPECT_EQ(below.m_on, 0) << c.name;
    EXPECT_EQ(menuButton.m_pressed, 0) << c.name;
    Click(QPoint(250, 620));  // a plain click elsewhere keeps clicks from pairing
  }
}

TEST_F(MenuTest, WithoutCaptureAReleaseOverARowStillChooses) {
  menu.show();  // shown, but the capture is lost
  // y 15 falls in row 1.
  Press(InMenu(40, 15));
  Release(InMenu(40, 15));
  EXPECT_EQ(Chosen(),
            (std::vector<SentMessage>{{MSG_MENU_ITEM_CHOSEN, 251, MENU_ITEM_SAVE_COLOR}}));
}

TEST(MenuFontTest, TheItemsFitOneLineRowsOf29PixelsIn140) {
  const QFontMetrics fm(MenuFont());
  EXPECT_LE(fm.height(), 29);
  for (int row = 1; row <= MyFileMenu::kRows; ++row)
    EXPECT_LE(fm.horizontalAdvance(MyFileMenu::ItemText(row)), 135) << row;
}
