// The program's run as the user lives it: DoModal's own loop with the tray,
// the minimise and close marks, the quit question, the tray's "Exit", Escape
// and the signals that ask the process to end. Each scenario runs inside the
// real run; DoModal returning is the run's end.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <sstream>

#include "accepted_ids.h"
#include "app/CLumora20App.h"
#include "platform/single_instance.h"
#include "temp_dir.h"
#include "window_harness.h"

namespace {
constexpr QPoint kMinimizeMark{275, 14};
constexpr QPoint kCloseMark{343, 12};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The window, not yet initialised, on a simulated pad, a private settings
// folder and a tray host that shows icons.
class Run : public testing::Test {
 protected:
  Run() : config("lumora-run") {
    LumoraBackends backends;
    backends.hid = &hid;
    backends.createMeter = audio.Factory();
    backends.publicFolder = [this] { return config.Path(); };
    backends.trayAvailable = [] { return true; };
    window = std::make_unique<CLumora20Dlg>(backends);
  }

  // Runs the window; `script` runs inside the run. A watchdog ends a run
  // that a scenario failed to end, so a fault fails instead of hanging.
  int RunWith(const std::function<void()>& script) {
    QTimer::singleShot(0, [&] { script(); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
      ADD_FAILURE() << "the run did not end";
      window->EndRun(-2);
    });
    watchdog.start(15000);
    return window->DoModal();
  }

  void Click(QPoint at) {
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at);
  }

  // Answers the next quit question with `button`; records its text.
  void AnswerQuestion(QMessageBox::StandardButton button) {
    auto* poll = new QTimer(window.get());
    QObject::connect(poll, &QTimer::timeout, [this, poll, button] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      questions << box->text();
      captions << box->windowTitle();
      box->button(button)->click();
      poll->deleteLater();
    });
    poll->start(20);
  }

  std::string SettingsPath() const { return config.Path() + "/LumoraData.bin"; }

  TempDir config;
  plat::SimHid hid;
  plat::SimAudio audio;
  std::unique_ptr<CLumora20Dlg> window;
  QStringList questions, captions;
};
}  // namespace

TEST_F(Run, MinimiseHidesToTheTrayAndTheTrayBringsItBack) {
  bool sawHidden = false, openGreyedWhileShown = false, openEnabledWhileHidden = false;
  const int result = RunWith([&] {
    Click(kMinimizeMark);
    EXPECT_TRUE(window->isMinimized());
    EXPECT_TRUE(window->m_hideTimer.isActive());
    // Hidden about 300 ms after the click; timer 2 gone about 600 ms after it.
    sawHidden = QTest::qWaitFor([&] { return !window->isVisible(); }, 1000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->m_hideTimer.isActive(); }, 1000));
    emit window->m_trayMenu.aboutToShow();
    openEnabledWhileHidden = window->m_trayOpenAction->isEnabled();
    // A left click on the icon shows it in its normal state.
    emit window->m_trayIcon->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    emit window->m_trayMenu.aboutToShow();
    openGreyedWhileShown = !window->m_trayOpenAction->isEnabled();
    // Again, then "Open Interface".
    Click(kMinimizeMark);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 1000));
    emit window->m_trayMenu.aboutToShow();  // the menu opens, then the click
    window->m_trayOpenAction->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    // Brought back at once after hiding: the hiding timer's next tick
    // leaves it shown.
    Click(kMinimizeMark);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 1000));
    emit window->m_trayIcon->activated(QSystemTrayIcon::Trigger);
    QTest::qWait(400);
    EXPECT_TRUE(window->isVisible());
    // Other clicks on the icon do nothing.
    Click(kMinimizeMark);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 1000));
    emit window->m_trayIcon->activated(QSystemTrayIcon::MiddleClick);
    EXPECT_FALSE(window->isVisible());
    window->m_trayExitAction->trigger();
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(sawHidden);
  EXPECT_TRUE(openEnabledWhileHidden);
  EXPECT_TRUE(openGreyedWhileShown);
  EXPECT_FALSE(window->m_trayIcon->isVisible());
}

TEST_F(Run, WithoutATrayTheMinimiseMarkOnlyMinimises) {
  LumoraBackends backends;
  backends.hid = &hid;
  backends.publicFolder = [this] { return config.Path(); };
  backends.trayAvailable = [] { return false; };
  window = std::make_unique<CLumora20Dlg>(backends);
  RunWith([&] {
    Click(kMinimizeMark);
    EXPECT_TRUE(window->isMinimized());
    QTest::qWait(700);
    EXPECT_TRUE(window->isVisible());  // still within reach (task bar)
    EXPECT_FALSE(window->m_hideTimer.isActive());
    window->OnTrayExit();
  });
}

TEST_F(Run, CloseAsksAfterSavingAndOnlyYesEnds) {
  const int result = RunWith([&] {
    ASSERT_EQ(ReadFile(SettingsPath()), "255|0|0|50|3|1|0");  // created at start
    window->m_mode = 3;
    window->m_leftMode = 3;
    AnswerQuestion(QMessageBox::No);
    Click(kCloseMark);
    // No: the run goes on, the file holds the state of that moment.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(ReadFile(SettingsPath()), "255|0|0|50|3|3|0|255|0|0|255|0|0|3|1|50|50");
    // The window manager's close takes the same road; Yes ends the run.
    window->m_rightMode = 5;
    AnswerQuestion(QMessageBox::Yes);
    window->close();
  });
  EXPECT_EQ(result, 2);
  EXPECT_EQ(questions,
            QStringList({"Are you sure you want to quit?", "Are you sure you want to quit?"}));
  EXPECT_EQ(captions, QStringList({"", ""}));
  EXPECT_EQ(ReadFile(SettingsPath()), "255|0|0|50|3|3|0|255|0|0|255|0|0|3|5|50|50");
  EXPECT_FALSE(window->m_trayIcon->isVisible());
  EXPECT_FALSE(window->m_previewTimer.isActive());
}

TEST_F(Run, ExitEndsAtOnceWithoutSavingAndEscapeDoesNothing) {
  const int result = RunWith([&] {
    window->m_mode = 5;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &escape);
    QTest::qWait(50);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(QApplication::activeModalWidget() == nullptr);  // no question either
    window->m_trayExitAction->trigger();
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(questions.isEmpty());
  EXPECT_EQ(ReadFile(SettingsPath()),
            "255|0|0|50|3|1|0");  // the change since the last save is lost
  EXPECT_FALSE(window->m_trayIcon->isVisible());
}

TEST_F(Run, EndingTheRunClosesAnOpenQuestionFirst) {
  const int result = RunWith([&] {
    QTimer::singleShot(200, [&] {
      ASSERT_NE(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()), nullptr);
      window->EndRun(0);
    });
    window->close();  // the question stays open until EndRun
  });
  EXPECT_EQ(result, 0);
}

// The whole program's start-up with a SIGTERM delivered during its run: the
// run ends like "Exit" (nothing saved), the window and its link end, and the
// lock is free for the next copy.
TEST(Program, SigtermEndsTheRunCleanlyAndFreesTheLock) {
  TempDir lockDir("lumora-run-lock");
  TempDir config("lumora-run-config");
  plat::SimHid hid;
  plat::SimPad& pad = hid.AddPad(static_cast<uint16_t>(lumora::config::kVendorA),
                                 static_cast<uint16_t>(lumora::config::kProductA1));
  LumoraBackends backends;
  backends.hid = &hid;
  backends.publicFolder = [&] { return config.Path(); };
  backends.trayAvailable = [] { return true; };
  {
    CLumora20App app(backends, lockDir.Path());
    QTimer::singleShot(1500, [&] {
      ASSERT_NE(app.m_pMainWnd, nullptr);
      app.m_pMainWnd->m_mode = 4;  // not saved: this road does not save
      kill(getpid(), SIGTERM);
    });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(app.ExitInstance(), 0);
  }
  EXPECT_EQ(ReadFile(config.Path() + "/LumoraData.bin"), "255|0|0|50|3|1|0");
  EXPECT_FALSE(pad.Outputs().empty());  // it did run with the pad
  plat::SingleInstanceLock next("Lumora 2.0", lockDir.Path());
  EXPECT_TRUE(next.TryAcquire());
  // The handlers are gone with the run: the default action is back.
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}
