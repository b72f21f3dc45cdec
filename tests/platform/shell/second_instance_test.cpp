// A second copy shows its message and ends without a window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "app/CLumora20App.h"
#include "app/CLumora20Dlg.h"
#include "platform/sim_pad.h"
#include "temp_dir.h"

TEST(SecondInstance, ShowsTheMessageAndEndsWithoutAWindow) {
  TempDir folder("lumora-lock");
  const std::string& dir = folder.Path();
  // This lock stands in for the copy already running; the app below uses the same folder.
  plat::SingleInstanceLock running("Lumora 2.0", dir);  // the copy that already runs
  ASSERT_TRUE(running.TryAcquire());

  plat::SimHid hid;
  LumoraBackends backends;
  backends.hid = &hid;
  CLumora20App app(backends, dir);
  QString text, title;
  int buttons = 0;
  bool windowSeen = false;
  QTimer poll;
  poll.setInterval(10);
  // The timer fires inside the message box's modal loop during InitInstance, notes any main
  // window, records the box and clicks Ok so InitInstance can return.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (dynamic_cast<CLumora20Dlg*>(w)) windowSeen = true;
    }
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      text = box->text();
      title = box->windowTitle();
      buttons = static_cast<int>(box->buttons().size());
      box->button(QMessageBox::Ok)->click();
    }
  });
  poll.start();
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(text, QStringLiteral("The application is running, please do not open it repeatedly!"));
  EXPECT_EQ(title, QStringLiteral("Lumora 2.0"));
  EXPECT_EQ(buttons, 1);
  EXPECT_FALSE(windowSeen);
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  // No enumeration shows the app stopped before the HID backend was used.
  EXPECT_EQ(hid.EnumerationCount(), 0);  // no link was ever started
}
